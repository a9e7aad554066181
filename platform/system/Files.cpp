/*
 * Reads, writes and names files for the rest of the platform. Writers put the bytes into a
 * temporary file beside the target and then move it into place, so a reader meets the old content
 * or the new, not a part of it. A write cut short can leave such a temporary behind, which
 * removeUnfinishedWrites recognises by its name. The path helpers work on the text alone, and the
 * writers and moveAside use them to find the folder and build names.
 */
#include "platform/system/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/base/Exception.h"
#include "platform/system/Settings.h"

namespace platform::system {

namespace fs = std::filesystem;

namespace {
// A fresh temporary file beside `path`, named ".NAME.XXXXXX"; its descriptor,
// or -1 when the folder is missing or cannot be written.
int temporaryBeside(const std::string& path, std::string& temp) {
    // Beside the target because rename cannot cross file systems. For "/d/a.txt" the pattern is
    // "/d/.a.txt.XXXXXX"; a bare "a.txt" has no folder part and uses ".".
    std::string folder = Files::deletingLastComponent(path);
    if (folder.empty()) folder = ".";
    temp = Files::join(folder, "." + Files::lastComponent(path) + ".XXXXXX");
    return ::mkstemp(temp.data());
}

// The reverse of temporaryBeside: ".a.txt.Ab12Cd" has 13 characters, the dot at 13 - 7 = 6 starts
// the suffix, and `written` becomes the 5 characters "a.txt". It is a view into `name` and must
// not outlive it.
bool isTemporaryName(std::string_view name, std::string_view& written) {
    // mkstemp's six letters and digits after ".NAME."
    constexpr std::size_t kSuffix = 7;
    if (name.size() < 2 + kSuffix || name.front() != '.' || name[name.size() - kSuffix] != '.') return false;
    for (char c : name.substr(name.size() - kSuffix + 1))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    written = name.substr(1, name.size() - 1 - kSuffix);
    return true;
}
}  // namespace

bool Files::exists(const std::string& path) {
    struct stat st;
    // stat follows links, so a link whose target is gone counts as missing.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool Files::isDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Files::createEmptyFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

bool Files::writeAll(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal before anything was written is no failure, and a short write just goes round
        // again with the rest. A result of 0 counts as failure, as it could otherwise loop for
        // ever.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool Files::writeAtomically(const std::string& path, std::string_view bytes) {
    if (path.empty() || isDirectory(path)) return false;
    std::string folder = deletingLastComponent(path);
    if (!isDirectory(folder.empty() ? "." : folder)) return false;
    std::string temp;
    int fd = temporaryBeside(path, temp);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes);
    // mkstemp makes the file private to its owner, hence the new mode. The sync comes before the
    // rename so that the name does not move to bytes still waiting to reach the disk.
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // close stands first so that it runs even when an earlier step failed.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool Files::writeAtomically(const std::string& path, const base::Data& bytes) {
    return writeAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Leaves the cause in errno when it does not write, so the steps below take care to keep the first
// error.
Files::NewFile Files::writeNew(const std::string& path, std::string_view bytes) {
    if (path.empty()) {
        errno = ENOENT;
        return NewFile::Failed;
    }
    if (exists(path)) return NewFile::Exists;
    std::string temp;
    int fd = temporaryBeside(path, temp);
    if (fd < 0) return NewFile::Failed;
    // Cleared so that a write that returns 0 without an error is reported as EIO and not as some
    // older error.
    errno = 0;
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    int error = ok ? 0 : (errno ? errno : EIO);
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok) {
        // Whole or not there at all; never over a file saved meanwhile.
        int moved = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
        // Where the no-replace rename is not supported, link gives the same promise: it fails with
        // EEXIST when the name is taken.
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) moved = ::link(temp.c_str(), path.c_str());
        // After link the temporary is a second name for the file and has to go; after the rename
        // it no longer exists and the unlink does nothing.
        if (moved == 0) {
            ::unlink(temp.c_str());
            return NewFile::Written;
        }
        error = errno;
    }
    ::unlink(temp.c_str());
    // The unlink may have changed errno, so the saved cause is put back.
    errno = error;
    return error == EEXIST ? NewFile::Exists : NewFile::Failed;
}

// The caller sees the name of the intended file, not the temporary's, and decides whether it is
// its own. A failure while listing ends the scan, and the count so far is returned.
std::size_t Files::removeUnfinishedWrites(const std::string& folder,
                                          const std::function<bool(std::string_view name)>& writtenHere) {
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::string_view written;
        if (!isTemporaryName(name, written) || !writtenHere(written)) continue;
        std::error_code statEc;
        // Does not follow links, so a link or folder with a matching name is left alone.
        if (it->symlink_status(statEc).type() != fs::file_type::regular) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

std::optional<std::string> Files::read(const std::string& path) {
    if (path.empty() || isDirectory(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    // An empty file marks only `out` as failed, not `in`, so it still reads as "" and not as none.
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

Files::OwnFile Files::readOwnFile(const std::string& path, std::size_t maxBytes) {
    using State = OwnFile::State;
    if (path.empty()) return {};
    // Not blocking: opening a FIFO would otherwise wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        int error = errno;
        struct stat st;
        // Opening a link to nothing also gives ENOENT, but lstat then finds the link itself:
        // something is there, so it is unreadable and not missing.
        if (error == ENOENT && ::lstat(path.c_str(), &st) != 0) return {};
        return {State::Unreadable, {}};
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    // Asked of the open descriptor, so the file checked is the one read, even if the path is given
    // to another meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > maxBytes)
        return {State::Unreadable, {}};
    OwnFile file{State::Read, {}};
    file.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    // One byte past the size seen tells a file that grew meanwhile.
    for (;;) {
        if (done == file.bytes.size()) {
            if (done > maxBytes) return {State::Unreadable, {}};
            // With a limit of 100 and a file of 100 bytes, the full buffer grows by min(4096, 101
            // - 100) = 1. If the next read gives 0 the file is accepted; if it gives a byte,
            // `done` is 101 and the file is refused.
            file.bytes.resize(done + std::min<std::size_t>(4096, maxBytes + 1 - done));
        }
        ssize_t n = ::read(fd, file.bytes.data() + done, file.bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {State::Unreadable, {}};
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done > maxBytes) return {State::Unreadable, {}};
    file.bytes.resize(done);
    return file;
}

std::size_t Files::maxOwnFileBytes() {
    return Settings::getCount("system.maxFileBytes");
}

// Number 0 gives "x.bad", number 1 "x.bad.1", number 2 "x.bad.2".
std::string Files::asidePath(const std::string& path, unsigned number) {
    return number == 0 ? path + ".bad" : path + ".bad." + std::to_string(number);
}

bool Files::moveAside(const std::string& path) {
    struct stat st;
    // Nothing to move counts as success. lstat sees a dangling link as present, so the link itself
    // is moved.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return true;
    // The first free name: an earlier copy is never replaced.
    for (unsigned number = 0; number < 100000; ++number) {
        std::string aside = asidePath(path, number);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return false;
        // A file system without the no-replace rename: look, then move.
        if (::lstat(aside.c_str(), &st) == 0) continue;
        return ::rename(path.c_str(), aside.c_str()) == 0;
    }
    return false;
}

bool Files::createDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    // The folder's presence decides, not the error code, so one that already existed is a success.
    return isDirectory(path);
}

bool Files::remove(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    struct stat st;
    // Success means that nothing is left, so removing a missing path also succeeds.
    return ::lstat(path.c_str(), &st) != 0;
}

std::string Files::join(std::string_view base, std::string_view component) {
    if (component.empty()) return std::string(base);
    if (base.empty()) return std::string(component);
    std::string out(base);
    bool slashEnd = out.back() == '/', slashStart = component.front() == '/';
    if (slashEnd && slashStart) out.pop_back();
    else if (!slashEnd && !slashStart) out += '/';
    out += component;
    return out;
}

std::string Files::lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    auto at = path.rfind('/');
    // "/" is its own last component; cutting after the slash would leave nothing.
    return std::string(at == std::string_view::npos || path == "/" ? path : path.substr(at + 1));
}

std::string Files::deletingLastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    auto at = path.rfind('/');
    if (at == std::string_view::npos) return {};
    if (at == 0) return "/";
    return std::string(path.substr(0, at));
}

std::string Files::extension(std::string_view path) {
    std::string last = lastComponent(path);
    auto dot = last.rfind('.');
    // A dot in first place marks a hidden name, not an extension. "b.tar.gz" gives "gz", and
    // "name." gives an empty text.
    if (dot == std::string::npos || dot == 0) return {};
    return last.substr(dot + 1);
}

std::string Files::deletingExtension(std::string_view path) {
    std::string ext = extension(path);
    std::string p(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (ext.empty()) return p;
    // "/a/b.tar.gz" has 11 characters: 11 - 2 - 1 = 8 leaves "/a/b.tar", the 1 being the dot.
    return p.substr(0, p.size() - ext.size() - 1);
}

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    std::error_code ec;
    std::string base = fs::temp_directory_path(ec).string();
    if (base.empty()) base = "/tmp";
    std::string templ = Files::join(base, prefix + "-XXXXXX");
    // mkdtemp writes the chosen name into `templ`, so `_path` is set only after it succeeds.
    if (!::mkdtemp(templ.data())) throw base::Exception::internalInconsistency("cannot make a temporary folder in " + base);
    _path = templ;
}

TemporaryFolder::~TemporaryFolder() {
    if (!_path.empty()) Files::remove(_path);
}

}  // namespace platform::system
