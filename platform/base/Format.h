#pragma once
#include <fmt/printf.h>

#include <concepts>
#include <memory>
#include <string>
#include <string_view>

namespace platform::base {

// Rewrites the object placeholder "%@" as "%s" so that printf-like patterns of
// the system can go through fmt's sprintf unchanged otherwise.
std::string printfPattern(std::string_view fmt);

namespace detail {
template <typename T>
concept Describable = requires(const T& v) {
    { v.description() } -> std::convertible_to<std::string>;
};
template <typename T>
struct IsSharedDescribable : std::false_type {};
template <Describable T>
struct IsSharedDescribable<std::shared_ptr<T>> : std::true_type {};

// An object with description() (a Value, a shared_ptr to such an object) prints its
// description for "%@"; "(null)" for an empty pointer. Other arguments pass as they are.
template <typename T>
decltype(auto) printfArg(const T& v) {
    if constexpr (Describable<T>) return std::string(v.description());
    else if constexpr (IsSharedDescribable<T>::value) return v ? std::string(v->description()) : std::string("(null)");
    else return (v);
}
}  // namespace detail

// printf-like formatting ("%d %i %f %F %s %@"); a pattern that does not fit its
// arguments yields the pattern itself rather than an exception.
template <typename... Args>
std::string format(std::string_view fmt, const Args&... args) {
    std::string pattern = printfPattern(fmt);
    try {
        return fmt::sprintf(pattern, detail::printfArg(args)...);
    } catch (const std::exception&) {
        return std::string(fmt);
    }
}

}  // namespace platform::base
