#pragma once
#include <fmt/printf.h>

#include <string>
#include <string_view>

namespace platform::base {

// Rewrites the object placeholder "%@" as "%s" so that printf-like patterns of
// the system can go through fmt's sprintf unchanged otherwise.
std::string printfPattern(std::string_view fmt);

// printf-like formatting ("%d %i %f %F %s %@"); a pattern that does not fit its
// arguments yields the pattern itself rather than an exception.
template <typename... Args>
std::string format(std::string_view fmt, const Args&... args) {
    std::string pattern = printfPattern(fmt);
    try {
        return fmt::sprintf(pattern, args...);
    } catch (const std::exception&) {
        return std::string(fmt);
    }
}

}  // namespace platform::base
