/*
 * Keeps a process-wide registry of method tables by class name, whose methods can be added,
 * replaced and removed at run time. Lookups climb from a table to its ancestors, while changes
 * touch only the table they are called on. One mutex guards the registry and each table has a
 * shared one of its own, so lookups can run side by side.
 */
#include "platform/system/MethodTable.h"

#include <mutex>

#include "platform/base/Log.h"
#include "platform/base/ProcessWide.h"

namespace platform::system {

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::string, MethodTable*> classes;
};
// Never reset: each table is defined once by the code that owns it, and who
// swizzles a method takes its hook out in a reset of its own.
Registry& registry() {
    return base::sharedNeverReset<Registry>([] { return new Registry(); });
}
}  // namespace

MethodTable& MethodTable::define(const std::string& name, MethodTable* parent) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto& slot = r.classes[name];
    if (!slot) slot = new MethodTable(name, parent);  // lives for the whole process
    return *slot;
}

MethodTable* MethodTable::named(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(name);
    return it == r.classes.end() ? nullptr : it->second;
}

bool MethodTable::addMethod(const std::string& selector, const Implementation& imp) {
    std::unique_lock lock(_mutex);
    // emplace leaves an existing entry as it is, and its flag tells the caller so.
    return _methods.emplace(selector, imp).second;
}

bool MethodTable::replaceMethod(const std::string& selector, const Implementation& imp) {
    std::unique_lock lock(_mutex);
    auto it = _methods.find(selector);
    if (it == _methods.end()) return false;
    it->second = imp;
    return true;
}

bool MethodTable::removeMethod(const std::string& selector) {
    std::unique_lock lock(_mutex);
    return _methods.erase(selector) > 0;
}

std::optional<Implementation> MethodTable::ownMethod(const std::string& selector) const {
    std::shared_lock lock(_mutex);
    auto it = _methods.find(selector);
    if (it == _methods.end()) return std::nullopt;
    // Handed out as a copy that shares the callable, so it stays usable after the lock goes, even
    // if the method is replaced meanwhile.
    return it->second;
}

std::optional<Implementation> MethodTable::findMethod(const std::string& selector) const {
    // Locks one table at a time; the parent link is set at construction and needs no lock.
    for (const MethodTable* c = this; c; c = c->_parent)
        if (auto imp = c->ownMethod(selector)) return imp;
    return std::nullopt;
}

void swizzle(MethodTable* cls, const std::string& selector, const std::optional<Implementation>& imp,
             const std::string& prefix) {
    if (!cls) return;
    auto found = cls->findMethod(selector);
    if (!found) return;
    // Tested before any change, so a throw leaves the table as it was.
    if (imp && imp->signature() != found->signature())
        throw base::Exception::invalidArgument("swizzle: implementation of another signature for " + selector);
    // `found` may come from an ancestor; the prefixed name is still added to `cls` itself.
    if (!prefix.empty() && !cls->addMethod(prefix + selector, *found)) base::Log::printStdout("Error: failed to rename1");
    if (cls->ownMethod(selector)) {
        if (imp) cls->replaceMethod(selector, *imp);
    } else if (!imp || !cls->addMethod(selector, *imp)) {
        // Also reached for an inherited method when no `imp` is given.
        base::Log::printStdout("Error: failed to rename2");
    }
}

}  // namespace platform::system
