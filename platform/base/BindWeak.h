#pragma once
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace platform::base {

// `self` (inside a member function of an object that a shared pointer owns,
// perhaps through a base class's enable_shared_from_this) as a weak pointer of
// its own type; empty while no shared pointer owns it yet.
template <typename T>
std::weak_ptr<T> weakFrom(T* self) {
    return std::static_pointer_cast<T>(self->weak_from_this().lock());
}

// A callback that calls `method` on `object` with the bound arguments and then
// the ones it is called with, while the object lives; once it is gone the call
// does nothing. It holds the object weakly, so a timer, a fetch, a notice or a
// button may keep it without keeping its receiver alive:
//   Timer::schedule(0.5, false, bindWeak(this, &Screen::reload));
//   request->onLoad(bindWeak(this, &Screen::imageLoaded, generation));
// It can be called only with what the method takes after the bound
// arguments, so it picks the right overload of a function that takes either
// kind of callback (a timer's, with or without the timer).
template <typename T, typename Method, typename... Bound>
auto bindWeak(std::weak_ptr<T> object, Method method, Bound... bound) {
    return [object = std::move(object), method, ... bound = std::move(bound)](auto&&... args) -> void
        requires std::is_invocable_v<Method, T&, const Bound&..., decltype(args)...>
    {
        if (auto strong = object.lock()) std::invoke(method, *strong, bound..., std::forward<decltype(args)>(args)...);
    };
}

template <typename T, typename Method, typename... Bound>
auto bindWeak(const std::shared_ptr<T>& object, Method method, Bound... bound) {
    return bindWeak(std::weak_ptr<T>(object), method, std::move(bound)...);
}

// From inside a member function: `bindWeak(this, &Screen::reload)`.
template <typename T, typename Method, typename... Bound>
auto bindWeak(T* self, Method method, Bound... bound) {
    return bindWeak(weakFrom(self), method, std::move(bound)...);
}

// `self` as one of the interfaces it implements (a delegate, a data source),
// sharing the ownership of the object; none while no shared pointer owns it
// yet (inside its constructor).
template <typename Interface, typename T>
std::shared_ptr<Interface> asDelegate(T* self) {
    auto owner = self->weak_from_this().lock();
    if (!owner) return nullptr;
    return std::shared_ptr<Interface>(owner, static_cast<Interface*>(self));
}

}  // namespace platform::base
