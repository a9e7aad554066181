/*
 * Names the function, thread and call site on standard error, flushing first because abort need
 * not write out buffered text.
 */
#include "platform/base/MainThread.h"

#include <cstdio>
#include <cstdlib>

namespace platform::base::detail {

void mainThreadViolation(const char* function, const char* file, int line) {
    std::fprintf(stderr, "%s is main thread only; called on thread \"%s\" (%s:%d)\n", function,
                 currentThreadName().c_str(), file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace platform::base::detail
