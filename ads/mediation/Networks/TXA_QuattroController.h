#pragma once
#include <memory>
#include <string>

#include "ads/mediation/Controllers/TXAAdNetworkController.h"
#include "platform/adnetworks/QuattroBanner.h"
#include "platform/graphics/Font.h"

namespace platform::ui {
class NavigationController;
}

// The adapter of the Quattro Wireless network ("quattro"): it switches that
// library's test mode and location use, makes its ad view for a publisher
// and a site ("pubID", "siteID", "debugMode", "cLocation"), and reports its
// answers. The library's landing pages are shown over the whole key window,
// on a grey half-transparent layer.
class TXA_QuattroController : public TXAAdNetworkController, public platform::adnetworks::QuattroBannerDelegate {
public:
    static constexpr const char* kDummyPublisherId = "thisisadummypublisherid";
    static constexpr const char* kDummySiteId = "thisisadummysiteid";
    static constexpr const char* kDummySectionId = "thisisadummysectionid";
    // The layer goes this long after the library has finished with a page.
    static constexpr double kLayerRemovalDelay = 0.5;

    void initWithDelegate(const std::weak_ptr<AdNetworkControllerDelegate>& delegate) override;
    ~TXA_QuattroController() override;
    void setupNetwork() override;
    void requestRefreshAd() override;
    bool waitsForDelegateToShowAd() const override { return true; }
    std::string networkName() const override { return "quattro"; }
    float adWidth() const override { return 300; }
    float adHeight() const override { return 50; }

    // --- The library's callbacks --------------------------------------------
    void adViewDidDisplayAd(platform::adnetworks::QuattroBanner& banner,
                            const platform::adnetworks::NetworkAd& ad) override;
    void adViewDidFailWithError(platform::adnetworks::QuattroBanner& banner, const std::string& error) override;
    void adViewWantsToShowLandingPage(platform::adnetworks::QuattroBanner& banner,
                                      const std::shared_ptr<platform::adnetworks::LandingPage>& page) override;
    void adViewDidFinishWithLandingPage(platform::adnetworks::QuattroBanner& banner,
                                        const std::shared_ptr<platform::adnetworks::LandingPage>& page) override;

    // --- Parameters ---------------------------------------------------------
    std::string pubID() const;
    std::string siteID() const;
    std::string section() const;
    // The font of "fontName" at the whole size "fontSize" when both are
    // given, else Helvetica at 10.
    platform::graphics::Font font() const;
    bool openInSafari() const;
    std::int32_t webToolbarStyle() const;
    bool useTestAd() const;
    // "cLocation", the member the AdMob adapter reads for the same switch.
    bool useLocation() const;

    const std::shared_ptr<platform::ui::View>& fullScreenView() const { return _fullScreenView; }
    const std::shared_ptr<platform::ui::NavigationController>& navigationController() const {
        return _navigationController;
    }

private:
    std::shared_ptr<platform::ui::View> _fullScreenView;
    std::shared_ptr<platform::ui::NavigationController> _navigationController;
};
