/*
 * Shows an ad's text in a centred label and turns a finished touch into a call of the subclass's
 * tapped. showAd keeps the ad, whose link is read again when a touch ends. The subclass may answer
 * with presentLandingPage, which holds the window in _landing until Done closes it; while it is
 * open, further touches are ignored.
 */
#include "platform/adnetworks/NetworkBannerView.h"

#include "platform/adnetworks/LandingPage.h"
#include "platform/ui/Label.h"

namespace platform::adnetworks {

namespace {
constexpr float kTextInset = 8;
}

NetworkBannerView::NetworkBannerView(const ui::Rect& frame) : View(frame) {
    _label = std::make_shared<ui::Label>();
    _label->setBackgroundColor(std::nullopt);
    _label->setFont(graphics::Font::boldSystemFont(13));
    _label->setTextAlignment(graphics::TextAlignment::Center);
    _label->setNumberOfLines(2);
    _label->setLineBreakMode(graphics::LineBreakMode::TailTruncation);
}

void NetworkBannerView::didInit() {
    View::didInit();
    addSubview(_label);
}

NetworkBannerView::~NetworkBannerView() = default;

void NetworkBannerView::layoutSubviews() {
    auto b = bounds();
    // The maximum keeps a narrow banner valid: a width of 10 would otherwise give -6.
    _label->setFrame({kTextInset, 0, std::max(0.0f, b.width() - 2 * kTextInset), b.height()});
}

void NetworkBannerView::showAd(const NetworkAd& ad, const ui::Color& background, const ui::Color& text) {
    _ad = ad;
    setBackgroundColor(background);
    _label->setTextColor(text);
    _label->setText(ad.text);
    setNeedsLayout();
    setNeedsDisplay();
}

void NetworkBannerView::touchesBeganWithEvent(const ui::TouchSet&, const ui::Event&) { _touchDown = true; }

void NetworkBannerView::touchesCancelledWithEvent(const ui::TouchSet&, const ui::Event&) { _touchDown = false; }

void NetworkBannerView::touchesEndedWithEvent(const ui::TouchSet& touches, const ui::Event&) {
    // Cleared whatever follows, so each end needs a beginning of its own on this banner. An end
    // outside the bounds is no tap.
    bool wasDown = std::exchange(_touchDown, false);
    if (!wasDown || touches.empty() || !bounds().contains(touches.front()->locationInView(this))) return;
    if (_landing && _landing->isOpen()) return;
    if (_ad && _ad->link) tapped(*_ad->link);
}

void NetworkBannerView::presentLandingPage(const std::string& link, std::function<void()> dismissed) {
    // The banner owns the window and the window owns this callback, so a strong pointer would keep
    // all of them alive.
    std::weak_ptr<View> weak = weak_from_this();
    _landing = LandingWindow::present(link, [weak, dismissed = std::move(dismissed)] {
        // Let go before dismissed runs, so the callback already finds no landing window.
        if (auto self = std::static_pointer_cast<NetworkBannerView>(weak.lock())) self->_landing.reset();
        if (dismissed) dismissed();
    });
}

}  // namespace platform::adnetworks
