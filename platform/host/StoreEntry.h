#pragma once
#include <functional>
#include <string>

// The content store's entry point, under a name the host can call without
// knowing the store (the platform never includes the system's code).
//
// The store library defines `vorlStoreEntry`: it answers the function that
// hands a URL to the store as a host application of the store would, with a
// delegate of the host's own that logs every notice as "store: ...". It
// marks its CMake target so that `vorl` links it and installs the entry:
//
//     set_property(TARGET store PROPERTY VORL_STORE_ENTRY ON)
//
// Tests that drive a Device install it themselves with setStoreEntry.
// Without an entry, `store URL` reports that the build has no store.
std::function<void(const std::string& url)> vorlStoreEntry();

namespace platform::host {

using StoreEntry = std::function<void(const std::string& url)>;

// Process-wide; set before the device runs a `store` command.
void setStoreEntry(StoreEntry entry);
StoreEntry storeEntry();

}  // namespace platform::host
