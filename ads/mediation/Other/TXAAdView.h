#pragma once
#include <cstdint>
#include <memory>

#include "platform/ui/View.h"

// Where the ad container's anchor point lies on the container: a bit set.
// Without a vertical bit the point lies on its horizontal centre line,
// without a horizontal bit on its vertical one; a contradictory pair (bottom
// and top, or left and right) centres it both ways.
enum TXAAnchor : std::int32_t {
    TXAAnchorBottom = 1,
    TXAAnchorTop = 2,
    TXAAnchorLeft = 4,
    TXAAnchorRight = 8,
};

class TXAAdViewDelegate {
public:
    virtual ~TXAAdViewDelegate() = default;
    // A tap inside the container; `view` is its subview that the tap began
    // and ended on.
    virtual void adViewWasClicked(const std::shared_ptr<platform::ui::View>& /*view*/) {}
};

// The ad container that the host puts into its banner area: every network's
// ad view is a subview of it. Only its manager moves it (setFrameInternal);
// frame changes from outside are ignored. A tap on one of its ad views (a
// touch that ends on the view it began on, within the tap slop) is reported
// to its delegate once; a drag is not.
class TXAAdView : public platform::ui::View {
public:
    using Rect = platform::graphics::Rect;
    using Point = platform::graphics::Point;

    static std::shared_ptr<TXAAdView> initWithFrame(const Rect& frame);
    explicit TXAAdView(const Rect& frame);
    std::string className() const override { return "TXAAdView"; }

    bool watchTouch(const platform::ui::TouchRef& touch) override;
    void setFrame(const Rect& frame) override;
    void setFrameInternal(const Rect& frame);

    std::shared_ptr<TXAAdViewDelegate> delegate() const { return _delegate.lock(); }
    void setDelegate(std::weak_ptr<TXAAdViewDelegate> delegate) { _delegate = std::move(delegate); }

private:
    // The container's subview holding the view, if any.
    std::shared_ptr<platform::ui::View> adViewHolding(const std::shared_ptr<platform::ui::View>& view) const;

    std::weak_ptr<TXAAdViewDelegate> _delegate;
};
