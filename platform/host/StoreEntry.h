#pragma once
#include <functional>
#include <string>

// The content store's entry points, under names the host can call without
// knowing the store (the platform never includes the system's code).
//
// The store library defines `vorlStoreEntry`: it answers what the host hands
// to the store as a host application of the store would (a URL, with a
// delegate of the host's own that logs every notice as "store: ..."), and
// the presenting of the store's own screens. It marks its CMake target so
// that `vorl` links it and installs the entry:
//
//     set_property(TARGET store PROPERTY VORL_STORE_ENTRY ON)
//
// Tests that drive a Device install it themselves with setStoreEntry.
// Without an entry, `store URL` and `store-screens` report that the build
// has no store.

namespace platform::host {

struct StoreEntry {
    std::function<void(const std::string& url)> handleUrl;
    // Presents the store's screens over the current screen; false when no
    // screen shows to present them over.
    std::function<bool()> presentScreens;
};

// Process-wide; set before the device runs a store command.
void setStoreEntry(StoreEntry entry);
StoreEntry storeEntry();

}  // namespace platform::host

platform::host::StoreEntry vorlStoreEntry();
