/*
 * Carries an error as a kind and a reason through the standard exception interface, with factories
 * for two fixed kinds.
 */
#pragma once
#include <exception>
#include <string>

namespace platform::base {

inline constexpr const char* kInvalidArgumentException = "NSInvalidArgumentException";
inline constexpr const char* kInternalInconsistencyException = "NSInternalInconsistencyException";

// The one exception type of the system: a name (the kind) and a reason.
class Exception : public std::exception {
public:
    // _what reads the members because the parameters are already moved from, so it must stay
    // declared after them. Name "A" with reason "b" gives "A: b".
    Exception(std::string name, std::string reason)
        : _name(std::move(name)), _reason(std::move(reason)), _what(_name + ": " + _reason) {}
    const std::string& name() const noexcept { return _name; }
    const std::string& reason() const noexcept { return _reason; }
    const char* what() const noexcept override { return _what.c_str(); }

    static Exception invalidArgument(std::string reason) { return {kInvalidArgumentException, std::move(reason)}; }
    static Exception internalInconsistency(std::string reason) { return {kInternalInconsistencyException, std::move(reason)}; }

private:
    std::string _name;
    std::string _reason;
    std::string _what;
};

}  // namespace platform::base
