#include "platform/host/StoreEntry.h"

#include <mutex>

#include "platform/base/ProcessWide.h"

namespace platform::host {

namespace {
struct Slot {
    std::mutex mutex;
    StoreEntry entry;
};
// The program's, set before any Device is made: a Device's fresh start keeps it.
Slot& slot() {
    return base::sharedNeverReset<Slot>([] { return new Slot(); });
}
}  // namespace

void setStoreEntry(StoreEntry entry) {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    s.entry = std::move(entry);
}

StoreEntry storeEntry() {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    return s.entry;
}

}  // namespace platform::host
