#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ads/mediation/Controllers/AdNetworkControllerDelegate.h"
#include "ads/mediation/Other/TXAAdProperties.h"
#include "platform/graphics/Geometry.h"

namespace platform::base {
class Timer;
}

// The base of every network adapter: the network's ad view, the parameters
// of the instruction that created the adapter, the link to the ad manager,
// and the rules by which the network's answers reach the manager or are
// dropped: a success or a full-screen dismissal from a network that was not
// the last one asked is a stray response; with the watchdog on, an answer
// after the watchdog gave up on the network is a late one.
//
// Subclasses name their network, give their default size and drive their
// network's library. Main thread, except the few getters the ad-serving
// client asks on its queue (the delegate is set at creation and never again).
class TXAAdNetworkController : public std::enable_shared_from_this<TXAAdNetworkController> {
public:
    using Size = platform::graphics::Size;
    using ViewRef = std::shared_ptr<platform::ui::View>;

    // An adapter of class T after its creation, registered under its key.
    template <typename T>
    static std::shared_ptr<T> create(const std::weak_ptr<AdNetworkControllerDelegate>& delegate) {
        auto adapter = std::make_shared<T>();
        adapter->initWithDelegate(delegate);
        return adapter;
    }
    TXAAdNetworkController();
    virtual ~TXAAdNetworkController();
    TXAAdNetworkController(const TXAAdNetworkController&) = delete;
    TXAAdNetworkController& operator=(const TXAAdNetworkController&) = delete;

    // Stores the delegate (a nil one is a programming error) and registers
    // the adapter under its network key before a subclass's own creation.
    virtual void initWithDelegate(const std::weak_ptr<AdNetworkControllerDelegate>& delegate);

    // Reads the instruction's parameter text (nil for none) once, filling in
    // the portrait size from "adWidth" / "adHeight" or the default size.
    void parseParams(const std::optional<std::string>& text);
    // Makes the network's ad view and asks for the first ad.
    virtual void setupNetwork() {}
    // Sets the registry's last request to this network; with an ad at hand
    // (waitsForDelegateToShowAd NO) reports it at once.
    virtual void requestRefreshAd();
    virtual bool waitsForDelegateToShowAd() const { return true; }
    // The network key; empty for an adapter of no network.
    virtual std::string networkName() const { return {}; }
    virtual float adWidth() const { return 0; }
    virtual float adHeight() const { return 0; }

    platform::graphics::Rect adSize() const { return {}; }
    Size sizeForPortrait() const;
    Size sizeForLandscape() const;
    Size sizeForOrientation() const;
    bool respondsToInterfaceOrientation() const;
    int currentOrientation() const;

    // --- Reports of the network's answers -----------------------------------
    void controllerDidReceiveAd(const ViewRef& view);
    void controllerDidFailToReceiveAd(const ViewRef& view);
    void controllerPresentFullScreen();
    void controllerDismissFullScreen();
    void didChangedSize(Size size);

    // --- Watchdog -----------------------------------------------------------
    // A request went out: listening again, and with the watchdog on a new
    // one-shot timer in place of the pending one.
    void resetWatchdogTimer();
    void timerFired();

    const ViewRef& adView() const { return _adView; }
    void setAdView(ViewRef view) { _adView = std::move(view); }
    // None until parseParams.
    const std::optional<TXAAdProperties>& adProperties() const { return _adProperties; }
    std::shared_ptr<AdNetworkControllerDelegate> delegate() const { return _delegate.lock(); }
    bool isListeningForResponse() const;

private:
    // The stray rule; logs when it drops.
    bool isStray() const;
    bool isLate() const;

    ViewRef _adView;
    std::optional<TXAAdProperties> _adProperties;
    std::weak_ptr<AdNetworkControllerDelegate> _delegate;
    mutable std::recursive_mutex synchronizer;
    bool listeningForResponse = false;
    std::shared_ptr<platform::base::Timer> watchdogTimer;
};
