#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/adnetworks/NetworkBannerView.h"
#include "platform/graphics/Color.h"

namespace platform::ui {
class ActivityIndicatorView;
}

namespace platform::adnetworks {

class AdmobBanner;

// What the AdMob stand-in asks its delegate and tells it, on the main thread.
class AdmobBannerDelegate {
public:
    virtual ~AdmobBannerDelegate() = default;

    virtual std::string publisherId() = 0;
    // None: the library's own colours.
    virtual std::optional<graphics::Color> adBackgroundColor() = 0;
    virtual std::optional<graphics::Color> primaryTextColor() = 0;
    virtual std::optional<graphics::Color> secondaryTextColor() = 0;
    virtual bool useGraySpinner() = 0;
    virtual bool mayAskForLocation() = 0;
    virtual bool useTestAd() = 0;

    virtual void didReceiveAd(AdmobBanner& /*banner*/) {}
    virtual void didFailToReceiveAd(AdmobBanner& /*banner*/) {}
    virtual void willPresentFullScreenModal(AdmobBanner& /*banner*/) {}
    virtual void didDismissFullScreenModal(AdmobBanner& /*banner*/) {}
};

// The AdMob network's client library as this system needs it. A banner asks
// the server of the setting kServerSetting for an ad as soon as it exists
// and again at every requestFreshAd, with the query items "publisherId",
// "testMode" and "useLocation" (1 or 0) from its delegate's answers. An ad
// shows its text in the delegate's primary colour on its background colour,
// the host of its link below in the secondary colour; a spinner turns while
// a request is out. A touch opens the link's landing page over the
// application. The delegate is not kept alive.
class AdmobBanner : public NetworkBannerView {
public:
    static constexpr const char* kServerSetting = "adnetworks.admob.server";

    static std::shared_ptr<AdmobBanner> requestWithDelegate(std::weak_ptr<AdmobBannerDelegate> delegate);
    std::string className() const override { return "AdmobBanner"; }
    void didInit() override;

    void requestFreshAd();
    const std::shared_ptr<ui::ActivityIndicatorView>& spinner() const { return _spinner; }
    const std::shared_ptr<ui::Label>& linkLabel() const { return _linkLabel; }
    void layoutSubviews() override;

    AdmobBanner();

protected:
    void tapped(const std::string& link) override;

private:
    void received(std::optional<NetworkAd> ad, const std::string& error);
    void landingPageDismissed();
    std::weak_ptr<AdmobBannerDelegate> _delegate;
    std::shared_ptr<ui::ActivityIndicatorView> _spinner;
    std::shared_ptr<ui::Label> _linkLabel;
    int _requestsOut = 0;
};

}  // namespace platform::adnetworks
