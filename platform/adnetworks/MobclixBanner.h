#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/adnetworks/NetworkBannerView.h"
#include "platform/base/Value.h"

namespace platform::adnetworks {

class MobclixBanner;

// The four settings the Mobclix stand-in takes from the application's
// property list, as the bundle's lookup answered them (none: no such key).
struct MobclixSettings {
    static constexpr const char* kApplicationId = "MCApplicationId";
    static constexpr const char* kUseCoreLocation = "MCUseCoreLocation";
    static constexpr const char* kNotifyUser = "MCNotifyUser";
    static constexpr const char* kLogLevel = "MCLogLevel";

    std::optional<base::Value> applicationId;
    std::optional<base::Value> useCoreLocation;
    std::optional<base::Value> notifyUser;
    std::optional<base::Value> logLevel;
};

// The Mobclix network's client library as this system needs it: started
// once by its host, it reads its settings through the main bundle's
// info-dictionary lookup (so whoever replaces that lookup supplies them).
class MobclixLibrary {
public:
    // Reads the settings (again, when started before).
    static void start();
    static std::optional<MobclixSettings> settings();
};

// What the banner tells its delegate and asks it, on the main thread.
class MobclixBannerDelegate {
public:
    virtual ~MobclixBannerDelegate() = default;
    virtual void adViewDidFinishLoad(MobclixBanner& /*banner*/) {}
    virtual void adViewDidFailLoad(MobclixBanner& /*banner*/, const std::string& /*error*/) {}
    // Whether a touch may open the ad's content over the application.
    virtual bool adViewShouldOpenContent(MobclixBanner& /*banner*/) { return false; }
    virtual void adViewDidCloseContent(MobclixBanner& /*banner*/) {}
};

// The library's 300 x 50 banner. getAd asks the server of the setting
// kServerSetting for an ad with the query items "applicationId",
// "useLocation", "notifyUser" (1 or 0) and "logLevel" from the settings of
// the last start; a banner of a library that was never started fails. An ad
// shows white on the network's own teal. A touch opens the link's landing
// page over the application when the delegate allows it. The delegate is
// not kept alive.
class MobclixBanner : public NetworkBannerView {
public:
    static constexpr const char* kServerSetting = "adnetworks.mobclix.server";

    MobclixBanner();
    std::string className() const override { return "MobclixBanner"; }

    void setDelegate(std::weak_ptr<MobclixBannerDelegate> delegate) { _delegate = std::move(delegate); }
    void getAd();

protected:
    void tapped(const std::string& link) override;

private:
    void received(std::optional<NetworkAd> ad, const std::string& error);
    void landingPageClosed();
    std::weak_ptr<MobclixBannerDelegate> _delegate;
};

}  // namespace platform::adnetworks
