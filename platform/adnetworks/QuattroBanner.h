#pragma once
#include <memory>
#include <string>

#include "platform/adnetworks/NetworkBannerView.h"

namespace platform::adnetworks {

class LandingPage;
class QuattroBanner;

// What the Quattro stand-in tells its delegate, on the main thread.
class QuattroBannerDelegate {
public:
    virtual ~QuattroBannerDelegate() = default;
    virtual void adViewDidDisplayAd(QuattroBanner& /*banner*/, const NetworkAd& /*ad*/) {}
    virtual void adViewDidFailWithError(QuattroBanner& /*banner*/, const std::string& /*error*/) {}
    // The delegate shows the page; its Done comes back as the finished notice.
    virtual void adViewWantsToShowLandingPage(QuattroBanner& /*banner*/, const std::shared_ptr<LandingPage>& /*page*/) {}
    virtual void adViewDidFinishWithLandingPage(QuattroBanner& /*banner*/, const std::shared_ptr<LandingPage>& /*page*/) {}
};

// The Quattro Wireless network's client library as this system needs it.
// displayNewAd asks the server of the setting kServerSetting for an ad with
// the query items "publisherId", "siteId", "adType", "orientation",
// "testMode" and "useLocation" (the last two library-wide switches, 1 or 0).
// An ad shows white on the network's own orange; its size, when the answer
// gives one, becomes the frame the banner desires. A touch hands the
// delegate a landing page to show. The delegate is not kept alive.
class QuattroBanner : public NetworkBannerView {
public:
    static constexpr const char* kServerSetting = "adnetworks.quattro.server";

    static void setTestMode(bool on);
    static bool testMode();
    static void setUsesLocation(bool on);
    static bool usesLocation();

    static std::shared_ptr<QuattroBanner> adViewWithType(int adType, std::string publisherId, std::string siteId,
                                                         int orientation, std::weak_ptr<QuattroBannerDelegate> delegate);
    std::string className() const override { return "QuattroBanner"; }

    void displayNewAd();
    // The frame at its present origin in the size of the last ad, or the
    // present frame when no ad gave a size.
    ui::Rect desiredFrame() const;

    int adType() const { return _adType; }
    const std::string& publisherId() const { return _publisherId; }
    const std::string& siteId() const { return _siteId; }
    int orientation() const { return _orientation; }

    QuattroBanner();

protected:
    void tapped(const std::string& link) override;

private:
    void received(std::optional<NetworkAd> ad, const std::string& error);
    void landingPageFinished();
    std::weak_ptr<QuattroBannerDelegate> _delegate;
    int _adType = 0;
    std::string _publisherId, _siteId;
    int _orientation = 1;
    std::shared_ptr<LandingPage> _page;
};

}  // namespace platform::adnetworks
