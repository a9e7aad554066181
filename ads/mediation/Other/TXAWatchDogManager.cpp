/*
 * Hands out the one shared holder of the timeout settings, created through processWide with no
 * reset action.
 */
#include "ads/mediation/Other/TXAWatchDogManager.h"

#include "platform/base/ProcessWide.h"

std::shared_ptr<TXAWatchDogManager> TXAWatchDogManager::current() {
    return platform::base::processWide<TXAWatchDogManager>(
        platform::base::ResetLayer::Subsystem, "ad watchdog",
        [] { return std::shared_ptr<TXAWatchDogManager>(new TXAWatchDogManager()); });
}
