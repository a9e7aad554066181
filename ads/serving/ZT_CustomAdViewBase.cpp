/*
 * Carries an ad from the tap to its destination, and draws the background behind it. A touch that
 * ends on the ad starts trackClick, which sends a report through the request manager; ClickCaller
 * brings the answer back to the main thread, and handleClickResponse stores its cookies and opens
 * a browser, call prompt, movie or other application. _reportingClick spans this path, and each
 * way out must reach clickRequestFinished, or later taps stay blocked. Movie events arrive
 * separately, through notifications.
 */
#include "ads/serving/ZT_CustomAdViewBase.h"

#include <algorithm>
#include <map>

#include "ads/serving/ZT_AdRequestManager.h"
#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_ClkRequestData.h"
#include "ads/serving/ZT_ClkResponseData.h"
#include "ads/serving/ZT_CookiesManager.h"
#include "ads/serving/ZT_DestinationRules.h"
#include "ads/serving/ZT_FullScreenViewController.h"
#include "ads/serving/ZT_LogRequestManager.h"
#include "ads/serving/ZT_Window.h"
#include "ads/serving/ZT_ZentrelDelegateWrapper.h"
#include "ads/serving/ZT_ZentrelManager.h"
#include "ads/serving/ZT_ZentrelViewController.h"
#include "ads/serving/ZentrelView.h"
#include "platform/base/Format.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/system/Bundle.h"
#include "platform/system/DeviceInfo.h"
#include "platform/system/PropertyList.h"
#include "platform/system/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/MoviePlayerController.h"
#include "platform/ui/Screen.h"

using platform::base::NotificationCenter;
using platform::base::RunLoop;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::MoviePlayerController;

namespace {
// Destination types (the ad record's "destType").
enum : std::int32_t {
    // Types without a name here are legal too; handleClickResponse passes them to its default
    // branch.
    kWebSite = 1,
    kVideo = 3,
    kAudio = 4,
    kCall = 5,
    kTwitter = 7,
};

// The click report's caller: keeps neither the view alive nor itself on the
// wrong thread, and brings both ends to the main thread.
struct ClickCaller {
    // The report may outlast the view; both ends then do nothing.
    std::weak_ptr<ZT_CustomAdViewBase> view;
    // The stay in its window of the banner that was tapped; a view in no
    // banner has none. A click belongs to the screen it was made on: once
    // the banner has left it, the answer opens nothing.
    std::optional<std::weak_ptr<const bool>> stay;
    // On the operation queue; nil when the answer was not JSON.
    void finished(std::shared_ptr<ZT_ClkResponseData> answer) {
        // The view is locked only inside the posted block, so a last reference can never be
        // released on the operation queue.
        RunLoop::main().post([weak = view, stay = stay, answer = std::move(answer)] {
            auto v = weak.lock();
            if (!v) return;
            // Finishing without handling the answer takes back the spinner and the mark, but also
            // leaves the answer's cookies unstored. A view with no stay at all goes the normal
            // way.
            if (stay && stay->expired())
                v->clickRequestFinished();
            else
                v->clickTrackSucceded(answer);
        });
    }
    // On the main thread.
    void failed() {
        if (auto v = view.lock()) v->clickTrackFailed();
    }
};

// The settings bundle's default of each movie preference, while the user
// has set none.
std::map<std::string, platform::base::Value> settingsBundleDefaults() {
    std::map<std::string, platform::base::Value> out;
    auto settings = platform::system::Bundle::main()->nestedBundle("Settings.bundle");
    // Every missing piece, from the bundle down to the list of specifiers, yields an empty map,
    // which the caller reads as 0 for each preference.
    if (!settings) return out;
    auto path = settings->pathForResource("Root", "plist");
    if (!path) return out;
    auto root = platform::system::PropertyList::readDictionary(*path);
    if (!root) return out;
    auto it = root->find("PreferenceSpecifiers");
    if (it == root->end() || !it->second.array()) return out;
    for (const auto& entry : *it->second.array()) {
        const auto* key = entry.find("Key");
        const auto* value = entry.find("DefaultValue");
        // Entries without a text key or a default are passed over; the rest of the list still
        // counts.
        if (!key || !key->text() || !value) continue;
        if (*key->text() == kScalingModeKey || *key->text() == kControlModeKey || *key->text() == kBackgroundColorKey)
            out[*key->text()] = *value;
    }
    return out;
}

// A preference's value within [0, last]; anything else counts as 0.
int inRange(std::int64_t value, int last) { return value >= 0 && value <= last ? static_cast<int>(value) : 0; }
}  // namespace

ZT_CustomAdViewBase::ZT_CustomAdViewBase() {
    setNeedsLayout();
    // The handlers capture a plain this, so they are valid only as long as the view is; the
    // destructor has to take them out again.
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, platform::ui::kMoviePlayerPlaybackDidFinishNotification,
                       [this](const Notification& n) { moviePlayBackDidFinish(n); });
    center.addObserver(this, platform::ui::kMoviePlayerContentPreloadDidFinishNotification,
                       [this](const Notification& n) { moviePreloadDidFinish(n); });
    center.addObserver(this, platform::ui::kMoviePlayerScalingModeDidChangeNotification,
                       [this](const Notification& n) { movieScalingModeDidChange(n); });
}

// Without this a later movie notification would call into a destroyed view.
ZT_CustomAdViewBase::~ZT_CustomAdViewBase() { NotificationCenter::defaultCenter().removeObserver(this); }

void ZT_CustomAdViewBase::initCoverView() {
    // A starting size only; layoutSubviews fits the cover to the real frame.
    _coverView = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 50});
    _coverView->setBackgroundColor(Color::fromWhite(0.5f, 0.5f));
    addSubview(_coverView);
    // Hidden until a touch begins, so that it dims the ad only while a finger is down.
    _coverView->setHidden(true);
}

void ZT_CustomAdViewBase::setDestinationType(std::int32_t destinationType) { _destinationType = destinationType; }

void ZT_CustomAdViewBase::setZentrelDelegateWrapper(const std::shared_ptr<ZT_ZentrelDelegateWrapper>& wrapper) {
    _zentrelDelegateWrapper = wrapper;
}

void ZT_CustomAdViewBase::setClickData(const std::optional<std::string>& clickData) {
    // Raises on nil before the old value is touched.
    ZT_AssertUtils::notNilArgumentWithValueAndName(clickData, "clickData");
    _clickData = clickData;
}

void ZT_CustomAdViewBase::layoutSubviews() {
    // Layout may run before initCoverView has made the cover.
    if (_coverView) _coverView->setFrame({0, 0, frame().width(), frame().height()});
}

// --- Taps and the click report ---------------------------------------------------------

void ZT_CustomAdViewBase::touchesBeganWithEvent(const platform::ui::TouchSet&, const platform::ui::Event&) {
    if (_coverView) _coverView->setHidden(false);
}

void ZT_CustomAdViewBase::touchesEndedWithEvent(const platform::ui::TouchSet& touches, const platform::ui::Event&) {
    // Done before any of the returns below, so that the cover goes away for drags and ignored taps
    // too.
    if (_coverView) _coverView->setHidden(true);
    // A drag is no click: the touch must end on the ad, near where it began.
    if (touches.empty() || !touches.front()->isWithinTapSlop() ||
        !bounds().contains(touches.front()->locationInView(this)))
        return;
    // One report at a time: a second tap while the first is on its way
    // would open its destination twice.
    if (_reportingClick) return;
    // Keeps an exception from the report inside this view instead of letting it escape into touch
    // handling.
    try {
        trackClick();
    } catch (...) {
        ZT_logCaughtExceptionAndUpload();
    }
}

void ZT_CustomAdViewBase::touchesCancelledWithEvent(const platform::ui::TouchSet&, const platform::ui::Event&) {
    if (_coverView) _coverView->setHidden(true);
}

void ZT_CustomAdViewBase::trackClick() {
    auto manager = ZT_ZentrelManager::current();
    if (!manager->isServerReachable()) {
        auto alert = platform::ui::make<platform::ui::AlertView>("Warning", "Server is not reachable at the moment.",
                                                               nullptr, std::string("OK"));
        alert->show();
        // Leaves before the mark is set, so the user can simply tap again.
        return;
    }
    auto caller = std::make_shared<ClickCaller>();
    caller->view = std::static_pointer_cast<ZT_CustomAdViewBase>(shared_from_this());
    // Noted at the time of the tap, because the banner may have moved on by the time the answer
    // arrives.
    if (auto banner = std::dynamic_pointer_cast<ZentrelView>(superview()))
        caller->stay = banner->zentrelViewController()->stay();
    bool sent = manager->adRequestManager()->beginClickTrackRequestWithDelegateFinishedSelectorFailedSelector(
        getClickRequestData(), caller, &ClickCaller::finished, &ClickCaller::failed);
    // With no report on its way the mark must stay false, or touchesEndedWithEvent would turn away
    // every later tap.
    if (!sent) return;
    _reportingClick = true;
    // Derived views hook in here, for instance to show a spinner.
    clickRequestStarted();
}

std::shared_ptr<ZT_ClkRequestData> ZT_CustomAdViewBase::getClickRequestData() const {
    auto d = std::make_shared<ZT_ClkRequestData>();
    d->encData = _clickData;
    // Asking for the cookies also drops the expired ones, so this can rewrite the cookie file.
    d->cookie = ZT_ZentrelManager::current()->cookiesManager()->getRequestCookies();
    auto wrapper = zentrelDelegateWrapper();
    // Without a delegate wrapper the report still goes out, with an empty address.
    d->ipAddress = wrapper ? wrapper->getIpAddress() : std::string();
    d->deviceId = platform::system::DeviceInfo::uniqueIdentifier();
    return d;
}

// Overrides must call this version, since nothing else clears the mark.
void ZT_CustomAdViewBase::clickRequestFinished() { _reportingClick = false; }

void ZT_CustomAdViewBase::clickTrackFailed() { clickRequestFinished(); }

void ZT_CustomAdViewBase::clickTrackSucceded(const std::shared_ptr<ZT_ClkResponseData>& response) {
    // An answer that is not JSON names no destination: a failed click.
    if (!response) {
        clickTrackFailed();
        return;
    }
    // handleClickResponse clears the mark in its last line, which an exception would skip; the
    // handler makes up for that before it logs.
    try {
        handleClickResponse(response);
    } catch (...) {
        clickRequestFinished();
        ZT_logCaughtExceptionAndUpload();
    }
}

// --- Destinations -----------------------------------------------------------------------

void ZT_CustomAdViewBase::handleClickResponse(const std::shared_ptr<ZT_ClkResponseData>& response) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(response, "response");
    // Comes before the location is looked at, so an answer that opens nothing still updates the
    // cookies.
    ZT_ZentrelManager::current()->cookiesManager()->addResponseCookies(response->cookie);
    // Every destination needs the location; without one nothing opens.
    if (response->location) {
        const std::string& location = *response->location;
        // The type was set on the view beforehand; the answer supplies only the location.
        switch (_destinationType) {
            case kWebSite:
            case kTwitter: openInBrowser(location); break;
            case kCall: offerCall(location); break;
            case kVideo:
            case kAudio: playMovie(location); break;
            default:
                // The address goes to the system only when the rules allow it; otherwise nothing
                // opens and the click still ends normally.
                if (ZT_DestinationRules::mayOpenInAnotherApplication(location))
                    platform::ui::Application::shared().openURL(location);
                break;
        }
    }
    // Reached with or without a location, and also when a destination was refused.
    clickRequestFinished();
}

void ZT_CustomAdViewBase::openInBrowser(const std::string& location) {
    // Checked first, so that the delegate is not told of a full-screen view that never appears.
    if (!ZT_DestinationRules::mayOpenInBrowser(location)) return;
    auto wrapper = zentrelDelegateWrapper();
    // The announcement has to precede the window, since the callback speaks of what is about to
    // happen.
    if (wrapper) wrapper->callWillDisplayFullScreenView();
    auto controller = ZT_FullScreenViewController::initWithZentrelDelegateWrapper(wrapper);
    auto window = ZT_Window::initWithFrame(platform::ui::Screen::bounds());
    window->openHideStatusBar(controller->view(), true);
    controller->openUrl(location);
}

void ZT_CustomAdViewBase::offerCall(const std::string& number) {
    // A number that gives no call address never reaches the user as a question.
    if (!ZT_DestinationRules::callAddress(number)) return;
    // Kept for alertViewDidDismissWithButtonIndex, which is told only the button, not the number.
    setPhoneNumber(number);
    auto alert = platform::ui::make<platform::ui::AlertView>(
        "Call", platform::base::format("Are you sure you want to call number %@?", number),
        platform::ui::WeakRef<platform::ui::AlertViewDelegate>(
            std::static_pointer_cast<ZT_CustomAdViewBase>(shared_from_this())),
        std::string("Cancel"), std::vector<std::string>{"Call"});
    alert->show();
}

void ZT_CustomAdViewBase::alertViewDidDismissWithButtonIndex(platform::ui::AlertView&, int buttonIndex) {
    // Index 0 is "Cancel" and index 1 is "Call", following the order in which offerCall names
    // them.
    if (buttonIndex != 1 || !_phoneNumber) return;
    // Worked out again from the stored number, because offerCall used the address only as a test.
    if (auto address = ZT_DestinationRules::callAddress(*_phoneNumber))
        platform::ui::Application::shared().openURL(*address);
}

void ZT_CustomAdViewBase::playMovie(const std::string& location) {
    auto player = MoviePlayerController::create(location);
    // No player means no movie: the delegate hears nothing and the previous player stays in place.
    if (!player) return;
    // Stored before playing starts, because moviePlayBackDidFinish recognises its own movie by
    // comparing with this member.
    setMoviePlayer(player);
    setMoviePlayerUserSettings(_moviePlayer);
    if (auto wrapper = zentrelDelegateWrapper()) wrapper->callWillDisplayFullScreenView();
    _moviePlayer->play();
}

void ZT_CustomAdViewBase::setMoviePlayerUserSettings(const std::shared_ptr<MoviePlayerController>& player) {
    if (!player) return;
    auto& defaults = platform::system::UserDefaults::standard();
    std::map<std::string, platform::base::Value> fallback;
    // The scaling mode alone decides whether the bundle's defaults are read. Once it is stored,
    // another preference that is unset counts as 0.
    if (!defaults.stringForKey(kScalingModeKey)) fallback = settingsBundleDefaults();
    auto integer = [&](const char* key) -> std::int64_t {
        // The user's own value comes first, then the bundle's default, then 0.
        if (defaults.objectForKey(key)) return defaults.integerForKey(key);
        auto it = fallback.find(key);
        return it == fallback.end() ? 0 : it->second.integerValue();
    };
    // Valid modes run from 0 to 3; a stored 4 or -1 becomes 0 instead of reaching the player.
    player->setScalingMode(inRange(integer(kScalingModeKey), 3));
    player->setMovieControlMode(inRange(integer(kControlModeKey), 2));
    // The last valid index is one less than the number of predefined colours.
    int colour = inRange(integer(kBackgroundColorKey), Color::kPredefinedCount - 1);
    player->setBackgroundColor(Color::predefined(colour).value_or(Color::black()));
}

void ZT_CustomAdViewBase::moviePlayBackDidFinish(const Notification& notification) {
    // Only this view's own player: another banner's, or another network's,
    // is none of its business.
    const auto* player = std::any_cast<std::shared_ptr<MoviePlayerController>>(&notification.object);
    // The pointer form of any_cast gives null, not an exception, when the notification carries
    // another kind of object. Past this line _moviePlayer cannot be nil, since it equals a player
    // that is not.
    if (!player || !*player || *player != _moviePlayer) return;
    _moviePlayer->setInitialPlaybackTime(1000000);
    if (auto wrapper = zentrelDelegateWrapper()) wrapper->callDidDismissFullScreenView();
}

// --- Drawing ----------------------------------------------------------------------------

std::array<float, 4> ZT_CustomAdViewBase::getColorComponents(const Color& color) {
    auto c = color.components();
    // Two components are a grey level and its alpha: {0.5, 1} becomes {0.5, 0.5, 0.5, 1}.
    if (c.size() == 2) return {c[0], c[0], c[0], c[1]};
    // Takes alpha from the end, so with more than four components the ones in between are ignored.
    if (c.size() >= 4) return {c[0], c[1], c[2], c.back()};
    auto rgba = color.rgba();
    return {rgba.red, rgba.green, rgba.blue, rgba.alpha};
}

void ZT_CustomAdViewBase::drawRect(const Rect&) {
    auto* ctx = platform::graphics::DrawingContext::current();
    // Outside a drawing pass there is nothing to draw on.
    if (!ctx) return;
    auto wrapper = zentrelDelegateWrapper();
    Color base = wrapper ? wrapper->getAdBackgroundColor() : Color::clear();
    auto c = getColorComponents(base);
    // Halfway from each component to 1: opaque black gives 0.5, 0.5, 0.5, 1. Alpha is lifted in
    // the same way, so the top edge is never more transparent than the rest.
    Color top = Color::fromRGBA((c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f, (c[2] + 1) * 0.5f, (c[3] + 1) * 0.5f);
    Color middle = Color::fromRGBA(c[0], c[1], c[2], c[3]);
    float height = frame().height();
    // The fade is 20 units long, expressed as a share of the height: 20 / 100 = 0.2 for a height
    // of 100. The test for 0 avoids a division by zero.
    double location = height > 0 ? 20.0 / height : 0.4;
    // Low banners are capped: a height of 40 would give 0.5 and gets 0.4, so the plain colour
    // fills at least the lower 60 percent.
    if (location > 0.4) location = 0.4;
    Rect whole{0, 0, frame().width(), height};
    // Paired with restoreState below, so that the clip does not affect whatever is drawn
    // afterwards.
    ctx->saveState();
    ctx->clipToRect(whole);
    // Light at the top edge, down to the base colour at location, then flat, because the last two
    // stops have the same colour.
    ctx->drawLinearGradient({{0, top}, {static_cast<float>(location), middle}, {1.0f, middle}}, {0, 0}, {0, height});
    ctx->restoreState();
}
