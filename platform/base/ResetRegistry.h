#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::base {

// Where a process-wide object lives. Resets run from the top layer down, so
// that an object's reset may still call on the layers below it (the
// application drops its windows before the run loop drops its timers).
enum class ResetLayer : int {
    Subsystem,  // the gallery application, the ad client, the store client
    Toolkit,
    Ui,
    Graphics,
    Net,
    System,
    Base,
};

// How every process-wide object forgets what a test (or an earlier Device)
// left in it, so that a fresh start needs no list of objects. An object
// registers its own reset where it is made: in its accessor (every setter of
// its state goes through it, so nothing changes before the reset exists), or
// beside the variables it resets in the same source file; never in a file of
// its own that nothing refers to (a static library would leave that file out).
//
// A reset only forgets. It reads no other object, since that object may not
// be reset yet: what an object makes from settings or the home folder is made
// again at its next use (see ResettableInstance).
class ResetRegistry {
public:
    // Registers `reset` under `name` (used in messages). Thread-safe. Returns
    // true, so that a static can hold the registration.
    static bool add(ResetLayer layer, std::string name, std::function<void()> reset);
    // Runs every registered reset: layer by layer from the top, within a layer
    // the one registered last first (as objects are destroyed). An object made
    // by a reset registers meanwhile and is fresh already. A reset that throws
    // does not stop the others; the first exception is rethrown at the end.
    // Main thread.
    static void resetAll();
    // The resets of one layer only, in the same order: the system's own code
    // started afresh on a device that stays (a test's later rounds).
    static void resetLayer(ResetLayer layer);
    // The names in the order resetAll() runs them.
    static std::vector<std::string> names();

private:
    static void run(std::optional<ResetLayer> only);
};

// Registers the reset of an object made inside its accessor and hands the
// object back, so the accessor keeps its one line:
//   static auto* s = withReset(new State(), ResetLayer::System, "settings", [](State& s) { ... });
template <typename T, typename Reset>
T* withReset(T* object, ResetLayer layer, std::string name, Reset reset) {
    ResetRegistry::add(layer, std::move(name), [object, reset] { reset(*object); });
    return object;
}

// One process-wide instance, made on first use; a reset drops it and the next
// use makes a new one, which reads the settings and home folder of that time.
// Holders of the old instance keep it alive. Thread-safe.
template <typename T>
class ResettableInstance {
public:
    ResettableInstance(ResetLayer layer, std::string name, std::function<std::shared_ptr<T>()> make)
        : _make(std::move(make)) {
        ResetRegistry::add(layer, std::move(name), [this] {
            std::shared_ptr<T> old;
            std::lock_guard lock(_mutex);
            old.swap(_instance);
        });
    }
    ResettableInstance(const ResettableInstance&) = delete;
    ResettableInstance& operator=(const ResettableInstance&) = delete;

    std::shared_ptr<T> get() {
        std::lock_guard lock(_mutex);
        if (!_instance) _instance = _make();
        return _instance;
    }

private:
    std::function<std::shared_ptr<T>()> _make;
    std::mutex _mutex;
    std::shared_ptr<T> _instance;
};

}  // namespace platform::base
