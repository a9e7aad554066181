#include "ads/mediation/Other/TXAWatchDogManager.h"

#include "platform/base/ResetRegistry.h"

std::shared_ptr<TXAWatchDogManager> TXAWatchDogManager::current() {
    static auto* instance = platform::base::withReset(
        new std::shared_ptr<TXAWatchDogManager>(new TXAWatchDogManager()), platform::base::ResetLayer::Subsystem,
        "ad watchdog", [](std::shared_ptr<TXAWatchDogManager>& w) {
            w->_timeoutEnabled = false;
            w->_timeout = 0.0;
        });
    return *instance;
}
