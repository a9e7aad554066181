#include "platform/host/DataFolderClaim.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/Format.h"
#include "platform/base/ProcessWide.h"

namespace platform::host {

namespace {

// The claims this process holds, by folder. Shared and never reset: a claim
// belongs to the process, not to a run.
struct Claims {
    std::mutex mutex;
    std::map<std::pair<unsigned long long, unsigned long long>, std::weak_ptr<DataFolderClaim>> held;
};
Claims& claims() {
    return base::sharedNeverReset<Claims>([] { return new Claims(); });
}

bool isAlive(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// The process named in the lock file of a folder in use. The owner writes its
// number right after it took the lock, over the one of an earlier owner, so a
// missing or gone process is read again for a moment.
std::optional<long> holderOf(int fd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char text[32] = {};
        ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        long pid = 0;
        ssize_t i = 0;
        for (; i < n && text[i] >= '0' && text[i] <= '9' && pid < 1'000'000'000; ++i) pid = pid * 10 + (text[i] - '0');
        if (i > 0 && i < n && text[i] == '\n' && isAlive(pid)) return pid;
        ::usleep(2000);
    }
    return std::nullopt;
}

std::string errorText(int error) { return std::strerror(error); }

}  // namespace

DataFolderClaim::Result DataFolderClaim::claim(const std::string& dir, const std::string& shownAs) {
    auto refused = [&](std::string why) {
        Result r;
        r.refusal = std::move(why);
        return r;
    };
    auto unclaimed = [](std::string why) {
        Result r;
        r.unclaimedReason = std::move(why);
        return r;
    };
    auto& table = claims();
    std::lock_guard lock(table.mutex);
    struct stat folder;
    if (::stat(dir.c_str(), &folder) != 0)
        return refused(base::format("cannot use the data folder %s: %s", shownAs, errorText(errno)));
    Key key{static_cast<unsigned long long>(folder.st_dev), static_cast<unsigned long long>(folder.st_ino)};
    if (auto it = table.held.find({key.device, key.inode}); it != table.held.end())
        if (auto held = it->second.lock()) {
            Result r;
            r.claim = std::move(held);
            return r;
        }

    std::string path = dir + "/" + kLockFile;
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    bool writable = true;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // A folder that cannot be written to: an existing lock file still
        // locks; without one the folder goes unclaimed, though what is below
        // it may be written to.
        int error = errno;
        writable = false;
        fd = ::open(path.c_str(), O_RDONLY | kFlags);
        if (fd < 0 && errno == ENOENT)
            return unclaimed(base::format("cannot make its lock file %s: %s", kLockFile, errorText(error)));
    }
    if (fd < 0) {
        int error = errno;
        if (error == ENOSPC || error == EDQUOT) return unclaimed(errorText(error));
        return refused(base::format("cannot use the data folder %s: cannot open its lock file %s: %s", shownAs,
                                    kLockFile, errorText(error)));
    }
    struct stat file;
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        ::close(fd);
        return refused(
            base::format("cannot use the data folder %s: its lock file %s is not a plain file", shownAs, kLockFile));
    }
    // Another name of the same file is another file's content: the process
    // number would be written over it.
    if (file.st_nlink > 1) {
        ::close(fd);
        return refused(base::format("cannot use the data folder %s: its lock file %s is a hard link to another file",
                                    shownAs, kLockFile));
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        int error = errno;
        if (error == EWOULDBLOCK) {
            auto pid = holderOf(fd);
            ::close(fd);
            std::string message = base::format("the data folder %s is in use by another vorl", shownAs);
            if (pid) message += base::format(" (process %ld)", *pid);
            return refused(std::move(message));
        }
        ::close(fd);
        // A file system without locks: the folder is used as before.
        return unclaimed(errorText(error));
    }
    if (writable) {
        // Over the earlier owner's number, then cut to it: a reader never
        // finds the file empty.
        std::string line = std::to_string(::getpid()) + "\n";
        if (::pwrite(fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size()))
            (void)::ftruncate(fd, static_cast<off_t>(line.size()));
    }
    Result r;
    r.claim = std::shared_ptr<DataFolderClaim>(new DataFolderClaim(fd, key));
    table.held[{key.device, key.inode}] = r.claim;
    return r;
}

DataFolderClaim::~DataFolderClaim() {
    auto& table = claims();
    std::lock_guard lock(table.mutex);
    // Closing the last descriptor of the lock file drops the lock; the file
    // stays, as removing it could let two programs lock two different files.
    ::close(_fd);
    if (auto it = table.held.find({_key.device, _key.inode}); it != table.held.end() && it->second.expired())
        table.held.erase(it);
}

}  // namespace platform::host
