/*
 * Puts a banner's ads on screen and passes its host's calls on to the controller, which holds
 * nearly all the state and is looked up in the registry at each use. An ad is shown in two steps:
 * a show method fills the view kept for that kind of ad, then performTransition hides the other
 * subviews and reveals it. The lookup needs a shared pointer to the banner and makes a record when
 * there is none, so it cannot be used in the constructor or destructor. A request goes out only
 * with a delegate, so setDelegate has to come first.
 */
#include "ads/serving/ZentrelView.h"

#include "ads/serving/ZT_AdData.h"
#include "ads/serving/ZT_AdImageView.h"
#include "ads/serving/ZT_AdTextIconView.h"
#include "ads/serving/ZT_AdTextView.h"
#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_CloseButtonView.h"
#include "ads/serving/ZT_TransitionDescriptor.h"
#include "ads/serving/ZT_ZentrelDelegateWrapper.h"
#include "ads/serving/ZT_ZentrelManager.h"
#include "ads/serving/ZT_ZentrelViewController.h"
#include "ads/serving/ZT_ZentrelViewProperties.h"
#include "ads/serving/ZT_ZentrelViewPropertiesHolder.h"
#include "platform/base/BindWeak.h"
#include "platform/base/MainThread.h"
#include "platform/base/Random.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Layer.h"

using platform::ui::View;

namespace {
constexpr double kTransitionDuration = 0.75;
constexpr double kFadeDuration = 0.5;
}  // namespace

ZentrelView::ZentrelView() = default;

std::shared_ptr<ZentrelView> ZentrelView::init() {
    std::shared_ptr<ZentrelView> view(new ZentrelView());
    // Runs after the shared pointer exists, because self() calls shared_from_this, which would
    // throw inside the constructor.
    view->performInitialization();
    return view;
}

std::shared_ptr<ZentrelView> ZentrelView::requestAdWithDelegate(const std::shared_ptr<ZentrelDelegate>& delegate) {
    VORL_MAIN_THREAD_ONLY();
    ZT_AssertUtils::notNilArgumentWithValueAndName(delegate, "delegate");
    auto view = init();
    view->setDelegate(delegate);
    view->zentrelViewController()->requestServer();
    return view;
}

// Uses the raw address, since shared_from_this no longer works here. Without the removal, a later
// banner allocated at the same address would find this one's record.
ZentrelView::~ZentrelView() { ZT_ZentrelViewPropertiesHolder::current()->removePropertiesOfView(this); }

std::shared_ptr<ZentrelView> ZentrelView::self() { return std::static_pointer_cast<ZentrelView>(shared_from_this()); }

void ZentrelView::performInitialization() {
    auto controller = ZT_ZentrelManager::current()->zentrelViewPropertiesHolder()->createPropertiesForView(self())
                          ->zentrelViewController();
    auto closeButton = std::make_shared<ZT_CloseButtonView>(self());
    // The controller must know the button before addSubview runs, since addSubview asks it which
    // view to keep in front.
    controller->setCloseButtonView(closeButton);
    addSubview(closeButton);
    auto wrapper = controller->zentrelDelegateWrapper();
    // Without a wrapper the button starts hidden; hideSubviews works this out again at each
    // transition.
    closeButton->setHidden(!(wrapper && wrapper->getIsCloseButtonVisible()));
}

void ZentrelView::awakeFromNib() { zentrelViewController()->requestServer(); }

void ZentrelView::setDelegate(const std::shared_ptr<ZentrelDelegate>& delegate) {
    // Setting the same delegate again keeps the present wrapper. The null test sends a null
    // delegate on to the argument check; otherwise it would equal a delegate not yet set and
    // return unnoticed.
    if (delegate && delegate == _delegate) return;
    ZT_AssertUtils::notNilArgumentWithValueAndName(delegate, "delegate");
    _delegate = delegate;
    zentrelViewController()->setZentrelDelegateWrapper(std::make_shared<ZT_ZentrelDelegateWrapper>(delegate, self()));
}

std::shared_ptr<ZT_ZentrelViewController> ZentrelView::zentrelViewController() const {
    // On a const object shared_from_this gives a pointer to const, but the registry takes a
    // mutable banner, hence the cast.
    auto me = std::static_pointer_cast<ZentrelView>(const_cast<ZentrelView*>(this)->shared_from_this());
    return ZT_ZentrelManager::current()->zentrelViewPropertiesHolder()->getPropertiesForView(me)->zentrelViewController();
}

// --- Entry points -----------------------------------------------------------------------

void ZentrelView::requestRefreshAd() {
    VORL_MAIN_THREAD_ONLY();
    auto controller = zentrelViewController();
    // Only a refresh that comes too early is reported as throttled. When the interval has passed
    // but requestServerForNewAd declines, the delegate gets no notice from here.
    if (controller->checkLastRequestTime()) {
        controller->requestServerForNewAd();
    } else if (auto wrapper = controller->zentrelDelegateWrapper()) {
        wrapper->callRequestWasThrottled();
    }
}

// Tests the interval and mayRequest without sending anything or notifying the delegate.
bool ZentrelView::refreshWouldRequest() const {
    auto controller = zentrelViewController();
    return controller->checkLastRequestTime() && controller->mayRequest();
}

void ZentrelView::confirmCustomAdShow() { zentrelViewController()->confirmCustomAdShow(); }

void ZentrelView::customAdFailed() {
    // Posted instead of called, so the failure step runs after the caller has returned, even if
    // the delegate reports the failure from inside showCustomAd. The weak binding does not keep
    // the controller alive until then.
    platform::base::RunLoop::main().post(
        platform::base::bindWeak(zentrelViewController(), &ZT_ZentrelViewController::customAdFailed));
}

void ZentrelView::customAdClicked() { zentrelViewController()->customAdClicked(); }

// --- Drawing side -----------------------------------------------------------------------

template <typename V>
std::shared_ptr<V> ZentrelView::viewOfKind(std::shared_ptr<V> held, ZT_ZentrelViewController& controller,
                                           void (ZT_ZentrelViewController::*keep)(std::shared_ptr<V>)) {
    // One view per kind is reused for later ads: the first image ad creates the image view, and
    // the second gets the same one back through held. The keep setter stores a new view in the
    // controller, which is what makes the next call find it.
    if (held) return held;
    auto view = platform::ui::make<V>();
    (controller.*keep)(view);
    addSubview(view);
    return view;
}

std::shared_ptr<ZT_AdImageView> ZentrelView::showImageView(const std::shared_ptr<ZT_AdData>& adData, ImagePtr image) {
    // The fade starts from what is on screen now, before this ad goes in.
    layer().captureForTransition();
    auto controller = zentrelViewController();
    // The view may be the very one now showing the previous ad, so the capture above has to come
    // before it is refilled. It is not unhidden here; performTransition does that.
    auto view = viewOfKind(controller->adImageView(), *controller, &ZT_ZentrelViewController::setAdImageView);
    showCustomAdViewAdData(view, adData);
    view->setImage(std::move(image));
    return view;
}

std::shared_ptr<ZT_AdTextIconView> ZentrelView::showTextIconView(const std::shared_ptr<ZT_AdData>& adData,
                                                                 ImagePtr icon) {
    // The fade starts from what is on screen now, before this ad goes in.
    layer().captureForTransition();
    auto controller = zentrelViewController();
    auto view = viewOfKind(controller->adTextIconView(), *controller, &ZT_ZentrelViewController::setAdTextIconView);
    // Fills in the click data, colour and text; the icon is set separately because it is not taken
    // from adData.
    showCustomAdTextViewAdData(view, adData);
    view->setIcon(std::move(icon));
    return view;
}

std::shared_ptr<ZT_AdTextView> ZentrelView::showTextView(const std::shared_ptr<ZT_AdData>& adData) {
    // The fade starts from what is on screen now, before this ad goes in.
    layer().captureForTransition();
    auto controller = zentrelViewController();
    auto view = viewOfKind(controller->adTextView(), *controller, &ZT_ZentrelViewController::setAdTextView);
    showCustomAdTextViewAdData(view, adData);
    return view;
}

void ZentrelView::showCustomAdViewAdData(const std::shared_ptr<ZT_CustomAdViewBase>& view,
                                         const std::shared_ptr<ZT_AdData>& adData) {
    auto controller = zentrelViewController();
    Size size = controller->getCurrentAdSize();
    // Frame and click details are set for each ad, since a reused view still carries those of the
    // one before.
    view->setFrame({0, 0, size.width, size.height});
    view->setClickData(adData->clkData);
    view->setDestinationType(adData->destType());
    // Passed again each time because setDelegate makes a new wrapper, and a reused view may have
    // been given the earlier one.
    view->setZentrelDelegateWrapper(controller->zentrelDelegateWrapper());
}

void ZentrelView::showCustomAdTextViewAdData(const std::shared_ptr<ZT_CustomAdTextViewBase>& view,
                                             const std::shared_ptr<ZT_AdData>& adData) {
    showCustomAdViewAdData(view, adData);
    view->setNeedsDisplay();
    // With no wrapper the colour is left alone, so a reused view keeps the one it had.
    if (auto wrapper = zentrelViewController()->zentrelDelegateWrapper()) view->setTextColor(wrapper->getAdTextColor());
    view->setAdText(adData->adText);
}

void ZentrelView::performTransition(const std::shared_ptr<View>& newView) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(newView, "newView");
    auto controller = zentrelViewController();
    platform::ui::Transition transition;
    transition.duration = kTransitionDuration;
    transition.timingFunction = platform::ui::kTimingEaseInEaseOut;
    const auto& transitions = controller->transitions();
    // An empty list leaves the transition's default type and subtype and avoids drawing an index
    // from zero choices. With three entries, the index picked is 0, 1 or 2.
    if (!transitions.empty()) {
        const auto& picked = transitions[platform::base::Random::below(transitions.size())];
        transition.type = picked->type();
        transition.subtype = picked->subtype();
    }
    // Clears animations still running from an earlier ad, so that only the new transition applies.
    layer().removeAllAnimations();
    layer().addAnimation(transition);
    // Must come before newView is unhidden: newView is normally a subview too, and the reverse
    // order would hide it again.
    hideSubviews();
    newView->setHidden(false);
    // The controller keeps only a weak reference to this view.
    controller->setCurrentView(newView);
}

void ZentrelView::hideSubviews() {
    auto closeButton = closeButtonView();
    auto wrapper = zentrelDelegateWrapper();
    for (const auto& sub : subviews()) {
        // The close button is not hidden with the rest; its visibility follows the wrapper's
        // present answer, and it is hidden when there is no wrapper.
        if (sub == closeButton)
            sub->setHidden(!(wrapper && wrapper->getIsCloseButtonVisible()));
        else
            sub->setHidden(true);
    }
}

void ZentrelView::addSubview(std::shared_ptr<View> view) {
    View::addSubview(std::move(view));
    // Whatever is added later would otherwise cover the close button. Before the controller has a
    // button, nothing is reordered.
    if (auto closeButton = closeButtonView()) bringSubviewToFront(closeButton.get());
}

void ZentrelView::didMoveToWindow() {
    // A banner the registry no longer knows has nothing on its way.
    if (!window() && ZT_ZentrelViewPropertiesHolder::current()->hasPropertiesForView(this))
        zentrelViewController()->bannerLeftWindow();
}

void ZentrelView::fade(float alpha) {
    // The block captures alpha by reference, so it must run before animateWithDuration returns.
    View::animateWithDuration(kFadeDuration, [&] { setAlpha(alpha); });
}

void ZentrelView::open() {
    fade(1.0f);
    setIsClosed(false);
}

void ZentrelView::close() {
    // Closing only fades the banner and sets the flag; its subviews and its registry record stay,
    // so open can bring it back.
    fade(0.0f);
    setIsClosed(true);
}

// --- State -----------------------------------------------------------------------------------

ZentrelView::Size ZentrelView::currentAdSize() const { return zentrelViewController()->currentAdSize(); }
// Only stores the value in the controller: no frame changes here and the delegate is not told.
void ZentrelView::setCurrentAdSzie(Size size) { zentrelViewController()->setCurrentAdSize(size); }
bool ZentrelView::isClosed() const { return zentrelViewController()->isClosed(); }
void ZentrelView::setIsClosed(bool closed) { zentrelViewController()->setIsClosed(closed); }
std::shared_ptr<ZT_CloseButtonView> ZentrelView::closeButtonView() const {
    return zentrelViewController()->closeButtonView();
}
// Null until a view has been set, and again once that view is destroyed, as the reference is weak.
std::shared_ptr<View> ZentrelView::currentView() const { return zentrelViewController()->currentView(); }
std::shared_ptr<ZT_AdData> ZentrelView::currentAdData() const { return zentrelViewController()->currentAdData(); }
std::vector<std::string> ZentrelView::failedNetworkNames() const {
    return zentrelViewController()->failedNetworkNames();
}
std::shared_ptr<ZT_AdDataQueue> ZentrelView::adDataQueue() const { return zentrelViewController()->adDataQueue(); }
ZT_Date ZentrelView::lastRequestTime() const { return zentrelViewController()->lastRequestTime(); }
// Null until the first ad of this kind has been shown, since viewOfKind creates the view on
// demand; the same goes for the image and text views.
std::shared_ptr<ZT_AdTextIconView> ZentrelView::adTextIconView() const {
    return zentrelViewController()->adTextIconView();
}
std::shared_ptr<ZT_AdImageView> ZentrelView::adImageView() const { return zentrelViewController()->adImageView(); }
std::shared_ptr<ZT_AdTextView> ZentrelView::adTextView() const { return zentrelViewController()->adTextView(); }
// Can be null before setDelegate, so callers test it before use.
std::shared_ptr<ZT_ZentrelDelegateWrapper> ZentrelView::zentrelDelegateWrapper() const {
    return zentrelViewController()->zentrelDelegateWrapper();
}
