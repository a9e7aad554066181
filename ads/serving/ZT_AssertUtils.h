#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// Argument checks of the ad-serving client and the content store. A failing
// check reports to the calling thread's assertion handler (whose default
// raises an internal-inconsistency exception); should an installed handler
// return, the check raises NSInvalidArgumentException itself.
class ZT_AssertUtils {
public:
    // `name` null stands for a nil name.
    template <typename T>
    static void notNilArgumentWithValueAndName(const T& value, const char* name) {
        notNil(!isNil(value), name);
    }
    static void notEmptyArgumentWithValueAndName(const std::optional<std::string>& value, const char* name);
    static void notEmptyArgumentWithValueAndName(const std::string& value, const char* name);
    // `condition` null stands for a nil condition text.
    static void notFalseCondition(bool flag, const char* condition);

    // Nil-ness of the values the system passes around: pointers, shared and
    // weak pointers, optionals, functions, and anything with isNil().
    template <typename T>
    static bool isNil(const T& v) {
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
            return true;
        } else if constexpr (std::is_pointer_v<T>) {
            return v == nullptr;
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            // A text object is never nil; comparing it with nullptr would read
            // through a null pointer.
            return false;
        } else if constexpr (requires { v.expired(); }) {
            return v.expired();
        } else if constexpr (requires { v.isNil(); }) {
            return v.isNil();
        } else if constexpr (requires { v.has_value(); }) {
            return !v.has_value();
        } else if constexpr (requires { v == nullptr; }) {
            return v == nullptr;
        } else {
            return false;
        }
    }

private:
    static void notNil(bool present, const char* name);
};
