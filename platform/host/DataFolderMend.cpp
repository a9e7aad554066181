/*
 * Clears what unfinished writes left behind in the preferences and library folders and in the
 * photo album, after the store's own step, and logs the sum if anything was removed.
 */
#include "platform/host/DataFolderMend.h"

#include "platform/base/Log.h"
#include "platform/host/StoreEntry.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"
#include "platform/ui/PhotoAlbum.h"

namespace platform::host {

void mendDataFolder() {
    // The store's step is optional, and its work is not part of the number logged below.
    if (auto mendStore = storeEntry().mendDataFolder) mendStore();
    using system::Files;
    using system::Home;
    auto settings = [](std::string_view name) { return name.ends_with(".plist"); };
    auto identifier = [](std::string_view name) { return name == "DeviceIdentifier"; };
    std::size_t removed = Files::removeUnfinishedWrites(Home::preferences(), settings) +
                          Files::removeUnfinishedWrites(Home::library(), identifier) + ui::removeUnfinishedSaves();
    if (removed)
        base::logf("removed %llu temporary copies of unfinished writes", static_cast<unsigned long long>(removed));
}

}  // namespace platform::host
