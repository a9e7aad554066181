#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ads/mediation/Controllers/AdNetworkControllerDelegate.h"
#include "ads/mediation/Controllers/TXAAdManagerDelegate.h"
#include "ads/mediation/Other/TXAAdView.h"
#include "ads/serving/ZentrelDelegate.h"

class ZentrelView;

// The one object a host screen talks to for ads. It owns the container view
// that the host puts into its banner area, keeps the firm's own banner
// running in it (ZentrelController) and, whenever the firm's ad server
// answers with a custom-ad instruction, creates or refreshes the adapter of
// the outside network it names. It cross-fades the container to whichever
// network delivered an ad, places the container by the host's anchor, and
// reports each mediated ad's show, failure or click back to the firm's
// banner. The host hears notices through TXAAdManagerDelegate.
//
// Main thread, except publisherId, getZone and pubTargeting, which the
// ad-serving client asks while it builds a request on its queue. The
// delegate is not kept alive and is set before the first request.
class TXAAdManager : public std::enable_shared_from_this<TXAAdManager>,
                     public ZentrelDelegate,
                     public AdNetworkControllerDelegate,
                     public TXAAdViewDelegate {
public:
    using Size = platform::graphics::Size;
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using ViewRef = std::shared_ptr<platform::ui::View>;

    // The targeting text of every request to the firm's ad server.
    static constexpr const char* kTargeting = "genre=rock,band=stone_harbour";

    // The manager with its container and the firm's banner, whose first ad
    // request has gone out when this returns. A nil delegate is a
    // programming error.
    static std::shared_ptr<TXAAdManager> initWithDelegate(const std::shared_ptr<TXAAdManagerDelegate>& delegate);
    // A manager to be connected (setDelegate, setView) and then set up by
    // awakeFromNib, as one loaded from an interface file.
    static std::shared_ptr<TXAAdManager> alloc();
    void awakeFromNib();
    ~TXAAdManager() override;

    std::shared_ptr<TXAAdManagerDelegate> delegate() const { return _delegate.lock(); }
    void setDelegate(std::weak_ptr<TXAAdManagerDelegate> delegate) { _delegate = std::move(delegate); }
    // The container (a TXAAdView), the same object for the manager's life.
    ViewRef view() override { return _view; }
    const std::shared_ptr<TXAAdView>& adView() const { return _view; }
    void setView(std::shared_ptr<TXAAdView> view);

    // --- The host's operations ------------------------------------------------
    void requestRefreshAd();
    void enableWatchdogWithTimeout(double seconds);
    void disableWatchdog();
    // Places the container again from the present anchor, point and size.
    void updateView();
    void orientationDidChange();

    // --- From the firm's banner, through ZentrelController --------------------
    void didReceiveAd(const std::shared_ptr<ZentrelView>& view) override;
    void didFailToReceiveAd(const std::shared_ptr<ZentrelView>& view) override;
    void requestWasThrottled() override;
    void willDisplayFullScreenView() override;
    void didDismissFullScreenView() override;
    void adSizeChanged(Size size) override;
    void showCustomAd(const std::optional<std::string>& instruction) override;
    std::optional<std::string> publisherId() override;
    std::optional<std::string> getZone() override;
    std::optional<std::string> pubTargeting() override { return std::string(kTargeting); }

    // --- From the adapters ------------------------------------------------------
    void adNetworkControllerDidReceiveAd(TXAAdNetworkController& adapter, const ViewRef& view) override;
    void adNetworkControllerDidFailToReceiveAd(TXAAdNetworkController& adapter, const ViewRef& view) override;
    void adNetworkControllerDidDropStrayAd(TXAAdNetworkController& adapter) override;
    void adNetworkControllerPresentFullScreen(TXAAdNetworkController& adapter) override;
    void adNetworkControllerDismissFullScreen(TXAAdNetworkController& adapter) override;
    void adNetworkControllerDidChangedViewSize(TXAAdNetworkController& adapter, Size size) override;
    int currentOrientation() override;
    bool respondsToInterfaceOrientation() override;

    // --- From the container -------------------------------------------------------
    void adViewWasClicked(const ViewRef& view) override;

    // --- Placement ----------------------------------------------------------------
    // The container's rectangle for the anchor, the point and the present size.
    Rect getViewRectAndAnchorPoint(std::int32_t anchor, Point point) const;
    // The same for any size: the anchor's point lies on that part of the rectangle.
    static Rect viewRectFor(std::int32_t anchor, Point point, Size size);
    std::int32_t getAnchor() const;
    Point getAnchorPoint() const;
    Size prevViewSize() const { return _prevViewSize; }
    Size currentViewSize() const { return _currentViewSize; }
    Size currentZentrelViewSize() const { return _currentZentrelViewSize; }

private:
    TXAAdManager();
    void sharedInit();
    void setupZentrel();
    void loadNetworkWithParams(const std::string& key, const std::string& parameterText);
    void hideAllAndShow(const ViewRef& view);
    void handleNewAdViewSize(Size size);
    std::shared_ptr<ZentrelView> zentrelBanner() const;

    void notifyDelegateOfLoadAttempt(const std::string& key);
    void notifyDelegateOfSuccessfulAttempt(const std::string& key);
    void notifyDelegateOfFailedAttempt(const std::string& key);
    void notifyDelegateOfPresentFullScreen(const std::string& key);
    void notifyDelegateOfDismissFullScreen(const std::string& key);
    void notifyDelegateOfChangedSizeAndOldSize(Size size, Size oldSize);
    void notifyDelegateOfThrottling(std::nullptr_t object);

    std::weak_ptr<TXAAdManagerDelegate> _delegate;
    std::shared_ptr<TXAAdView> _view;
    Size _prevViewSize{0, 0};
    Size _currentViewSize{0, 0};
    Size _currentZentrelViewSize{0, 0};
    // The outside network whose answer the banner's custom candidate waits
    // for, until that answer is reported or the banner moves on.
    std::optional<std::string> _awaitedNetwork;
    // The ad view the container was last cross-faded to.
    std::weak_ptr<platform::ui::View> _shownView;
};
