#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TXAAdNetworkController;

// The process-wide registry of network adapters: it owns every adapter
// under its network key and records the key of the last request, which
// decides whose answers count. Every operation takes the registry's one
// recursive lock; the registry never calls an adapter while it holds it.
class TXAAdNetworkManager {
public:
    using AdapterRef = std::shared_ptr<TXAAdNetworkController>;

    static std::shared_ptr<TXAAdNetworkManager> sharedTXAManager();

    // A copy taken now.
    std::map<std::string, AdapterRef> controllers() const;
    void setObjectForKey(AdapterRef adapter, const std::string& key);
    void setValueForKey(AdapterRef adapter, const std::string& key) { setObjectForKey(std::move(adapter), key); }
    void removeObjectForKey(const std::string& key);
    void removeAllObjects();
    AdapterRef objectForKey(const std::string& key) const;
    AdapterRef valueForKey(const std::string& key) const { return objectForKey(key); }
    std::vector<std::string> allKeys() const;
    std::vector<AdapterRef> allValues() const;
    std::size_t count() const;

    // None until the first request.
    std::optional<std::string> lastRequest() const;
    void setLastRequest(std::optional<std::string> key);
    std::optional<std::string> lastSuccess() const;
    void setLastSuccess(std::optional<std::string> key);

    // No adapters, no last request or success.
    void removeAll();

private:
    TXAAdNetworkManager() = default;

    mutable std::recursive_mutex _mutex;
    std::map<std::string, AdapterRef> _controllers;
    std::optional<std::string> _lastRequest;
    std::optional<std::string> _lastSuccess;
};
