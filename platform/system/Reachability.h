#pragma once
#include <memory>
#include <mutex>
#include <string>

namespace platform::system {

inline constexpr const char* kReachabilityChangedNotification = "ReachabilityChanged";

enum NetworkStatus : int { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaMobile = 2 };

// Stand-in for the network reachability service: keeps what it is told and always
// answers "reachable over Wi-Fi"; it never posts a change.
class Reachability {
public:
    static std::shared_ptr<Reachability> shared();
    void setHostName(const std::string& host);
    std::string hostName() const;
    bool startNotifier();
    void stopNotifier();
    bool isNotifying() const;
    NetworkStatus currentStatus() const { return ReachableViaWiFi; }

private:
    mutable std::mutex _mutex;
    std::string _host;
    bool _notifying = false;
};

}  // namespace platform::system
