#include "platform/host/StoreEntry.h"

#include <mutex>

namespace platform::host {

namespace {
std::mutex& entryMutex() {
    static auto* m = new std::mutex();
    return *m;
}
StoreEntry& entrySlot() {
    static auto* e = new StoreEntry();
    return *e;
}
}  // namespace

void setStoreEntry(StoreEntry entry) {
    std::lock_guard lock(entryMutex());
    entrySlot() = std::move(entry);
}

StoreEntry storeEntry() {
    std::lock_guard lock(entryMutex());
    return entrySlot();
}

}  // namespace platform::host
