#include "platform/host/DataFolderClaim.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/system/Files.h"

namespace platform::host {
namespace {

// A process number that no process has now: a child that ended and was reaped.
pid_t goneProcess() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// The holder's number is named only once it is written whole (its line ends):
// a number cut short may be another process's, and a gone one is no holder.
TEST(DataFolderClaimTest, ARefusalNamesTheHolderOnlyOnceItsNumberIsWrittenWhole) {
    const std::string me = std::to_string(::getpid());
    const std::string inUse = "the data folder DIR is in use by another vorl";
    struct Case {
        const char* what;
        std::string written;  // the lock file's text while another holds it
        std::string late;     // written a moment after the claim began
        std::string refusal;
    } cases[] = {
        {"a whole number", me + "\n", "", inUse + " (process " + me + ")"},
        {"a whole number over a longer earlier one", me + "\n4321\n", "", inUse + " (process " + me + ")"},
        {"a number still being written", me, "", inUse},
        {"a number whose line ends a moment later", me, me + "\n", inUse + " (process " + me + ")"},
        {"a gone process's number", std::to_string(goneProcess()) + "\n", "", inUse},
        {"nothing yet", "", "", inUse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        system::TemporaryFolder folder("vorl-claim");
        const std::string lock = folder.file(DataFolderClaim::kLockFile);
        // Another holder: a lock of its own on the file (flock locks belong to an open file).
        int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        ASSERT_EQ(::pwrite(held, c.written.data(), c.written.size(), 0), ssize_t(c.written.size()));
        std::thread writer([&] {
            if (c.late.empty()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            (void)!::pwrite(held, c.late.data(), c.late.size(), 0);
        });
        auto result = DataFolderClaim::claim(folder.path(), "DIR");
        writer.join();
        ::close(held);
        EXPECT_FALSE(result.claim);
        EXPECT_EQ(result.refusal.value_or("(none)"), c.refusal);
    }
}

}  // namespace
}  // namespace platform::host
