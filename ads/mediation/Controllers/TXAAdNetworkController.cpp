/*
 * Gives network adapters their common behaviour: registering by name, working out ad sizes from
 * the instruction's parameters, and filtering the network's reports before the delegate hears
 * them. A success passes only if this network was the last one asked and, while the watchdog is
 * on, only if no outcome has been reported since listening began. resetWatchdogTimer opens that
 * period, and timerFired turns silence into a failure when the time runs out. The reports and the
 * timer share listeningForResponse and watchdogTimer under the synchronizer lock.
 */
#include "ads/mediation/Controllers/TXAAdNetworkController.h"

#include "ads/mediation/Other/TXAAdNetworkManager.h"
#include "ads/mediation/Other/TXAWatchDogManager.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/base/Timer.h"
#include "platform/ui/View.h"

using platform::base::logf;

TXAAdNetworkController::TXAAdNetworkController() = default;

TXAAdNetworkController::~TXAAdNetworkController() {
    if (watchdogTimer) watchdogTimer->invalidate();
}

void TXAAdNetworkController::initWithDelegate(const std::weak_ptr<AdNetworkControllerDelegate>& delegate) {
    // Must run on an adapter that a shared_ptr already owns, since shared_from_this below throws
    // otherwise.
    if (!delegate.lock())
        throw platform::base::Exception::internalInconsistency("TXAAdNetworkController delegate must not be 'nil'.");
    _delegate = delegate;
    listeningForResponse = true;
    // An adapter with an empty name is not registered, so it cannot be found by key.
    if (auto key = networkName(); !key.empty()) TXAAdNetworkManager::sharedTXAManager()->setObjectForKey(shared_from_this(), key);
}

void TXAAdNetworkController::parseParams(const std::optional<std::string>& text) {
    TXAAdProperties properties = text ? TXAAdProperties::fromJSONText(*text) : TXAAdProperties();
    // A portrait side that is missing or unusable comes from the general
    // size, else from the adapter's default.
    if (!properties.size("adWidthP"))
        properties.set("adWidthP", ZT_Value::real(properties.size("adWidth").value_or(adWidth())));
    if (!properties.size("adHeightP"))
        properties.set("adHeightP", ZT_Value::real(properties.size("adHeight").value_or(adHeight())));
    // Stored last, so text that makes the parser throw leaves the earlier properties in place.
    _adProperties = std::move(properties);
}

void TXAAdNetworkController::requestRefreshAd() {
    // Must come first: the report below would otherwise find another network asked last and be
    // dropped as a stray.
    TXAAdNetworkManager::sharedTXAManager()->setLastRequest(networkName());
    if (!waitsForDelegateToShowAd()) controllerDidReceiveAd(_adView);
}

// --- Sizes ------------------------------------------------------------------------

TXAAdNetworkController::Size TXAAdNetworkController::sizeForPortrait() const {
    if (!_adProperties) return {adWidth(), adHeight()};
    return {_adProperties->size("adWidthP").value_or(adWidth()), _adProperties->size("adHeightP").value_or(adHeight())};
}

TXAAdNetworkController::Size TXAAdNetworkController::sizeForLandscape() const {
    // sizeForOrientation asks the same question before it calls here, so it does not get this zero
    // size.
    if (!respondsToInterfaceOrientation()) return {0, 0};
    Size portrait = sizeForPortrait();
    if (!_adProperties) return portrait;
    // Each side falls back by itself: adWidthL 480 without adHeightL, over a portrait size of 320
    // by 48, gives 480 by 48.
    return {_adProperties->size("adWidthL").value_or(portrait.width),
            _adProperties->size("adHeightL").value_or(portrait.height)};
}

TXAAdNetworkController::Size TXAAdNetworkController::sizeForOrientation() const {
    int o = currentOrientation();
    // Only 3 and 4 are landscape; any other value, such as 0 for unknown, takes the portrait size.
    if ((o == 3 || o == 4) && respondsToInterfaceOrientation()) return sizeForLandscape();
    return sizeForPortrait();
}

bool TXAAdNetworkController::respondsToInterfaceOrientation() const {
    auto d = delegate();
    return d && d->respondsToInterfaceOrientation();
}

int TXAAdNetworkController::currentOrientation() const {
    auto d = delegate();
    return d ? d->currentOrientation() : 0;
}

// --- Reports -----------------------------------------------------------------------

bool TXAAdNetworkController::isStray() const {
    auto last = TXAAdNetworkManager::sharedTXAManager()->lastRequest();
    // If no network has been asked yet, the answer counts as a stray too.
    if (last && *last == networkName()) return false;
    logf("%@ is not expected ad network. Possibly stray request response... Ignored.", networkName());
    return true;
}

bool TXAAdNetworkController::isLate() const {
    // Reads the flag without locking, because the reports that call it already hold synchronizer.
    // With the watchdog off nothing is late, and an adapter may report again and again.
    return !listeningForResponse && TXAWatchDogManager::current()->timeoutEnabled();
}

bool TXAAdNetworkController::isListeningForResponse() const {
    std::lock_guard lock(synchronizer);
    return listeningForResponse;
}

void TXAAdNetworkController::controllerDidReceiveAd(const ViewRef& view) {
    // Held through the delegate's calls, so another thread's report cannot come between the checks
    // and the change of listeningForResponse.
    std::lock_guard lock(synchronizer);
    logf("\n\n%@ DID RECEIEVE AD!\n\n", networkName());
    if (isStray()) {
        if (auto d = delegate(); d && !isLate()) d->adNetworkControllerDidDropStrayAd(*this);
        return;
    }
    if (isLate()) return;
    // The size goes out before the ad, so the container is resized before the view is shown.
    if (view) {
        auto f = view->frame();
        didChangedSize({f.width(), f.height()});
    }
    if (auto d = delegate()) d->adNetworkControllerDidReceiveAd(*this, _adView);
    TXAAdNetworkManager::sharedTXAManager()->setLastSuccess(networkName());
    // The watchdog timer may still be pending; when it fires, this flag makes its failure late and
    // it is ignored.
    listeningForResponse = false;
}

void TXAAdNetworkController::controllerDidFailToReceiveAd(const ViewRef&) {
    std::lock_guard lock(synchronizer);
    logf("\n\n%@ DID FAIL TO RECEIEVE AD!\n\n", networkName());
    if (isLate()) return;
    if (auto d = delegate()) d->adNetworkControllerDidFailToReceiveAd(*this, _adView);
    listeningForResponse = false;
}

void TXAAdNetworkController::controllerPresentFullScreen() {
    std::lock_guard lock(synchronizer);
    logf("\n\n%@ DID GO FULL SCREEN!\n\n", networkName());
    if (isLate()) return;
    if (auto d = delegate()) d->adNetworkControllerPresentFullScreen(*this);
}

void TXAAdNetworkController::controllerDismissFullScreen() {
    std::lock_guard lock(synchronizer);
    logf("\n\n%@ DID DISMISS FULL SCREEN!\n\n", networkName());
    if (isStray() || isLate()) return;
    if (auto d = delegate()) d->adNetworkControllerDismissFullScreen(*this);
}

void TXAAdNetworkController::didChangedSize(Size size) {
    if (auto d = delegate()) d->adNetworkControllerDidChangedViewSize(*this, size);
}

// --- Watchdog ----------------------------------------------------------------------

void TXAAdNetworkController::resetWatchdogTimer() {
    std::lock_guard lock(synchronizer);
    // Set even when the watchdog is off, so switching it on later does not make the awaited answer
    // late.
    listeningForResponse = true;
    auto watchdog = TXAWatchDogManager::current();
    if (!watchdog->timeoutEnabled()) return;
    // Cancels the earlier countdown, so that it cannot fail the new request too soon.
    if (watchdogTimer) watchdogTimer->invalidate();
    // The timer keeps the adapter alive until it fires.
    auto self = shared_from_this();
    watchdogTimer = platform::base::Timer::schedule(watchdog->timeout(), false, [self] { self->timerFired(); });
}

void TXAAdNetworkController::timerFired() {
    {
        // The lock ends with this block, before controllerDidFailToReceiveAd takes it for itself.
        std::lock_guard lock(synchronizer);
        watchdogTimer.reset();
    }
    platform::base::log("\n\n\n\n\n\n\n\n FIRED \n\n\n\n\n\n\n");
    // Reaches the delegate only if the adapter still listens: with a timeout of 10 seconds, an ad
    // that came after 4 has ended the listening, and this report is dropped.
    controllerDidFailToReceiveAd(_adView);
}
