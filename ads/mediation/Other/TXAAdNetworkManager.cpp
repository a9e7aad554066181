/*
 * Keeps adapters by network key, with the keys of the last request and last success beside them,
 * all behind one lock. Lookups and lists hand out copies made under that lock, so an adapter a
 * caller holds stays alive after its entry is removed. Two calls are not one step, however: a key
 * taken from allKeys may be gone when objectForKey asks for it.
 */
#include "ads/mediation/Other/TXAAdNetworkManager.h"

#include "platform/base/ProcessWide.h"

// The constructor is private, so std::make_shared could not call it; the lambda has this member's
// access and uses new.
std::shared_ptr<TXAAdNetworkManager> TXAAdNetworkManager::sharedTXAManager() {
    // Made once under the static's own guard; never destroyed. A reset lets
    // go of the adapters.
    return platform::base::processWide<TXAAdNetworkManager>(
        platform::base::ResetLayer::Subsystem, "ad network registry",
        [] { return std::shared_ptr<TXAAdNetworkManager>(new TXAAdNetworkManager()); },
        [](TXAAdNetworkManager& m) { m.removeAll(); });
}

std::map<std::string, TXAAdNetworkManager::AdapterRef> TXAAdNetworkManager::controllers() const {
    std::lock_guard lock(_mutex);
    return _controllers;
}

void TXAAdNetworkManager::setObjectForKey(AdapterRef adapter, const std::string& key) {
    // Locals end in reverse order of declaration, so this one must stand before the lock: the
    // mutex is released first, then the old adapter goes.
    AdapterRef replaced;  // let go of outside the lock: its end runs adapter code
    std::lock_guard lock(_mutex);
    // A new key gets an empty slot here, which leaves `replaced` null.
    auto& slot = _controllers[key];
    replaced = std::move(slot);
    slot = std::move(adapter);
}

void TXAAdNetworkManager::removeObjectForKey(const std::string& key) {
    AdapterRef removed;
    std::lock_guard lock(_mutex);
    if (auto it = _controllers.find(key); it != _controllers.end()) {
        removed = std::move(it->second);
        _controllers.erase(it);
    }
}

// Drops the adapters but keeps the last request and last success; removeAll clears those too.
void TXAAdNetworkManager::removeAllObjects() {
    std::map<std::string, AdapterRef> removed;
    std::lock_guard lock(_mutex);
    removed.swap(_controllers);
}

TXAAdNetworkManager::AdapterRef TXAAdNetworkManager::objectForKey(const std::string& key) const {
    std::lock_guard lock(_mutex);
    auto it = _controllers.find(key);
    return it == _controllers.end() ? nullptr : it->second;
}

// Keys come in the map's sorted order, not in the order of registration.
std::vector<std::string> TXAAdNetworkManager::allKeys() const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> keys;
    for (const auto& entry : _controllers) keys.push_back(entry.first);
    return keys;
}

std::vector<TXAAdNetworkManager::AdapterRef> TXAAdNetworkManager::allValues() const {
    std::lock_guard lock(_mutex);
    std::vector<AdapterRef> values;
    for (const auto& entry : _controllers) values.push_back(entry.second);
    return values;
}

std::size_t TXAAdNetworkManager::count() const {
    std::lock_guard lock(_mutex);
    return _controllers.size();
}

std::optional<std::string> TXAAdNetworkManager::lastRequest() const {
    std::lock_guard lock(_mutex);
    return _lastRequest;
}

void TXAAdNetworkManager::setLastRequest(std::optional<std::string> key) {
    std::lock_guard lock(_mutex);
    _lastRequest = std::move(key);
}

std::optional<std::string> TXAAdNetworkManager::lastSuccess() const {
    std::lock_guard lock(_mutex);
    return _lastSuccess;
}

void TXAAdNetworkManager::setLastSuccess(std::optional<std::string> key) {
    std::lock_guard lock(_mutex);
    _lastSuccess = std::move(key);
}

void TXAAdNetworkManager::removeAll() {
    std::map<std::string, AdapterRef> removed;
    std::lock_guard lock(_mutex);
    removed.swap(_controllers);
    _lastRequest.reset();
    _lastSuccess.reset();
}
