/*
 * Stands between the ad-serving code and the ad view's delegate, turning optional answers into
 * usable values and passing events on. The delegate and the view are both held weakly, so each use
 * locks first, and a delegate that has gone counts as one that gives no answer. Getters ask afresh
 * on each call and keep nothing. Colours prefer the server's choice over the delegate's. Events
 * reach the delegate directly on the caller's thread, except the custom ad call, which goes
 * through the main run loop.
 */
#include "ads/serving/ZT_ZentrelDelegateWrapper.h"

#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_ColorManager.h"
#include "ads/serving/ZT_ZentrelManager.h"
#include "platform/base/BindWeak.h"
#include "platform/base/Format.h"
#include "platform/base/RunLoop.h"

using platform::graphics::Color;

ZT_ZentrelDelegateWrapper::ZT_ZentrelDelegateWrapper(const std::shared_ptr<ZentrelDelegate>& delegate,
                                                     const std::shared_ptr<ZentrelView>& view) {
    // Checked before storing: once held weakly, a null delegate could not be told from one that
    // has gone.
    ZT_AssertUtils::notNilArgumentWithValueAndName(delegate, "delegate");
    ZT_AssertUtils::notNilArgumentWithValueAndName(view, "view");
    _delegate = delegate;
    _view = view;
}

std::vector<std::string> ZT_ZentrelDelegateWrapper::defaultAdSizes() {
    return {"320x48", "320x24", "300x50", "250x50", "320x480"};
}

namespace {
// A delegate that has gone answers nothing, like one without the method.
template <typename R>
R ask(const std::weak_ptr<ZentrelDelegate>& delegate, R (ZentrelDelegate::*method)()) {
    // The locked pointer keeps the delegate alive until its method returns.
    auto d = delegate.lock();
    // The methods asked here return optionals, so R{} is an unset one and the callers' value_or
    // defaults apply to a missing delegate as well.
    return d ? ((*d).*method)() : R{};
}
}  // namespace

// Names _delegate directly, so it works only inside members of the wrapper; it is undefined again
// after the simple getters.
#define ZT_ASK(method) ask(_delegate, &ZentrelDelegate::method)

// An unset answer becomes an empty text here and in getPlacement, while getters that return an
// optional pass the absence on to their caller.
std::string ZT_ZentrelDelegateWrapper::getIpAddress() const { return ZT_ASK(ipAddress).value_or(""); }
bool ZT_ZentrelDelegateWrapper::getIsCloseButtonVisible() const { return ZT_ASK(isCloseButtonVisible).value_or(false); }
std::optional<std::string> ZT_ZentrelDelegateWrapper::getSearchString() const { return ZT_ASK(searchString); }
std::optional<std::string> ZT_ZentrelDelegateWrapper::getGender() const { return ZT_ASK(gender); }
std::optional<ZT_Date> ZT_ZentrelDelegateWrapper::getDateOfBirth() const { return ZT_ASK(dateOfBirth); }
std::optional<std::string> ZT_ZentrelDelegateWrapper::getAreaCode() const { return ZT_ASK(areaCode); }
std::optional<std::string> ZT_ZentrelDelegateWrapper::getPostalCode() const { return ZT_ASK(postalCode); }
std::string ZT_ZentrelDelegateWrapper::getPlacement() const { return ZT_ASK(placement).value_or(""); }
std::optional<std::string> ZT_ZentrelDelegateWrapper::getZone() const { return ZT_ASK(getZone); }
std::optional<std::string> ZT_ZentrelDelegateWrapper::getCrParms() const { return ZT_ASK(crParms); }
std::optional<std::string> ZT_ZentrelDelegateWrapper::getPubTargeting() const { return ZT_ASK(pubTargeting); }
std::optional<ZT_List> ZT_ZentrelDelegateWrapper::getKeywords() const { return ZT_ASK(keywords); }
// This flag and the debug flags are texts, so their default is the text "0" and not an empty one.
std::string ZT_ZentrelDelegateWrapper::getNoTrack() const { return ZT_ASK(noTrack).value_or("0"); }
std::string ZT_ZentrelDelegateWrapper::getDebugFlags() const { return ZT_ASK(debugFlags).value_or("0"); }
std::optional<ZT_List> ZT_ZentrelDelegateWrapper::getCategory() const { return ZT_ASK(category); }
std::vector<std::string> ZT_ZentrelDelegateWrapper::getAdSizes() const {
    // Only an unset answer brings in the default sizes; an empty list from the delegate is
    // returned empty.
    return ZT_ASK(adSizes).value_or(defaultAdSizes());
}
std::optional<std::string> ZT_ZentrelDelegateWrapper::getPublisherId() const { return ZT_ASK(publisherId); }

#undef ZT_ASK

std::optional<std::string> ZT_ZentrelDelegateWrapper::getLocationInfo() const {
    auto delegate = _delegate.lock();
    if (!delegate) return std::nullopt;
    auto location = delegate->locationInfo();
    if (!location) return std::nullopt;
    // The detour through float rounds the coordinate to about seven significant digits before it
    // is printed with six decimals: 52.123456 comes out as 52.123455. Dropping the cast would
    // change the text that is sent.
    double latitude = static_cast<float>(location->latitude);
    double longitude = static_cast<float>(location->longitude);
    return platform::base::format("%F, %F", latitude, longitude);
}

// The first colour found wins: the server's, then the delegate's own, then white. A delegate that
// has gone is passed over like one without a colour.
Color ZT_ZentrelDelegateWrapper::getAdTextColor() const {
    if (auto server = ZT_ZentrelManager::current()->colorManager()->textColor()) return *server;
    if (auto delegate = _delegate.lock())
        if (auto own = delegate->adTextColor()) return *own;
    return Color::white();
}

// The same order as for the text colour, ending in opaque black, so the two defaults stay readable
// together.
Color ZT_ZentrelDelegateWrapper::getAdBackgroundColor() const {
    if (auto server = ZT_ZentrelManager::current()->colorManager()->backgroundColor()) return *server;
    if (auto delegate = _delegate.lock())
        if (auto own = delegate->adBackgroundColor()) return *own;
    return Color::fromRGBA(0, 0, 0, 1);
}

void ZT_ZentrelDelegateWrapper::callRequestWasThrottled() const {
    if (auto d = _delegate.lock()) d->requestWasThrottled();
}

void ZT_ZentrelDelegateWrapper::callShowCustomAd(const std::optional<std::string>& instruction) const {
    // Posted, so the caller goes on before the delegate shows anything. The binding has its own
    // weak reference, which neither depends on this wrapper nor keeps the delegate alive while the
    // call waits.
    platform::base::RunLoop::main().post(platform::base::bindWeak(std::weak_ptr<ZentrelDelegate>(_delegate),
                                                                  &ZentrelDelegate::showCustomAd, instruction));
}

void ZT_ZentrelDelegateWrapper::callAdSizeChanged(platform::graphics::Size size) const {
    if (auto d = _delegate.lock()) d->adSizeChanged(size);
}

void ZT_ZentrelDelegateWrapper::callDidDismissFullScreenView() const {
    if (auto d = _delegate.lock()) d->didDismissFullScreenView();
}

void ZT_ZentrelDelegateWrapper::callWillDisplayFullScreenView() const {
    if (auto d = _delegate.lock()) d->willDisplayFullScreenView();
}

void ZT_ZentrelDelegateWrapper::callDidFailToReceiveAd() const {
    // The view is locked separately and may have gone before the delegate, which then receives a
    // null view; callDidReceiveAd does the same.
    if (auto d = _delegate.lock()) d->didFailToReceiveAd(_view.lock());
}

void ZT_ZentrelDelegateWrapper::callDidReceiveAd() const {
    if (auto d = _delegate.lock()) d->didReceiveAd(_view.lock());
}
