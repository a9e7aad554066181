#pragma once
// Kills a child at a chosen system call, for tests of what a killed program
// leaves: the moment that shows a fault, every time.
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace tests {

inline constexpr std::initializer_list<long> kRenameCalls = {SYS_rename, SYS_renameat, SYS_renameat2};
inline constexpr std::initializer_list<long> kWriteCalls = {SYS_write, SYS_pwrite64, SYS_writev};

// Runs `work` in a child process (one thread, forked from this one) and kills
// it with SIGKILL as it enters its `count`-th call of one of `calls`, before
// that call does anything. Answers whether the child got that far; a child
// that got no further has ended on its own.
inline bool killAtCall(const std::function<void()>& work, std::initializer_list<long> calls, int count) {
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int seen = 0;
    bool entering = true;
    long pass = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(pass));
        pass = 0;
        if (::waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) return false;
        if (!WIFSTOPPED(status)) continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass = WSTOPSIG(status);  // a signal of the child's own goes on to it
            continue;
        }
        if (entering) {
            user_regs_struct regs{};
            ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
            long call = static_cast<long>(regs.orig_rax);
            if (std::find(calls.begin(), calls.end(), call) != calls.end() && ++seen == count) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return true;
            }
        }
        entering = !entering;
    }
}

}  // namespace tests
