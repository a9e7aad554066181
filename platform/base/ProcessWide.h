#pragma once
#include <memory>
#include <mutex>

namespace platform::base {

// A process-wide object: made on first use (thread-safe), never destroyed.
template <typename T>
std::shared_ptr<T> processWide() {
    static auto* instance = new std::shared_ptr<T>(std::make_shared<T>());
    return *instance;
}

// The recursive lock of a class (one per type `T`, never destroyed), for singletons
// whose creation must nest: `std::lock_guard lock(classLock<ZT_Settings>());`.
template <typename T>
std::recursive_mutex& classLock() {
    static auto* mutex = new std::recursive_mutex();
    return *mutex;
}

// A recursive lock for "synchronized" sections on one object.
using RecursiveLock = std::recursive_mutex;

}  // namespace platform::base
