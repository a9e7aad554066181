#include "ads/mediation/Other/TXAAdView.h"

using platform::ui::View;

std::shared_ptr<TXAAdView> TXAAdView::initWithFrame(const TXAAdView::Rect& frame) { return std::make_shared<TXAAdView>(frame); }

TXAAdView::TXAAdView(const Rect& frame) : View(frame) {}

std::shared_ptr<View> TXAAdView::hitTestWithEvent(Point point, const platform::ui::Event* event) {
    auto found = View::hitTestWithEvent(point, event);
    if (!found) return nullptr;
    auto d = delegate();
    if (d && !subviews().empty()) {
        // The platform may hit-test one touch more than once: one click each.
        std::uint64_t sequence = event ? event->touchSequence : 0;
        if (sequence == 0 || sequence != _reportedTouchSequence) {
            _reportedTouchSequence = sequence;
            d->adViewWasClicked(subviews().back());
        }
    }
    return found;
}

void TXAAdView::setFrame(const Rect&) {}

void TXAAdView::setFrameInternal(const Rect& frame) { View::setFrame(frame); }
