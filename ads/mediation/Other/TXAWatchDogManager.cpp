#include "ads/mediation/Other/TXAWatchDogManager.h"

std::shared_ptr<TXAWatchDogManager> TXAWatchDogManager::current() {
    static auto* instance = new std::shared_ptr<TXAWatchDogManager>(new TXAWatchDogManager());
    return *instance;
}

void TXAWatchDogManager::resetForTests() {
    _timeoutEnabled = false;
    _timeout = 0.0;
}
