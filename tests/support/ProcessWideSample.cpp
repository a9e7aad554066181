/*
 * Holds a running total and a list of strings for the whole process, each behind its own mutex.
 * Both register a callback in the Subsystem reset layer that empties them under the same lock
 * their other functions take.
 */
#include "tests/support/ProcessWideSample.h"

#include "platform/base/ResetRegistry.h"

namespace tests {

namespace {
std::mutex gMarksMutex;
std::vector<std::string> gMarks;
// The constant exists for its initializer, which registers the callback. It stands after the mutex
// and the list, so both are constructed first.
[[maybe_unused]] const bool kReset =
    platform::base::ResetRegistry::add(platform::base::ResetLayer::Subsystem, "sample marks", [] {
        std::lock_guard lock(gMarksMutex);
        gMarks.clear();
    });
}  // namespace

Tally& Tally::shared() {
    // The static pointer makes creation and registration happen once, on the first call.
    static auto* tally = platform::base::withReset(new Tally(), platform::base::ResetLayer::Subsystem, "sample tally",
                                                   [](Tally& t) {
                                                       std::lock_guard lock(t._mutex);
                                                       t._total = 0;
                                                   });
    return *tally;
}

void Tally::add(int n) {
    std::lock_guard lock(_mutex);
    _total += n;
}

int Tally::total() const {
    std::lock_guard lock(_mutex);
    return _total;
}

void addMark(const std::string& mark) {
    std::lock_guard lock(gMarksMutex);
    gMarks.push_back(mark);
}

std::vector<std::string> marks() {
    std::lock_guard lock(gMarksMutex);
    return gMarks;
}

}  // namespace tests
