#pragma once
#include <atomic>
#include <memory>

namespace platform::base {
class OperationQueue;
}
namespace platform::system {
class Reachability;
}

class ZT_AdRequestManager;
class ZT_LogRequestManager;
class ZT_LogManager;
class ZT_ResourcesManager;
class ZT_ColorManager;
class ZT_CookiesManager;
class ZT_Settings;
class ZT_ZentrelViewPropertiesHolder;

// The ad-serving client's process-wide service object. Its creation starts
// the service: members, the application-state observers and, on a
// background thread, the first-start report. Every accessor may be called
// from any thread.
class ZT_ZentrelManager {
public:
    static std::shared_ptr<ZT_ZentrelManager> current();

    const std::shared_ptr<ZT_AdRequestManager>& adRequestManager() const { return _adRequestManager; }
    const std::shared_ptr<ZT_LogRequestManager>& logRequestManager() const { return _logRequestManager; }
    const std::shared_ptr<platform::system::Reachability>& reachabilityTracker() const { return _reachabilityTracker; }
    const std::shared_ptr<ZT_LogManager>& logManager() const { return _logManager; }
    bool isApplicationActive() const { return _isApplicationActive.load(); }
    const std::shared_ptr<platform::base::OperationQueue>& operationQueue() const { return _operationQueue; }

    std::shared_ptr<ZT_ResourcesManager> resourcesManager() const;
    std::shared_ptr<ZT_ColorManager> colorManager() const;
    bool isServerReachable() const { return true; }
    std::shared_ptr<ZT_ZentrelViewPropertiesHolder> zentrelViewPropertiesHolder() const;
    std::shared_ptr<ZT_CookiesManager> cookiesManager() const;
    std::shared_ptr<ZT_Settings> settings() const;

    void handleApplicationWillResignAtive() { _isApplicationActive = false; }
    void handleApplicationDidBecomeActive() { _isApplicationActive = true; }
    void handleApplicationWillTerminate() { _isApplicationActive = false; }

    // Tells the ad server of the first start, once: GET ConfirmDownload.aspx
    // until an answer with status 200 leaves the marker "zentrelDownload" in
    // Documents. Blocks the calling thread; failures are silent.
    void reportAppDownload();

private:
    ZT_ZentrelManager();

    std::shared_ptr<ZT_AdRequestManager> _adRequestManager;
    std::shared_ptr<ZT_LogRequestManager> _logRequestManager;
    std::shared_ptr<platform::system::Reachability> _reachabilityTracker;
    std::shared_ptr<ZT_LogManager> _logManager;
    std::atomic<bool> _isApplicationActive{true};
    std::shared_ptr<platform::base::OperationQueue> _operationQueue;
};
