#pragma once
#include <memory>
#include <mutex>
#include <utility>

#include "platform/base/ResetRegistry.h"

namespace platform::base {

// Process-wide objects come in three forms. Two have their reset registered
// where they are made, so that every test (and every Device) starts fresh:
// an instance handed out by its accessor (processWide, here), or plain state
// that its accessor or source file resets in place (withReset,
// ResetRegistry.h). The third is shared and never reset (sharedNeverReset,
// below): an object whose state belongs to the process, not to a run.

// A process-wide instance, made on first use under a lock by its accessor
// (one per accessor). A reset drops it and the next use makes a new one,
// which reads the settings and home folder of that time; holders of the old
// one keep it alive.
//   return processWide<ZT_Settings>(ResetLayer::Subsystem, "ad settings", [] { return ...; });
template <typename T, typename Make>
std::shared_ptr<T> processWide(ResetLayer layer, const char* name, Make make) {
    struct Slot {
        std::mutex mutex;
        std::shared_ptr<T> instance;
    };
    static auto* slot = [layer, name] {
        auto* s = new Slot();
        ResetRegistry::add(layer, name, [s] {
            std::shared_ptr<T> old;  // let go of outside the lock
            std::lock_guard lock(s->mutex);
            old.swap(s->instance);
        });
        return s;
    }();
    std::lock_guard lock(slot->mutex);
    if (!slot->instance) slot->instance = make();
    return slot->instance;
}

// The same for an instance whose making must happen once (it observes by
// address, starts a service): made on first use, never dropped; its reset
// forgets in place.
template <typename T, typename Make, typename Reset>
std::shared_ptr<T> processWide(ResetLayer layer, const char* name, Make make, Reset reset) {
    static auto* instance = [&] {
        auto* p = new std::shared_ptr<T>(make());
        ResetRegistry::add(layer, name, [p, reset] { reset(**p); });
        return p;
    }();
    return *instance;
}

// Shared, never reset: made on first use by `make` (which returns a new
// object) and never destroyed, since threads of its own or of others may
// still reach it while the process exits. For an object that no run leaves
// anything in worth forgetting (a thread and its queue, an engine's process
// tree, the notification centre whose observers remove themselves). One per
// accessor:
//   return sharedNeverReset<TransferEngine>([] { return new TransferEngine(); });
template <typename T, typename Make>
T& sharedNeverReset(Make make) {
    static T* const instance = make();
    return *instance;
}

// The recursive lock of a class (one per type `T`, never destroyed), for singletons
// whose creation must nest: `std::lock_guard lock(classLock<ZT_Settings>());`.
template <typename T>
std::recursive_mutex& classLock() {
    return sharedNeverReset<std::recursive_mutex>([] { return new std::recursive_mutex(); });
}

// A recursive lock for "synchronized" sections on one object.
using RecursiveLock = std::recursive_mutex;

}  // namespace platform::base
