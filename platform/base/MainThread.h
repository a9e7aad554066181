#pragma once
#include "platform/base/RunLoop.h"

namespace platform::base::detail {
// Reports a main-thread-only call from another thread on standard error and
// aborts.
[[noreturn]] void mainThreadViolation(const char* function, const char* file, int line);
}  // namespace platform::base::detail

// At the entry points of classes that live on the main thread only (views,
// screens, the application, the navigator, the run loop's turning): in debug
// builds a call from another thread stops the process with a message naming
// the function, so the sanitizer runs catch it. Nothing in release builds.
#ifdef NDEBUG
#define VORL_MAIN_THREAD_ONLY() ((void)0)
#else
#define VORL_MAIN_THREAD_ONLY()                      \
    (::platform::base::RunLoop::main().isMainThread() \
         ? (void)0                                    \
         : ::platform::base::detail::mainThreadViolation(__PRETTY_FUNCTION__, __FILE__, __LINE__))
#endif
