#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <type_traits>
#include <typeindex>

#include "platform/base/Exception.h"

namespace platform::system {

// One method implementation. `Sig` is the method's type without receiver and selector,
// e.g. `std::optional<Value>(const std::string&)`; an implementation is called with the
// receiver, the selector it was reached under and the arguments.
class Implementation {
public:
    // `fn(Self& self, const std::string& selector, args...)`; with Self = void it
    // takes the receiver as `void*`.
    template <typename Sig, typename Self, typename F>
    static Implementation of(F fn);

    std::type_index signature() const { return _signature; }
    template <typename Sig>
    auto function() const;  // the stored callable; throws when `Sig` is not its signature

private:
    Implementation(std::shared_ptr<const void> fn, std::type_index sig) : _fn(std::move(fn)), _signature(sig) {}
    std::shared_ptr<const void> _fn;
    std::type_index _signature;
};

namespace detail {
template <typename Sig>
struct MethodSignature;
template <typename R, typename... A>
struct MethodSignature<R(A...)> {
    using Stored = std::function<R(void* self, const std::string& selector, A...)>;
};
}  // namespace detail

// The method table of one class, with a link to its parent's: methods are found by
// selector name in the class, then in its ancestors. Classes that want their methods
// replaceable at run time (the bundle's info-dictionary lookup) dispatch through here.
// Thread-safe; tables live for the whole process.
class MethodTable {
public:
    // The class named `name`, made on first use with `parent` (nullptr: a root class);
    // later calls return the same table and ignore `parent`.
    static MethodTable& define(const std::string& name, MethodTable* parent = nullptr);
    static MethodTable* named(const std::string& name);

    const std::string& name() const { return _name; }
    MethodTable* parent() const { return _parent; }

    // Adds a method of this class; false (and nothing changes) when the class already
    // has its own method under the selector.
    bool addMethod(const std::string& selector, const Implementation& imp);
    // Replaces the implementation of the class's own method; false when it has none.
    bool replaceMethod(const std::string& selector, const Implementation& imp);
    // Removes the class's own method (tests undoing a replacement); false when none.
    bool removeMethod(const std::string& selector);
    std::optional<Implementation> ownMethod(const std::string& selector) const;
    // Own or inherited.
    std::optional<Implementation> findMethod(const std::string& selector) const;
    bool respondsTo(const std::string& selector) const { return findMethod(selector).has_value(); }

    // Calls the method found for `selector` on `self`. Throws an invalid-argument
    // exception for an unknown selector or a method of another signature.
    template <typename Sig, typename... Args>
    auto send(void* self, const std::string& selector, Args&&... args) const;

private:
    MethodTable(std::string name, MethodTable* parent) : _name(std::move(name)), _parent(parent) {}
    std::string _name;
    MethodTable* _parent;
    mutable std::shared_mutex _mutex;
    std::map<std::string, Implementation> _methods;
};

// Replaces the implementation of `selector` in `cls`, keeping the old one reachable:
// 1. no class, or no method for the selector (inherited ones included): nothing;
// 2. with a prefix, the present implementation is added to `cls` under prefix+selector;
//    when `cls` already has that method, prints "Error: failed to rename1" to standard
//    output (no line break) and goes on;
// 3. the class's own method gets `imp` (when given); an inherited one is left alone in
//    its class and `imp` is added to `cls` under the selector, printing
//    "Error: failed to rename2" when that cannot be done.
// An implementation of another signature than the method's throws invalid-argument.
void swizzle(MethodTable* cls, const std::string& selector, const std::optional<Implementation>& imp,
             const std::string& prefix = {});

// ---- templates ----

template <typename Sig, typename Self, typename F>
Implementation Implementation::of(F fn) {
    using Stored = typename detail::MethodSignature<Sig>::Stored;
    auto stored = std::make_shared<const Stored>(
        [fn = std::move(fn)](void* self, const std::string& selector, auto&&... args) -> decltype(auto) {
            if constexpr (std::is_void_v<Self>) return fn(self, selector, std::forward<decltype(args)>(args)...);
            else return fn(*static_cast<Self*>(self), selector, std::forward<decltype(args)>(args)...);
        });
    return Implementation(std::shared_ptr<const void>(stored), std::type_index(typeid(Sig)));
}

template <typename Sig>
auto Implementation::function() const {
    using Stored = typename detail::MethodSignature<Sig>::Stored;
    if (_signature != std::type_index(typeid(Sig)))
        throw base::Exception::invalidArgument("method implementation of another signature");
    return std::static_pointer_cast<const Stored>(_fn);
}

template <typename Sig, typename... Args>
auto MethodTable::send(void* self, const std::string& selector, Args&&... args) const {
    auto imp = findMethod(selector);
    if (!imp) throw base::Exception::invalidArgument("unrecognized selector sent to " + _name + ": " + selector);
    auto fn = imp->template function<Sig>();
    return (*fn)(self, selector, std::forward<Args>(args)...);
}

}  // namespace platform::system
