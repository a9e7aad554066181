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
    Web,
    Media,
    Graphics,
    Net,
    System,
    Base,
};

// How every process-wide object forgets what a test (or an earlier Device)
// left in it, so that a fresh start needs no list of objects, and no object
// offers a reset of its own for tests to call: tests reset through this
// registry only (resetAll, or the test environment that calls it). An object
// with run state registers its reset where it is made, in one of two forms:
// an instance handed out by its accessor (processWide, ProcessWide.h), or
// plain state reset in place, made in its accessor (withReset below: every
// setter goes through the accessor, so nothing changes before the reset
// exists) or, for variables of a source file, registered beside them:
//   [[maybe_unused]] const bool kReset = ResetRegistry::add(ResetLayer::Ui, "layout wake-up", [] { ... });
// Never in a file of its own that nothing refers to (a static library would
// leave that file out). An object with no run state is shared and never reset
// (sharedNeverReset, ProcessWide.h) and registers nothing.
//
// A reset only forgets. It reads no other object, since that object may not
// be reset yet: what an object makes from settings or the home folder is made
// again at its next use (see processWide, ProcessWide.h).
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

// Plain process-wide state, reset in place: registers the reset of state made
// inside its accessor and hands it back, so the accessor keeps its one line:
//   static auto* s = withReset(new State(), ResetLayer::System, "settings", [](State& s) { ... });
template <typename T, typename Reset>
T* withReset(T* object, ResetLayer layer, std::string name, Reset reset) {
    ResetRegistry::add(layer, std::move(name), [object, reset] { reset(*object); });
    return object;
}

}  // namespace platform::base
