/*
 * Turns finished taps on the container's direct subviews into delegate calls and shields its frame
 * from outside changes.
 */
#include "ads/mediation/Other/TXAAdView.h"

using platform::ui::View;

std::shared_ptr<TXAAdView> TXAAdView::initWithFrame(const TXAAdView::Rect& frame) { return std::make_shared<TXAAdView>(frame); }

TXAAdView::TXAAdView(const Rect& frame) : View(frame) {}

bool TXAAdView::watchTouch(const platform::ui::TouchRef& touch) {
    if (touch->phase() != platform::ui::TouchPhase::Ended || !touch->isWithinTapSlop()) return false;
    auto d = delegate();
    // The touched view may lie deep inside an ad; the delegate gets the container's direct
    // subview.
    auto started = adViewHolding(touch->view());
    if (!d || !started) return false;
    // Where the finger lifted: on the ad it went down on, or it is no click.
    auto at = touch->locationInView(started.get());
    if (!started->bounds().contains(at)) return false;
    d->adViewWasClicked(started);
    return false;
}

// Climbs the superviews; the container itself or a view outside it gives null.
std::shared_ptr<View> TXAAdView::adViewHolding(const std::shared_ptr<View>& view) const {
    for (auto v = view; v; v = v->superview())
        if (v->superview().get() == this) return v;
    return nullptr;
}

void TXAAdView::setFrame(const Rect&) {}

// The qualified call bypasses the empty override above.
void TXAAdView::setFrameInternal(const Rect& frame) { View::setFrame(frame); }
