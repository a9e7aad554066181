/*
 * Creates the ad service object once per process and keeps its active flag in step with the
 * application's notices. The constructor makes the members, subscribes to the notices and, as its
 * last step, starts a thread that reports the first start to the ad server. The accessors for
 * resources, colours, cookies, settings and view properties keep nothing here; each call asks the
 * class concerned for its current instance. A marker file in Documents records that the report was
 * answered and keeps later starts from sending it again.
 */
#include "ads/serving/ZT_ZentrelManager.h"

#include "ads/serving/ZT_AdRequestManager.h"
#include "ads/serving/ZT_ColorManager.h"
#include "ads/serving/ZT_CookiesManager.h"
#include "ads/serving/ZT_LogManager.h"
#include "ads/serving/ZT_LogRequestManager.h"
#include "ads/serving/ZT_ResourcesManager.h"
#include "ads/serving/ZT_Settings.h"
#include "ads/serving/ZT_ZentrelViewPropertiesHolder.h"
#include "platform/base/Format.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/ProcessWide.h"
#include "platform/net/UrlLoader.h"
#include "platform/system/ApplicationState.h"
#include "platform/system/Bundle.h"
#include "platform/system/DeviceInfo.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"
#include "platform/system/Reachability.h"

using platform::net::Url;
using platform::system::Files;

// Made once: its creation starts the service (observers, the first-start
// report), so a reset only forgets the traffic log and the active flag.
std::shared_ptr<ZT_ZentrelManager> ZT_ZentrelManager::current() {
    return platform::base::processWide<ZT_ZentrelManager>(
        platform::base::ResetLayer::Subsystem, "ad service",
        [] { return std::shared_ptr<ZT_ZentrelManager>(new ZT_ZentrelManager()); },
        [](ZT_ZentrelManager& m) {
            m._logManager->removeAllLogRecords();
            m._isApplicationActive = true;
        });
}

ZT_ZentrelManager::ZT_ZentrelManager() {
    _operationQueue = std::make_shared<platform::base::OperationQueue>(4, "queue");
    _logManager = std::make_shared<ZT_LogManager>();
    _isApplicationActive = true;
    _reachabilityTracker = platform::system::Reachability::shared();
    _reachabilityTracker->startNotifier();
    // Without a server base no host name is set here; a base that has no host sets an empty one.
    if (auto base = ZT_Settings::current()->serverDomainBase()) _reachabilityTracker->setHostName(base->host().value_or(""));
    _adRequestManager = std::make_shared<ZT_AdRequestManager>();
    _logRequestManager = std::make_shared<ZT_LogRequestManager>();

    // The service object is never destroyed, so it may observe by address.
    auto& center = platform::base::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::system::kApplicationWillResignActiveNotification,
                       [this](const platform::base::Notification&) { handleApplicationWillResignAtive(); });
    center.addObserver(this, platform::system::kApplicationDidBecomeActiveNotification,
                       [this](const platform::base::Notification&) { handleApplicationDidBecomeActive(); });
    center.addObserver(this, platform::system::kApplicationWillTerminateNotification,
                       [this](const platform::base::Notification&) { handleApplicationWillTerminate(); });

    // Started last because the thread works on this object, and on a thread of its own because the
    // report blocks until the server has answered or the request has failed.
    platform::base::detachThread([this] { reportAppDownload(); }, "first start report");
}

std::shared_ptr<ZT_ResourcesManager> ZT_ZentrelManager::resourcesManager() const { return ZT_ResourcesManager::current(); }
std::shared_ptr<ZT_ColorManager> ZT_ZentrelManager::colorManager() const { return ZT_ColorManager::current(); }
std::shared_ptr<ZT_CookiesManager> ZT_ZentrelManager::cookiesManager() const { return ZT_CookiesManager::current(); }
std::shared_ptr<ZT_Settings> ZT_ZentrelManager::settings() const { return ZT_Settings::current(); }
std::shared_ptr<ZT_ZentrelViewPropertiesHolder> ZT_ZentrelManager::zentrelViewPropertiesHolder() const {
    return ZT_ZentrelViewPropertiesHolder::current();
}

void ZT_ZentrelManager::reportAppDownload() {
    // File access, settings and network are all covered, so no exception from them reaches the
    // thread's entry.
    try {
        std::string marker = Files::join(platform::system::Home::documents(), "zentrelDownload");
        // The marker alone decides whether the report is due; once it exists, nothing is sent.
        if (Files::exists(marker)) return;
        auto base = ZT_Settings::current()->serverDomainBase();
        // Returning without the marker leaves the report due, so a later start that has a server
        // base still sends it.
        if (!base) return;
        // The identifiers are escaped so that no value can change the query.
        auto url = Url::parse(platform::base::format(
            "%@ConfirmDownload.aspx?deviceId=%@&bundleId=%@", base->absoluteString(),
            Url::percentEncode(platform::system::DeviceInfo::uniqueIdentifier()),
            Url::percentEncode(platform::system::Bundle::main()->bundleIdentifier())));
        if (!url) return;
        platform::net::Response response;
        auto body = platform::net::UrlLoader::sendSynchronousRequest(platform::net::Request(*url), &response);
        // Both a body and status 200 are needed: an error page with status 404, or no answer,
        // leaves no marker and the report stays due.
        if (body && response.statusCode == 200) Files::createEmptyFile(marker);
    } catch (...) {
        // Silent: the next start tries again.
    }
}
