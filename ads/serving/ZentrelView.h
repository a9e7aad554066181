#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/serving/ZentrelDelegate.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

class ZT_AdData;
class ZT_AdDataQueue;
class ZT_AdImageView;
class ZT_AdTextIconView;
class ZT_AdTextView;
class ZT_CloseButtonView;
class ZT_CustomAdTextViewBase;
class ZT_CustomAdViewBase;
class ZT_ZentrelDelegateWrapper;
class ZT_ZentrelViewController;

// The ad-serving client's banner: a host makes it with its delegate and
// places it; from then on it asks the ad server for ads and shows image,
// text and text-with-icon banners in itself, with a close button in its
// top-left corner. Its ad state lives in its banner controller, reached
// through the process-wide registry. Main thread only.
class ZentrelView : public platform::ui::View {
public:
    using Size = platform::graphics::Size;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    // A new banner, owned by the caller, that has already started its first
    // ad request (no interval or activity check). A nil delegate fails the
    // argument check "delegate" and makes no banner.
    static std::shared_ptr<ZentrelView> requestAdWithDelegate(const std::shared_ptr<ZentrelDelegate>& delegate);
    // An empty banner (zero frame) with its record and close button; it
    // requests nothing.
    static std::shared_ptr<ZentrelView> init();
    ~ZentrelView() override;
    std::string className() const override { return "ZentrelView"; }

    // For a banner loaded from an interface file (made with init): starts the
    // first request, which goes out once the banner has a delegate.
    void awakeFromNib();

    // The banner keeps its delegate alive. A nil delegate fails the argument
    // check "delegate"; the same one again changes nothing.
    const std::shared_ptr<ZentrelDelegate>& delegate() const { return _delegate; }
    void setDelegate(const std::shared_ptr<ZentrelDelegate>& delegate);

    // --- The host's and the mediation's entry points ---------------------
    // A new ad, unless the last request went out no more than the minimum
    // interval ago (then requestWasThrottled); nothing while inactive.
    void requestRefreshAd();
    // Whether requestRefreshAd would send a request now (neither throttled
    // nor inactive).
    bool refreshWouldRequest() const;
    // The mediated ad of the last custom-ad instruction is on screen / failed
    // (handled on a later turn) / was tapped.
    void confirmCustomAdShow();
    void customAdFailed();
    void customAdClicked();

    // --- Drawing side (the banner controller) ----------------------------
    // Prepare the banner ad view of that kind for the candidate (made once
    // and reused), with the picture that was fetched for it.
    std::shared_ptr<ZT_AdImageView> showImageView(const std::shared_ptr<ZT_AdData>& adData, ImagePtr image);
    std::shared_ptr<ZT_AdTextIconView> showTextIconView(const std::shared_ptr<ZT_AdData>& adData, ImagePtr icon);
    std::shared_ptr<ZT_AdTextView> showTextView(const std::shared_ptr<ZT_AdData>& adData);
    void showCustomAdViewAdData(const std::shared_ptr<ZT_CustomAdViewBase>& view,
                                const std::shared_ptr<ZT_AdData>& adData);
    void showCustomAdTextViewAdData(const std::shared_ptr<ZT_CustomAdTextViewBase>& view,
                                    const std::shared_ptr<ZT_AdData>& adData);
    // Fades to the banner ad view (a nil one fails the check "newView").
    void performTransition(const std::shared_ptr<platform::ui::View>& newView);
    void hideSubviews();
    // Keeps the close button above the banner ad views.
    void addSubview(std::shared_ptr<platform::ui::View> view) override;
    // Out of every window, the screen its ad was asked for is gone.
    void didMoveToWindow() override;
    void open();
    void close();
    void fade(float alpha);

    // --- State, kept by the banner controller ----------------------------
    Size currentAdSize() const;
    void setCurrentAdSzie(Size size);
    bool isClosed() const;
    void setIsClosed(bool closed);
    std::shared_ptr<ZT_CloseButtonView> closeButtonView() const;
    std::shared_ptr<platform::ui::View> currentView() const;
    std::shared_ptr<ZT_AdData> currentAdData() const;
    std::vector<std::string> failedNetworkNames() const;
    std::shared_ptr<ZT_AdDataQueue> adDataQueue() const;
    ZT_Date lastRequestTime() const;
    std::shared_ptr<ZT_AdTextIconView> adTextIconView() const;
    std::shared_ptr<ZT_AdImageView> adImageView() const;
    std::shared_ptr<ZT_AdTextView> adTextView() const;
    std::shared_ptr<ZT_ZentrelDelegateWrapper> zentrelDelegateWrapper() const;
    std::shared_ptr<ZT_ZentrelViewController> zentrelViewController() const;

private:
    ZentrelView();
    void performInitialization();
    std::shared_ptr<ZentrelView> self();
    // The banner ad view of one kind: the one the controller holds, else a
    // new one, handed to the controller and added.
    template <typename V>
    std::shared_ptr<V> viewOfKind(std::shared_ptr<V> held, ZT_ZentrelViewController& controller,
                                  void (ZT_ZentrelViewController::*keep)(std::shared_ptr<V>));

    std::shared_ptr<ZentrelDelegate> _delegate;
};
