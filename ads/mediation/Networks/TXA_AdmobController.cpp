/*
 * Runs one AdMob banner through loading, refresh and failure, with two flags carrying the outcome
 * of the library's callbacks to the next refresh. setupNetwork makes the banner with this adapter
 * as its delegate; the callbacks then update the flags and hand the result to the base's report
 * methods. A held ad makes waitsForDelegateToShowAd answer false, and a failure makes the next
 * refresh build a new banner. parseParams has to run before setupNetwork.
 */
#include "ads/mediation/Networks/TXA_AdmobController.h"

#include "ads/mediation/Other/TXAColorHelper.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/ui/View.h"

using platform::adnetworks::AdmobBanner;

void TXA_AdmobController::initWithDelegate(const std::weak_ptr<AdNetworkControllerDelegate>& delegate) {
    TXAAdNetworkController::initWithDelegate(delegate);
    _hasAds = false;
    _recoverFromFailure = false;
}

void TXA_AdmobController::setupNetwork() {
    // Checked before the library gets this adapter as its delegate, because the getters below
    // dereference the parameters without a test of their own.
    if (!adProperties()) throw platform::base::Exception::internalInconsistency("Error, params must not be nil.");
    Size size = sizeForOrientation();
    resetWatchdogTimer();
    auto self = std::static_pointer_cast<TXA_AdmobController>(shared_from_this());
    auto banner = AdmobBanner::requestWithDelegate(std::static_pointer_cast<AdmobBannerDelegate>(self));
    banner->setFrame({0, 0, size.width, size.height});
    setAdView(banner);
}

void TXA_AdmobController::requestRefreshAd() {
    resetWatchdogTimer();
    if (_recoverFromFailure) {
        platform::base::log("Recovering from failure, new admob instance.");
        setupNetwork();
        // The failed banner was taken out of its superview, so its replacement must be added to
        // the delegate's view here.
        if (auto d = delegate(); d && d->view() && adView()) d->view()->addSubview(adView());
        _hasAds = false;
        _recoverFromFailure = false;
    } else if (auto banner = std::dynamic_pointer_cast<AdmobBanner>(adView())) {
        banner->requestFreshAd();
    }
    // With an ad held, the base reports it at once although a fresh one was just requested; after
    // a recovery _hasAds is false, so the report waits for the callback.
    TXAAdNetworkController::requestRefreshAd();
}

void TXA_AdmobController::didReceiveAd(AdmobBanner&) {
    _hasAds = true;
    controllerDidReceiveAd(adView());
}

void TXA_AdmobController::didFailToReceiveAd(AdmobBanner&) {
    _hasAds = false;
    controllerDidFailToReceiveAd(adView());
    // The failed banner leaves the screen but stays the adapter's ad view until a recovering
    // refresh replaces it.
    if (adView()) adView()->removeFromSuperview();
    _recoverFromFailure = true;
}

void TXA_AdmobController::willPresentFullScreenModal(AdmobBanner&) { controllerPresentFullScreen(); }

void TXA_AdmobController::didDismissFullScreenModal(AdmobBanner&) { controllerDismissFullScreen(); }

std::string TXA_AdmobController::publisherId() { return adProperties()->text("pubID").value_or(kDummyPublisherId); }

std::optional<TXA_AdmobController::Color> TXA_AdmobController::colorParameter(const std::string& key,
                                                                             const Color& fallback) const {
    auto text = adProperties()->text(key);
    if (!text) return fallback;
    return TXAColorHelper::colorForHex(*text);
}

std::optional<TXA_AdmobController::Color> TXA_AdmobController::adBackgroundColor() {
    return colorParameter("backColor", Color::fromRGBA(0, 0, 0, 1));
}

std::optional<TXA_AdmobController::Color> TXA_AdmobController::primaryTextColor() {
    return colorParameter("pTextColor", Color::fromRGBA(1, 1, 1, 1));
}

std::optional<TXA_AdmobController::Color> TXA_AdmobController::secondaryTextColor() {
    return colorParameter("sTextColor", Color::fromRGBA(1, 1, 1, 1));
}

bool TXA_AdmobController::useGraySpinner() { return adProperties()->boolean("greySpinner").value_or(false); }

bool TXA_AdmobController::mayAskForLocation() { return adProperties()->boolean("cLocation").value_or(false); }

bool TXA_AdmobController::useTestAd() {
    // A given value wins over the "pubID" rule: "debugMode" false without a "pubID" gives false,
    // while neither of them gives true.
    if (auto debug = adProperties()->boolean("debugMode")) return *debug;
    return !adProperties()->text("pubID");
}
