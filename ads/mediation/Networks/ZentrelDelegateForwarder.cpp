#include "ads/mediation/Networks/ZentrelDelegateForwarder.h"

// Questions: the target's answer, nil without a target.
#define FORWARDED_QUESTION(Type, name)                \
    Type ZentrelDelegateForwarder::name() {           \
        auto t = target();                            \
        return t ? t->name() : std::nullopt;          \
    }

// Each line defines one method. The local shared pointer keeps the target alive until its answer
// is back. The type must be an optional, for the nil case, and must hold no comma outside
// parentheses, which the macro would read as a further argument. A nil answer looks the same
// whether the target gave it or there was no target.
FORWARDED_QUESTION(std::optional<std::string>, getZone)
FORWARDED_QUESTION(std::optional<std::string>, publisherId)
FORWARDED_QUESTION(std::optional<std::string>, ipAddress)
FORWARDED_QUESTION(std::optional<bool>, isCloseButtonVisible)
FORWARDED_QUESTION(std::optional<std::string>, searchString)
FORWARDED_QUESTION(std::optional<std::string>, gender)
FORWARDED_QUESTION(std::optional<ZT_Date>, dateOfBirth)
FORWARDED_QUESTION(std::optional<std::string>, areaCode)
FORWARDED_QUESTION(std::optional<std::string>, postalCode)
FORWARDED_QUESTION(std::optional<ZentrelLocationCoordinate>, locationInfo)
FORWARDED_QUESTION(std::optional<platform::graphics::Color>, adTextColor)
FORWARDED_QUESTION(std::optional<platform::graphics::Color>, adBackgroundColor)
FORWARDED_QUESTION(std::optional<std::string>, noTrack)
FORWARDED_QUESTION(std::optional<std::string>, debugFlags)
FORWARDED_QUESTION(std::optional<ZT_List>, keywords)
FORWARDED_QUESTION(std::optional<ZT_List>, category)
FORWARDED_QUESTION(std::optional<std::vector<std::string>>, adSizes)
FORWARDED_QUESTION(std::optional<std::string>, placement)
FORWARDED_QUESTION(std::optional<std::string>, crParms)
FORWARDED_QUESTION(std::optional<std::string>, pubTargeting)
#undef FORWARDED_QUESTION

// Notices: to the target, if any.
void ZentrelDelegateForwarder::requestWasThrottled() {
    // The target is fetched once and held for the call, so it cannot vanish between the test and
    // the notice; the notices below do the same.
    if (auto t = target()) t->requestWasThrottled();
}
void ZentrelDelegateForwarder::showCustomAd(const std::optional<std::string>& instruction) {
    if (auto t = target()) t->showCustomAd(instruction);
}
void ZentrelDelegateForwarder::adSizeChanged(platform::graphics::Size size) {
    if (auto t = target()) t->adSizeChanged(size);
}
void ZentrelDelegateForwarder::didDismissFullScreenView() {
    if (auto t = target()) t->didDismissFullScreenView();
}
void ZentrelDelegateForwarder::willDisplayFullScreenView() {
    if (auto t = target()) t->willDisplayFullScreenView();
}
// The view is handed on as received, so the target sees the banner itself and not the forwarder.
void ZentrelDelegateForwarder::didFailToReceiveAd(const std::shared_ptr<ZentrelView>& view) {
    if (auto t = target()) t->didFailToReceiveAd(view);
}
void ZentrelDelegateForwarder::didReceiveAd(const std::shared_ptr<ZentrelView>& view) {
    if (auto t = target()) t->didReceiveAd(view);
}
