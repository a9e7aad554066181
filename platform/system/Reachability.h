#pragma once
#include <memory>
#include <string>

namespace platform::system {

inline constexpr const char* kReachabilityChangedNotification = "ReachabilityChanged";

enum NetworkStatus : int { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaMobile = 2 };

// Stand-in for the network reachability service: always answers "reachable over
// Wi-Fi" whatever host it is given; it never posts a change.
class Reachability {
public:
    static std::shared_ptr<Reachability> shared();
    void setHostName(const std::string& host);
    bool startNotifier();
    NetworkStatus currentStatus() const { return ReachableViaWiFi; }
};

}  // namespace platform::system
