/*
 * Holds the process's list of reset functions and runs them in a fixed order. Registration appends
 * under a mutex; running and naming both work on a sorted copy, so resets can register more
 * entries without deadlock or disturbing the loop. Entries are never removed, so whatever a reset
 * captures must stay valid for later runs.
 */
#include "platform/base/ResetRegistry.h"

#include <algorithm>
#include <exception>

#include "platform/base/ProcessWide.h"

namespace platform::base {

namespace {
struct Entry {
    ResetLayer layer;
    std::uint64_t order;
    std::string name;
    std::function<void()> reset;
};

struct Registry {
    std::mutex mutex;
    std::vector<Entry> entries;
    std::uint64_t next = 0;

    // In running order: top layer first, within a layer the newest first.
    std::vector<Entry> ordered() {
        std::vector<Entry> list;
        {
            std::lock_guard lock(mutex);
            list = entries;
        }
        // Registering Base, Subsystem, Ui, Subsystem as 0, 1, 2, 3 gives the order 3, 1, 2, 0.
        // Order numbers are unique, so the sort need not be stable.
        std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
            if (a.layer != b.layer) return a.layer < b.layer;
            return a.order > b.order;
        });
        return list;
    }
};

Registry& registry() {
    return sharedNeverReset<Registry>([] { return new Registry(); });
}
}  // namespace

bool ResetRegistry::add(ResetLayer layer, std::string name, std::function<void()> reset) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.entries.push_back({layer, r.next++, std::move(name), std::move(reset)});
    return true;
}

void ResetRegistry::resetAll() { run(std::nullopt); }

void ResetRegistry::resetLayer(ResetLayer layer) { run(layer); }

void ResetRegistry::run(std::optional<ResetLayer> only) {
    // Run outside the lock: a reset may make (and so register) another object.
    std::exception_ptr first;
    // Entries added by a reset are not in this copy and first run at the next reset.
    for (auto& e : registry().ordered()) {
        if (only && e.layer != *only) continue;
        try {
            e.reset();
        } catch (...) {
            // Later exceptions are dropped; the first is kept until the remaining resets have run.
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

std::vector<std::string> ResetRegistry::names() {
    std::vector<std::string> out;
    for (auto& e : registry().ordered()) out.push_back(e.name);
    return out;
}

}  // namespace platform::base
