#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/adnetworks/NetworkAd.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Label;
}

namespace platform::adnetworks {

class LandingWindow;

// The banner that each network's stand-in shows: the ad's text, centred on
// a plain background. A touch that ends on a banner with a linked ad is
// handed to the network (tapped), unless the banner's own landing page is
// open. Main thread only.
class NetworkBannerView : public ui::View {
public:
    explicit NetworkBannerView(const ui::Rect& frame = {});
    ~NetworkBannerView() override;
    std::string className() const override { return "NetworkBannerView"; }
    void didInit() override;

    // The ad on show, none before the first.
    const std::optional<NetworkAd>& ad() const { return _ad; }
    const std::shared_ptr<ui::Label>& label() const { return _label; }
    // The landing page that the banner shows in its own window, if open.
    const std::shared_ptr<LandingWindow>& landingWindow() const { return _landing; }

    void touchesBeganWithEvent(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEndedWithEvent(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelledWithEvent(const ui::TouchSet& touches, const ui::Event& event) override;
    void layoutSubviews() override;

protected:
    // Shows the ad in these colours.
    void showAd(const NetworkAd& ad, const ui::Color& background, const ui::Color& text);
    // A touch on an ad with a link.
    virtual void tapped(const std::string& link) = 0;
    // Opens the link's landing page in a window of its own; `dismissed` runs
    // when Done has closed it.
    void presentLandingPage(const std::string& link, std::function<void()> dismissed);

private:
    std::optional<NetworkAd> _ad;
    std::shared_ptr<ui::Label> _label;
    std::shared_ptr<LandingWindow> _landing;
    bool _touchDown = false;
};

}  // namespace platform::adnetworks
