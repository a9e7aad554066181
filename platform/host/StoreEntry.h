#pragma once
#include <functional>
#include <string>

// What the host's `store URL` and `store-screens` commands do, as the program
// that runs the host gives it (Host.h's Program): the host knows no store.

namespace platform::host {

struct StoreEntry {
    // Hands the URL to the store as a host application of the store would,
    // with a delegate of the program's own that logs every notice as
    // "store: ...".
    std::function<void(const std::string& url)> handleUrl;
    // Presents the store's screens over the current screen; false when no
    // screen shows to present them over.
    std::function<bool()> presentScreens;
    // Finishes or removes what a killed run of the store left in the data
    // folder (Home's); run at each start of a program that holds the folder,
    // before anything reads Documents (DataFolderMend.h).
    std::function<void()> mendDataFolder;
};

// Process-wide, shared and never reset (a Device's fresh start keeps it); set
// before the device runs a store command (runHost sets the program's, tests
// that drive a Device set their own and clear it). Without an entry,
// `store URL` and `store-screens` report that the build has no store.
void setStoreEntry(StoreEntry entry);
StoreEntry storeEntry();

}  // namespace platform::host
