/*
 * Runs one container in which the firm's own banner and the outside networks' ads take turns, and
 * relays what happens to the host. Setup creates the banner's adapter; a refresh goes to that
 * adapter, and when the banner calls showCustomAd, the named network's adapter is made or
 * refreshed. The result comes back through the adNetworkController methods, which fade the view in
 * or fail the banner's custom candidate. Adapters are looked up by key in the shared registry,
 * whose last-request mark decides whose success still counts. _awaitedNetwork ties an outside
 * answer to the candidate waiting for it.
 */
#include "ads/mediation/Controllers/TXAAdManager.h"

#include "ads/mediation/Controllers/TXAAdNetworkController.h"
#include "ads/mediation/Networks/TXA_AdmobController.h"
#include "ads/mediation/Networks/TXA_MobclixController.h"
#include "ads/mediation/Networks/TXA_QuattroController.h"
#include "ads/mediation/Networks/ZentrelController.h"
#include "ads/mediation/Other/TXAAdNetworkManager.h"
#include "ads/mediation/Other/TXACustomAdInstruction.h"
#include "ads/mediation/Other/TXAWatchDogManager.h"
#include "ads/serving/ZentrelView.h"
#include "platform/adnetworks/MobclixBanner.h"
#include "platform/adnetworks/QuattroBanner.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/system/DeviceInfo.h"

using platform::base::log;
using platform::base::logf;
using platform::ui::View;

namespace {

// Adapters register under their networkName, so this must equal the name ZentrelController answers
// with, or the lookups below find no banner.
constexpr const char* kZentrel = "zentrel";
constexpr double kCrossFadeDuration = 0.35;
// With the default point (0, 0) this puts the container into its superview's top left corner.
constexpr std::int32_t kDefaultAnchor = TXAAnchorTop | TXAAnchorLeft;

std::shared_ptr<TXAAdNetworkManager> registry() { return TXAAdNetworkManager::sharedTXAManager(); }

// The adapter of an outside network by its key; none for any other key.
std::shared_ptr<TXAAdNetworkController> makeOutsideAdapter(const std::string& key,
                                                           const std::weak_ptr<AdNetworkControllerDelegate>& manager) {
    if (key == "admob") return TXAAdNetworkController::create<TXA_AdmobController>(manager);
    if (key == "mobclix") return TXAAdNetworkController::create<TXA_MobclixController>(manager);
    if (key == "quattro") return TXAAdNetworkController::create<TXA_QuattroController>(manager);
    return nullptr;
}

// Has to list the same keys as makeOutsideAdapter: loadNetworkWithParams uses the new adapter
// without a null test once a key has passed here.
bool isOutsideNetwork(const std::string& key) { return key == "admob" || key == "mobclix" || key == "quattro"; }

// Compares exactly, so the smallest difference counts as a new size.
bool sameSize(platform::graphics::Size a, platform::graphics::Size b) {
    return a.width == b.width && a.height == b.height;
}

}  // namespace

TXAAdManager::TXAAdManager() = default;
TXAAdManager::~TXAAdManager() = default;

// The constructor is private, which rules out make_shared. Setup stays out of the constructor
// because setView and setupZentrel call shared_from_this, which throws until a shared_ptr owns the
// object.
std::shared_ptr<TXAAdManager> TXAAdManager::alloc() { return std::shared_ptr<TXAAdManager>(new TXAAdManager()); }

std::shared_ptr<TXAAdManager> TXAAdManager::initWithDelegate(const std::shared_ptr<TXAAdManagerDelegate>& delegate) {
    VORL_MAIN_THREAD_ONLY();
    if (!delegate) throw platform::base::Exception::internalInconsistency("Error, Delegate must not be 'nil'.");
    auto manager = alloc();
    // The delegate and the container must both be in place before sharedInit: the banner's first
    // request asks the delegate for its identifiers, and setupZentrel adds the banner to _view.
    manager->_delegate = delegate;
    manager->setView(TXAAdView::initWithFrame({0, 0, 0, 0}));
    manager->sharedInit();
    return manager;
}

void TXAAdManager::awakeFromNib() {
    if (!delegate()) throw platform::base::Exception::internalInconsistency("Error, Delegate must not be 'nil'.");
    // A container that is already connected goes through setView again, so that its taps are sure
    // to reach this manager; without one, an empty container is made.
    setView(_view ? _view : TXAAdView::initWithFrame({0, 0, 0, 0}));
    sharedInit();
}

void TXAAdManager::setView(std::shared_ptr<TXAAdView> view) {
    _view = std::move(view);
    if (_view) _view->setDelegate(std::static_pointer_cast<TXAAdViewDelegate>(shared_from_this()));
}

void TXAAdManager::sharedInit() {
    // Must come before setupZentrel, or it would wipe a size the banner reports during setup.
    // Starting from zero also makes the first real size count as a change, which places the
    // container and tells the host.
    _currentViewSize = {0, 0};
    setupZentrel();
    platform::system::DeviceInfo::beginGeneratingOrientationNotifications();
}

void TXAAdManager::setupZentrel() {
    auto adapter = TXAAdNetworkController::create<ZentrelController>(
        std::static_pointer_cast<AdNetworkControllerDelegate>(shared_from_this()));
    // The banner has no instruction text, so its portrait size falls back on the adapter's
    // defaults.
    adapter->parseParams(std::nullopt);
    adapter->setupNetwork();
    if (adapter->adView()) _view->addSubview(adapter->adView());
}

std::shared_ptr<ZentrelView> TXAAdManager::zentrelBanner() const {
    auto adapter = registry()->objectForKey(kZentrel);
    // Null when no adapter is registered or its view is of another type, so callers test the
    // result.
    return adapter ? std::dynamic_pointer_cast<ZentrelView>(adapter->adView()) : nullptr;
}

// --- The host's operations ---------------------------------------------------------

void TXAAdManager::requestRefreshAd() {
    VORL_MAIN_THREAD_ONLY();
    auto adapter = registry()->objectForKey(kZentrel);
    // Sent before the throttling test, so the host hears of an attempt even when the refresh is
    // then refused.
    notifyDelegateOfLoadAttempt(kZentrel);
    // Only a refresh that asks the server again makes the answer of a network
    // still loading a stray; a throttled one leaves that network expected.
    auto banner = zentrelBanner();
    if (!banner || banner->refreshWouldRequest()) registry()->setLastRequest(std::string(kZentrel));
    if (adapter) adapter->requestRefreshAd();
}

void TXAAdManager::enableWatchdogWithTimeout(double seconds) {
    auto watchdog = TXAWatchDogManager::current();
    // The timeout is stored before the watchdog is switched on. Adapters read both in
    // resetWatchdogTimer, so a timer that is already scheduled keeps its old time.
    watchdog->setTimeout(seconds);
    watchdog->setTimeoutEnabled(true);
}

void TXAAdManager::disableWatchdog() { TXAWatchDogManager::current()->setTimeoutEnabled(false); }

// Only the place is worked out again; the size stays, so the host gets no size notice.
void TXAAdManager::updateView() { _view->setFrameInternal(getViewRectAndAnchorPoint(getAnchor(), getAnchorPoint())); }

void TXAAdManager::orientationDidChange() {
    if (respondsToInterfaceOrientation()) updateView();
    logf("Interface Orientation %i", currentOrientation());
}

// --- The firm's own ads --------------------------------------------------------------

void TXAAdManager::adSizeChanged(Size size) {
    logf("Zentrel view size changed to (%f, %f)", size.width, size.height);
    // Kept apart from _currentViewSize so that didReceiveAd can go back to it. If the banner is
    // 320 by 48 and an outside ad has made the container 300 by 50, the banner's next ad restores
    // 320 by 48.
    _currentZentrelViewSize = size;
    for (const auto& sub : _view->subviews())
        if (std::dynamic_pointer_cast<ZentrelView>(sub)) sub->setFrame({0, 0, size.width, size.height});
    handleNewAdViewSize(size);
}

void TXAAdManager::didReceiveAd(const std::shared_ptr<ZentrelView>& view) {
    // The banner has moved on to an ad of its own.
    _awaitedNetwork.reset();
    // The banner's successes are reported to the host here; adNetworkControllerDidReceiveAd leaves
    // them out, so that none is told twice.
    notifyDelegateOfSuccessfulAttempt(kZentrel);
    hideAllAndShow(view);
    handleNewAdViewSize(_currentZentrelViewSize);
}

// The container is not touched, so whatever was on show stays there.
void TXAAdManager::didFailToReceiveAd(const std::shared_ptr<ZentrelView>&) { notifyDelegateOfFailedAttempt(kZentrel); }

void TXAAdManager::requestWasThrottled() { notifyDelegateOfThrottling(nullptr); }

void TXAAdManager::willDisplayFullScreenView() {
    // Goes through the adapter rather than straight to the host, so its report passes the
    // adapter's checks and returns through adNetworkControllerPresentFullScreen.
    if (auto adapter = registry()->objectForKey(kZentrel)) adapter->controllerPresentFullScreen();
}

void TXAAdManager::didDismissFullScreenView() {
    if (auto adapter = registry()->objectForKey(kZentrel)) adapter->controllerDismissFullScreen();
}

std::optional<std::string> TXAAdManager::publisherId() {
    // The local pointer keeps the host alive during the call, which may come from the client's
    // queue thread. A host that has gone gives no identifier.
    auto d = delegate();
    return d ? d->publisherId() : std::nullopt;
}

std::optional<std::string> TXAAdManager::getZone() {
    auto d = delegate();
    return d ? d->getZone() : std::nullopt;
}

// --- Custom ads ---------------------------------------------------------------------------

void TXAAdManager::showCustomAd(const std::optional<std::string>& text) {
    VORL_MAIN_THREAD_ONLY();
    auto instruction = TXACustomAdInstruction::parse(text);
    const std::string& key = instruction.networkKey;
    logf("\n\n\n SHOW CUSTOM AD: %@ \n\n\n", key);
    notifyDelegateOfLoadAttempt(key);
    // Forgets the network awaited before, so an unknown key or a failed load cannot leave the
    // banner tied to an old answer.
    _awaitedNetwork.reset();
    try {
        loadNetworkWithParams(key, instruction.parameterText);
    } catch (const std::exception& e) {
        // The instruction comes from a server: whatever it holds, the
        // program goes on and the firm's banner moves to its next candidate.
        logf("Custom ad for %@ failed: %s", key, e.what());
        _awaitedNetwork.reset();
        if (auto banner = zentrelBanner()) banner->customAdFailed();
        notifyDelegateOfFailedAttempt(key);
    }
    // Marks the network as the one asked last, without which a new adapter's success would be
    // dropped as a stray.
    registry()->setLastRequest(key);
}

void TXAAdManager::loadNetworkWithParams(const std::string& key, const std::string& parameterText) {
    // An unknown key counts as a failed candidate, so the banner moves on instead of waiting for
    // an answer that cannot come.
    if (!isOutsideNetwork(key)) {
        logf("\n\nUnknown network %@\n\n", key);
        if (auto banner = zentrelBanner()) banner->customAdFailed();
        notifyDelegateOfFailedAttempt(key);
        return;
    }
    // Set first: a refresh of an adapter that holds an ad reports it at once.
    _awaitedNetwork = key;
    if (auto existing = registry()->objectForKey(key)) {
        // An adapter keeps the parameters of the instruction that made it.
        existing->requestRefreshAd();
        return;
    }
    auto adapter = makeOutsideAdapter(key, std::static_pointer_cast<AdNetworkControllerDelegate>(shared_from_this()));
    // Parsed before setup, so that sizes asked for from setupNetwork onwards come from the
    // instruction and not from the defaults.
    adapter->parseParams(parameterText);
    adapter->setupNetwork();
    if (auto v = adapter->adView()) {
        // The new view lies over the ad on show, so it stays transparent until hideAllAndShow
        // fades it in.
        v->setAlpha(0);
        _view->addSubview(v);
    }
}

// --- Outside networks' results -------------------------------------------------------------

void TXAAdManager::adNetworkControllerDidReceiveAd(TXAAdNetworkController& adapter, const ViewRef& view) {
    logf("\n\n\n DID RECEIVE AD! %@\n\n\n", view ? view->className() : std::string("(null)"));
    std::string key = adapter.networkName();
    // The network's ad was asked for on a screen the banner has left since
    // (the viewer was closed): it is neither put on show nor reported.
    if (key != kZentrel && _awaitedNetwork == key) {
        // Only the awaited network is tested for staleness; a success from any other goes straight
        // on to be shown.
        if (auto banner = zentrelBanner(); banner && banner->isWaitingCustomAdStale()) {
            _awaitedNetwork.reset();
            return;
        }
    }
    hideAllAndShow(view);
    if (key == kZentrel) return;
    // Cleared only on a match, so that one network's answer does not end the wait for another. It
    // is done before the calls below, which may start a new load that sets it again.
    if (_awaitedNetwork == key) _awaitedNetwork.reset();
    notifyDelegateOfSuccessfulAttempt(key);
    if (auto banner = zentrelBanner()) banner->confirmCustomAdShow();
}

void TXAAdManager::adNetworkControllerDidDropStrayAd(TXAAdNetworkController& adapter) {
    // The banner's custom candidate waits for this network's answer, which
    // came after the banner asked its server again: the candidate can no
    // longer be shown, so it fails and the banner goes on.
    std::string key = adapter.networkName();
    // A stray from a network that no candidate waits for changes nothing and is not reported to
    // the host.
    if (key == kZentrel || _awaitedNetwork != key) return;
    _awaitedNetwork.reset();
    notifyDelegateOfFailedAttempt(key);
    if (auto banner = zentrelBanner()) banner->customAdFailed();
}

void TXAAdManager::adNetworkControllerDidFailToReceiveAd(TXAAdNetworkController& adapter, const ViewRef&) {
    log("\n\n\n DID FAIL TO RECEIVE AD! \n\n\n");
    std::string key = adapter.networkName();
    // The banner's own failures reach the host through didFailToReceiveAd and must not fail a
    // custom candidate.
    if (key == kZentrel) return;
    if (_awaitedNetwork == key) _awaitedNetwork.reset();
    notifyDelegateOfFailedAttempt(key);
    if (auto banner = zentrelBanner()) banner->customAdFailed();
}

void TXAAdManager::adNetworkControllerPresentFullScreen(TXAAdNetworkController& adapter) {
    notifyDelegateOfPresentFullScreen(adapter.networkName());
}

void TXAAdManager::adNetworkControllerDismissFullScreen(TXAAdNetworkController& adapter) {
    notifyDelegateOfDismissFullScreen(adapter.networkName());
}

// On a success the adapter sends this before the ad itself, so the container has its new size when
// the fade starts.
void TXAAdManager::adNetworkControllerDidChangedViewSize(TXAAdNetworkController&, Size size) { handleNewAdViewSize(size); }

int TXAAdManager::currentOrientation() { return static_cast<int>(platform::system::DeviceInfo::orientation()); }

bool TXAAdManager::respondsToInterfaceOrientation() {
    auto d = delegate();
    // Answers yes both when the host has gone and when it leaves the question open.
    return d ? d->respondsToInterfaceOrientation().value_or(true) : true;
}

void TXAAdManager::adViewWasClicked(const ViewRef& view) {
    // Only the ad shown last counts, while it is on show: a network's view
    // that lies over it, transparent while it loads or after it failed, saw
    // no tap. The firm's banner handles its own taps.
    auto shown = _shownView.lock();
    // An expired _shownView locks to null; testing view for null first keeps two nulls from
    // matching.
    if (!view || view != shown || view->className() == "ZentrelView") return;
    if (view->isHidden() || view->alpha() < 0.01f || view->superview() != _view) return;
    if (auto banner = zentrelBanner()) banner->customAdClicked();
}

// --- The container ---------------------------------------------------------------------------

void TXAAdManager::hideAllAndShow(const ViewRef& view) {
    // Without a view the container keeps what it shows.
    if (!view) return;
    _shownView = view;
    // The changes up to commitAnimations run together as one cross-fade.
    View::beginAnimations();
    View::setAnimationDuration(kCrossFadeDuration);
    // Every registered adapter's view is faded out, the chosen one included, so setAlpha(1) has to
    // come after the loop. When admob delivers over the banner, the banner goes to 0 and admob's
    // view ends at 1.
    for (const auto& key : registry()->allKeys())
        if (auto adapter = registry()->objectForKey(key); adapter && adapter->adView()) adapter->adView()->setAlpha(0);
    _view->bringSubviewToFront(view.get());
    view->setAlpha(1);
    View::commitAnimations();
}

void TXAAdManager::handleNewAdViewSize(Size size) {
    if (sameSize(size, _currentViewSize)) return;
    log("\n\n\n DID CHANGED SIZE! \n\n\n");
    // The old size is saved first, and the new one stored before the frame is set, because
    // getViewRectAndAnchorPoint reads _currentViewSize. Going from 320 by 48 to 300 by 50 with
    // anchor 2 at (160, 0) moves the frame from x 0 to x 10, and the host then hears both sizes.
    _prevViewSize = _currentViewSize;
    _currentViewSize = size;
    _view->setFrameInternal(getViewRectAndAnchorPoint(getAnchor(), getAnchorPoint()));
    notifyDelegateOfChangedSizeAndOldSize(_currentViewSize, _prevViewSize);
}

TXAAdManager::Rect TXAAdManager::getViewRectAndAnchorPoint(std::int32_t anchor, Point point) const {
    return viewRectFor(anchor, point, _currentViewSize);
}

TXAAdManager::Rect TXAAdManager::viewRectFor(std::int32_t anchor, Point point, Size size) {
    // The bits are 1 for bottom, 2 for top, 4 for left and 8 for right.
    bool bottom = anchor & TXAAnchorBottom, top = anchor & TXAAnchorTop;
    bool left = anchor & TXAAnchorLeft, right = anchor & TXAAnchorRight;
    // A contradictory pair centres the container both ways.
    if ((bottom && top) || (left && right)) bottom = top = left = right = false;
    double w = size.width, h = size.height, ax = point.x, ay = point.y;
    // An axis with neither bit set is centred on the point. Anchor 9, bottom and right, at (320,
    // 53) with 300 by 50 gives x = 320 - 300 = 20 and y = 53 - 50 = 3; anchor 2 at (160, 0) gives
    // x = 160 - 150 = 10 and y = 0.
    double y = bottom ? ay - h : top ? ay : ay - h / 2;
    double x = left ? ax : right ? ax - w : ax - w / 2;
    return {static_cast<float>(x), static_cast<float>(y), size.width, size.height};
}

std::int32_t TXAAdManager::getAnchor() const {
    auto d = delegate();
    // The default covers both a host that has gone and one that names no anchor; getAnchorPoint
    // does the same for the point.
    return d ? d->anchor().value_or(kDefaultAnchor) : kDefaultAnchor;
}

TXAAdManager::Point TXAAdManager::getAnchorPoint() const {
    auto d = delegate();
    return d ? d->anchorPoint().value_or(Point{0, 0}) : Point{0, 0};
}

// --- Notices to the host ---------------------------------------------------------------------

void TXAAdManager::notifyDelegateOfLoadAttempt(const std::string& key) {
    // As in the notices below, the locked pointer keeps the host alive until the call returns, and
    // a host that has gone is skipped.
    if (auto d = delegate()) d->adManagerAttemptingToLoad(*this, key);
}
void TXAAdManager::notifyDelegateOfSuccessfulAttempt(const std::string& key) {
    if (auto d = delegate()) d->adManagerDidLoad(*this, key);
}
void TXAAdManager::notifyDelegateOfFailedAttempt(const std::string& key) {
    if (auto d = delegate()) d->adManagerFailedToLoad(*this, key);
}
void TXAAdManager::notifyDelegateOfPresentFullScreen(const std::string& key) {
    if (auto d = delegate()) d->adManagerAdNetworkControllerPresentFullScreen(*this, key);
}
void TXAAdManager::notifyDelegateOfDismissFullScreen(const std::string& key) {
    if (auto d = delegate()) d->adManagerAdNetworkControllerDismissFullScreen(*this, key);
}
void TXAAdManager::notifyDelegateOfChangedSizeAndOldSize(Size size, Size oldSize) {
    if (auto d = delegate()) d->adManagerViewDidChangeSizeFromOldSize(*this, size, oldSize);
}
void TXAAdManager::notifyDelegateOfThrottling(std::nullptr_t object) {
    if (auto d = delegate()) d->adManagerRequestThrottled(*this, object);
}
