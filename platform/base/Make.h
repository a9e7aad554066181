#pragma once
#include <memory>
#include <utility>

namespace platform::base {

// Makes a T that a shared pointer owns, then runs its didInit() if it has one.
// An object that must hand out `this` while it is being set up (adding itself
// as a superview, naming itself a delegate) does that in didInit(): inside the
// constructor no shared pointer owns it yet, so no weak reference to it could
// notice its end.
template <typename T, typename... Args>
std::shared_ptr<T> make(Args&&... args) {
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    if constexpr (requires { object->didInit(); }) object->didInit();
    return object;
}

}  // namespace platform::base
