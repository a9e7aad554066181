/*
 * Takes a banner from request to shown ad. A request is gathered on the operation queue from the
 * delegate's answers; the reply comes back to the main thread, where the candidates are tried in
 * order until one is shown, waits for its picture or is handed to the delegate as a custom ad.
 * When none works, a limited number of follow-up requests go out, carrying the crids that failed.
 * State used by both threads sits in Shared under its mutex, while a stay token and a candidate
 * generation drop answers and pictures that come too late.
 */
#include "ads/serving/ZT_ZentrelViewController.h"

#include <algorithm>
#include <cmath>

#include "ads/serving/ZT_AdData.h"
#include "ads/serving/ZT_AdDataQueue.h"
#include "ads/serving/ZT_AdImageView.h"
#include "ads/serving/ZT_AdRequestManager.h"
#include "ads/serving/ZT_AdTextIconView.h"
#include "ads/serving/ZT_AdTextView.h"
#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_ClkRequestData.h"
#include "ads/serving/ZT_ClkResponseData.h"
#include "ads/serving/ZT_ColorManager.h"
#include "ads/serving/ZT_CookiesManager.h"
#include "ads/serving/ZT_DateParser.h"
#include "ads/serving/ZT_LogRequestManager.h"
#include "ads/serving/ZT_RequestData.h"
#include "ads/serving/ZT_ResourcesManager.h"
#include "ads/serving/ZT_ResponseData.h"
#include "ads/serving/ZT_Settings.h"
#include "ads/serving/ZT_TransitionDescriptor.h"
#include "ads/serving/ZT_TrkRequestData.h"
#include "ads/serving/ZT_ZentrelDelegateWrapper.h"
#include "ads/serving/ZT_ZentrelManager.h"
#include "ads/serving/ZentrelView.h"
#include "platform/base/Format.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Strings.h"
#include "platform/net/Url.h"
#include "platform/system/Bundle.h"
#include "platform/system/DeviceInfo.h"
#include "platform/ui/Layer.h"

using platform::base::Date;
using platform::base::RunLoop;

// What the operation queue shares with the main thread.
struct ZT_ZentrelViewController::Shared {
    mutable std::mutex mutex;
    std::shared_ptr<ZT_ZentrelDelegateWrapper> wrapper;
    // Starts in the distant past, so that before the first request the minimum interval counts as
    // long over.
    Date lastRequestTime = Date::distantPast();
    // Holds crids as decimal text, not names; getRequestData sends them as rvCR.
    std::vector<std::string> failedNetworkNames;
    // The banner's stay in its window: a new one begins when it leaves, and
    // a request made in an earlier stay finds its own gone.
    std::shared_ptr<const bool> stay = std::make_shared<const bool>(true);
};

// The request layer's caller: it keeps itself, not the controller, alive
// while a request is in flight, and brings every end to the main thread.
struct ZT_ZentrelViewController::Caller {
    std::weak_ptr<ZT_ZentrelViewController> controller;
    // The stay the ad request was made in: its answer is for a screen that
    // is gone once the banner has left it.
    std::weak_ptr<const bool> stay;

    // On the operation queue.
    void adRetrieved(std::shared_ptr<ZT_ResponseData> answer) {
        // The stay is carried into the posted step and checked there, since the banner may still
        // leave its window between the arrival of the answer and the run of the step.
        RunLoop::main().post([weak = controller, stay = stay, answer = std::move(answer)] {
            auto c = weak.lock();
            if (c && !stay.expired()) c->handleAnswer(answer);
        });
    }
    // On the main thread.
    void failedToRetrieveAd() {
        auto c = controller.lock();
        if (c && !stay.expired()) c->failedToRetrieveAd();
    }
    // Show and click reports need no reaction to their outcome; these two merely fill the callback
    // places of those requests.
    void ignore() {}
    void ignoreAnswer(std::shared_ptr<ZT_ClkResponseData>) {}
};

namespace {
// A candidate without a name is not custom; "Custom" and "CUSTOM" are.
bool isCustom(const ZT_AdData& d) { return d.name && platform::base::equalsIgnoringCase(*d.name, "custom"); }

// The candidate's picture address, when it is one that can be fetched.
std::optional<platform::net::Url> pictureAddress(const ZT_AdData& d) {
    if (!d.imageUrl) return std::nullopt;
    auto url = platform::net::Url::parse(*d.imageUrl);
    // An address such as "banner.png" has neither scheme nor host. Refusing it here makes the
    // candidate fail at once, without starting a load.
    if (!url || !url->scheme() || !url->host()) return std::nullopt;
    return url;
}

// Presence is what counts: an empty text still passes as click data.
bool hasClickData(const ZT_AdData& d) { return d.clkData.has_value(); }

// A banner size the server may ask for; beyond it the banner would be laid
// out off screen or larger than any screen.
constexpr float kMaximumAdSide = 2048;
// Both sides have to pass, and the limits themselves are allowed: 320x50 and 2048x1 are usable,
// 0x50 and 2049x50 are not.
bool isUsableAdSize(platform::graphics::Size s) {
    auto usable = [](float side) { return std::isfinite(side) && side >= 1 && side <= kMaximumAdSide; };
    return usable(s.width) && usable(s.height);
}
}  // namespace

ZT_ZentrelViewController::ZT_ZentrelViewController(const std::shared_ptr<ZentrelView>& zentrelView)
    : _zentrelView(zentrelView), _shared(std::make_shared<Shared>()), _adDataQueue(std::make_shared<ZT_AdDataQueue>()) {}

// The waiting step holds the controller weakly, so cancelling it spares the run loop a call that
// would find nobody.
ZT_ZentrelViewController::~ZT_ZentrelViewController() { cancelFollowUp(); }

// Leaves the stay unset, which reads as expired, so adRetrieved and failedToRetrieveAd would drop
// whatever they were given. That suits the show and click reports, which use the ignoring
// callbacks; an ad request fills in a Caller of its own, with its stay.
std::shared_ptr<ZT_ZentrelViewController::Caller> ZT_ZentrelViewController::caller() {
    auto c = std::make_shared<Caller>();
    c->controller = weak_from_this();
    return c;
}

// Steps run from the main loop go through here so that an exception ends the step and is logged,
// instead of passing into the loop. What the step had already changed stays changed.
void ZT_ZentrelViewController::guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (...) {
        ZT_logCaughtExceptionAndUpload();
    }
}

// --- Shared state -------------------------------------------------------------------

std::shared_ptr<ZT_ZentrelDelegateWrapper> ZT_ZentrelViewController::zentrelDelegateWrapper() const {
    // The copy taken under the lock keeps the wrapper alive for the caller, even if another one is
    // set meanwhile.
    std::lock_guard lock(_shared->mutex);
    return _shared->wrapper;
}

void ZT_ZentrelViewController::setZentrelDelegateWrapper(std::shared_ptr<ZT_ZentrelDelegateWrapper> wrapper) {
    // Declared before the lock and therefore destroyed after it: if this was the last reference,
    // the old wrapper goes away with the mutex already released.
    std::shared_ptr<ZT_ZentrelDelegateWrapper> old;
    std::lock_guard lock(_shared->mutex);
    old = std::move(_shared->wrapper);
    _shared->wrapper = std::move(wrapper);
}

ZT_Date ZT_ZentrelViewController::lastRequestTime() const {
    std::lock_guard lock(_shared->mutex);
    return _shared->lastRequestTime;
}

void ZT_ZentrelViewController::setLastRequestTime(ZT_Date date) {
    std::lock_guard lock(_shared->mutex);
    _shared->lastRequestTime = date;
}

std::vector<std::string> ZT_ZentrelViewController::failedNetworkNames() const {
    std::lock_guard lock(_shared->mutex);
    return _shared->failedNetworkNames;
}

void ZT_ZentrelViewController::appendFailed(const std::shared_ptr<ZT_AdData>& adData) {
    if (!adData) return;
    std::string crid = platform::base::format("%d", adData->crid);
    std::lock_guard lock(_shared->mutex);
    // Each crid once: the list outlives the rounds of a failing server, and
    // would otherwise grow with every round.
    auto& list = _shared->failedNetworkNames;
    // The order of first failure is kept: crids 12, 7, 12 leave "12" and "7".
    if (std::find(list.begin(), list.end(), crid) == list.end()) list.push_back(std::move(crid));
}

// Used when an ad has been shown and when an answer brings no candidates. Between follow-up rounds
// the list is kept, so each further request names all the failures so far.
void ZT_ZentrelViewController::clearFailed() {
    std::lock_guard lock(_shared->mutex);
    _shared->failedNetworkNames.clear();
}

// --- Transitions --------------------------------------------------------------------

void ZT_ZentrelViewController::handleTransitions(const std::optional<std::string>& text) {
    // The text is a comma-separated list of "type.subtype" pairs, both read as bit masks. The old
    // list is emptied first, so passing no text simply removes all transitions.
    _transitions.clear();
    if (!text) return;
    for (const auto& item : platform::base::split(*text, ",")) {
        auto parts = platform::base::split(item, ".");
        // An item without exactly two parts is skipped, and the others still count.
        if (parts.size() == 2)
            addTransitionsForAndSubtypeMask(platform::base::leadingInt(parts[0]), platform::base::leadingInt(parts[1]));
    }
}

// Each set bit adds its type, combined with every direction in the mask. For "3.5", type 3 is
// move-in and push and mask 5 is left and top, which makes four descriptors.
void ZT_ZentrelViewController::addTransitionsForAndSubtypeMask(std::int32_t typeFlags, std::int32_t subtypeMask) {
    if (typeFlags & 1) addTransitionsSubTypeMask(platform::ui::kTransitionMoveIn, subtypeMask);
    if (typeFlags & 2) addTransitionsSubTypeMask(platform::ui::kTransitionPush, subtypeMask);
    if (typeFlags & 4) addTransitionsSubTypeMask(platform::ui::kTransitionReveal, subtypeMask);
    // Fade ignores the mask it was given and takes 15, that is 1 + 2 + 4 + 8, so it adds one
    // descriptor for each of the four directions.
    if (typeFlags & 8) addTransitionsSubTypeMask(platform::ui::kTransitionFade, 15);
}

void ZT_ZentrelViewController::addTransitionsSubTypeMask(const std::string& type, std::int32_t subtypeMask) {
    // The table, not the size of the bits, sets the order of the descriptors: left, right, bottom,
    // top. Mask 0 adds nothing, and bits beyond these four are ignored.
    const std::pair<std::int32_t, const char*> subtypes[] = {{1, platform::ui::kTransitionFromLeft},
                                                             {2, platform::ui::kTransitionFromRight},
                                                             {8, platform::ui::kTransitionFromBottom},
                                                             {4, platform::ui::kTransitionFromTop}};
    for (auto [bit, subtype] : subtypes)
        if (subtypeMask & bit) _transitions.push_back(std::make_shared<ZT_TransitionDescriptor>(type, subtype));
}

// --- Requests -----------------------------------------------------------------------

bool ZT_ZentrelViewController::checkLastRequestTime() const {
    double interval = ZT_ZentrelManager::current()->settings()->minimumIntervalBetweenRequests();
    // The comparison is strict: a request exactly one interval old does not yet count as past it.
    return Date::now().timeIntervalSince(lastRequestTime()) > interval;
}

bool ZT_ZentrelViewController::mayRequest() {
    auto manager = ZT_ZentrelManager::current();
    return manager->isApplicationActive() && manager->isServerReachable();
}

void ZT_ZentrelViewController::requestServerForNewAd() {
    if (mayRequest()) requestServer();
}

void ZT_ZentrelViewController::requestServer() {
    // A refresh of its own: the follow-ups of the last one are over.
    cancelFollowUp();
    // The count is reset here and not in queueRequest, because follow-ups go through queueRequest
    // too and would otherwise never reach their limit.
    _followUpRounds = 0;
    queueRequest();
}

void ZT_ZentrelViewController::queueRequest() {
    std::weak_ptr<const bool> stay;
    {
        std::lock_guard lock(_shared->mutex);
        // Only a weak copy is taken. Shared keeps the sole lasting reference, so replacing the
        // token there expires every request made before.
        stay = _shared->stay;
    }
    // The operation owns Shared but not the controller: it can finish its bookkeeping on the
    // request time even when the controller has gone in the meantime.
    ZT_ZentrelManager::current()->operationQueue()->addOperation(
        [shared = _shared, weak = weak_from_this(), stay] { requestServerInBackground(shared, weak, stay); });
}

void ZT_ZentrelViewController::bannerLeftWindow() {
    {
        std::lock_guard lock(_shared->mutex);
        // Dropping the old token makes the answers of earlier requests count as expired. A fresh
        // one takes its place so that requests made from now on are heard again.
        _shared->stay = std::make_shared<const bool>(true);
    }
    // Pictures on their way and follow-ups waiting were for that screen too.
    ++_candidateGeneration;
    cancelFollowUp();
}

void ZT_ZentrelViewController::requestServerInBackground(const std::shared_ptr<Shared>& shared,
                                                         const std::weak_ptr<ZT_ZentrelViewController>& weak,
                                                         const std::weak_ptr<const bool>& stay) {
    // The time of the request is taken before it is posted: its answer may be
    // handled on the main thread before this thread runs on.
    Date before;
    Date sentAt = Date::now();
    // Becomes true once the new time has been written. If getRequestData throws before that,
    // untime must leave the stored time alone, as nothing has been saved in before.
    bool timed = false;
    // Gives the previous time back for a request that did not go out, unless another request has
    // written its own since. With before at 10:00 and sentAt at 10:05, a stored 10:05 returns to
    // 10:00, but a stored 10:06 stays.
    auto untime = [&] {
        std::lock_guard lock(shared->mutex);
        if (timed && shared->lastRequestTime == sentAt) shared->lastRequestTime = before;
    };
    try {
        std::shared_ptr<ZT_ZentrelDelegateWrapper> wrapper;
        std::vector<std::string> failed;
        {
            // Both are copied and the mutex is released before the delegate is asked anything. A
            // getter that called back into a method taking this mutex would otherwise block for
            // good.
            std::lock_guard lock(shared->mutex);
            wrapper = shared->wrapper;
            failed = shared->failedNetworkNames;
        }
        if (!wrapper) return;  // no delegate yet: nothing goes out
        auto data = getRequestData(*wrapper, failed);
        auto c = std::make_shared<Caller>();
        c->controller = weak;
        c->stay = stay;
        {
            std::lock_guard lock(shared->mutex);
            before = shared->lastRequestTime;
            shared->lastRequestTime = sentAt;
            timed = true;
        }
        bool sent = ZT_ZentrelManager::current()->adRequestManager()->beginRequestAdWithDelegateFinishedSelectorFailedSelector(
            data, c, &Caller::adRetrieved, &Caller::failedToRetrieveAd);
        if (!sent) {
            untime();
            // A request that cannot be written (a text that is not UTF-8)
            // is a failed request, not silence.
            RunLoop::main().post([weak] {
                if (auto controller = weak.lock()) controller->failedToRetrieveAd();
            });
        }
    } catch (...) {
        untime();
        ZT_logCaughtExceptionAndUpload();
    }
}

std::shared_ptr<ZT_RequestData> ZT_ZentrelViewController::getRequestData(
    const ZT_ZentrelDelegateWrapper& w, const std::vector<std::string>& failedNetworkNames) {
    // Runs on the operation queue, and the delegate's getters with it, so a delegate has to cope
    // with being asked off the main thread.
    auto d = std::make_shared<ZT_RequestData>();
    d->publisher = w.getPublisherId();
    d->zone = w.getZone();
    d->placement = w.getPlacement();
    d->bundleId = platform::system::Bundle::main()->bundleIdentifier();
    d->adSizes = w.getAdSizes();
    d->category = w.getCategory();
    d->clientDateTime = ZT_DateParser::getClientDateTime();
    d->dateOfBirth = w.getDateOfBirth();
    d->adPool = "0";
    d->debugFlags = w.getDebugFlags();
    d->gender = w.getGender();
    d->ipAddress = w.getIpAddress();
    d->keywords = w.getKeywords();
    d->pubTargeting = w.getPubTargeting();
    d->crParms = w.getCrParms();
    d->locationCoordinates = w.getLocationInfo();
    d->noTrack = w.getNoTrack();
    d->postalCode = w.getPostalCode();
    d->areaCode = w.getAreaCode();
    d->searchString = w.getSearchString();
    d->userAgent = platform::base::format("%@;%@", platform::system::DeviceInfo::model(),
                                          platform::system::DeviceInfo::systemVersion());
    d->acceptLanguage = "";
    d->deviceId = platform::system::DeviceInfo::uniqueIdentifier();
    d->cookie = ZT_CookiesManager::current()->getRequestCookies();
    // Crids 12 and 7 go out as "12,7".
    d->rvCR = platform::base::join(failedNetworkNames, ",");
    return d;
}

void ZT_ZentrelViewController::cancelFollowUp() {
    // Zero stands for no call waiting, which makes cancelling twice harmless.
    if (_followUpCall) RunLoop::main().cancelPerform(_followUpCall);
    _followUpCall = 0;
}

// --- Answers ------------------------------------------------------------------------

void ZT_ZentrelViewController::failedToRetrieveAd() {
    if (auto w = zentrelDelegateWrapper()) w->callDidFailToReceiveAd();
}

void ZT_ZentrelViewController::handleAnswer(const std::shared_ptr<ZT_ResponseData>& answer) {
    guarded([&] {
        // An answer that is not JSON is no ad, said as such.
        if (!answer) {
            failedToRetrieveAd();
            return;
        }
        if (!answer->data || answer->data->empty()) {
            // An answer without candidates forgets the failed crids, so the next request excludes
            // none, and starts no follow-up round. An unreadable answer, handled above, keeps the
            // list.
            clearFailed();
            failedToRetrieveAd();
            return;
        }
        auto manager = ZT_ZentrelManager::current();
        manager->cookiesManager()->addResponseCookies(answer->cookie);
        manager->colorManager()->handleColorCollection(answer->color);
        // Stands in for candidates without a size of their own. It has to be set before the first
        // try, because handleAdData checks the size and a text ad is shown within tryNextCandidate
        // itself.
        _currentCustomAdSize = {static_cast<float>(answer->width), static_cast<float>(answer->height)};
        handleTransitions(std::nullopt);
        _adDataQueue->pushBackList(answer->data);
        tryNextCandidate();
    });
}

void ZT_ZentrelViewController::tryNextCandidate() {
    // True means the candidate was shown or is waiting for its picture or the mediation; a later
    // failure comes back through handleFailedRequest and resumes with the rest of the queue. False
    // means it was refused on the spot, so its crid is noted and the next one is taken.
    while (auto candidate = _adDataQueue->popFirst()) {
        if (handleAdData(candidate)) return;
        appendFailed(candidate);
    }
    candidatesUsedUp();
}

bool ZT_ZentrelViewController::handleAdData(const std::shared_ptr<ZT_AdData>& adData) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(adData, "adData");
    // Made current before the checks, since getCurrentAdSize reads the size from it.
    _currentAdData = adData;
    // Both marks belong to the previous candidate. Clearing them turns away its late confirmation
    // and lets the new candidate report a failure of its own.
    _waitingCustom.reset();
    _failedCustom.reset();
    std::uint64_t generation = ++_candidateGeneration;
    auto view = _zentrelView.lock();
    if (!view) return false;
    std::weak_ptr<ZT_ZentrelViewController> weak = weak_from_this();
    // Waits for the candidate's picture without blocking; what arrives after
    // another candidate took its place is dropped.
    auto whenPicture = [weak, generation, adData](const platform::net::Url& url,
                                                  std::function<void(ZentrelView&, ZT_ResourcesManager::ImagePtr)> then) {
        ZT_ZentrelManager::current()->resourcesManager()->loadImageByUrlInBackground(
            url, [weak, generation, adData, then = std::move(then)](ZT_ResourcesManager::ImagePtr image) {
                auto self = weak.lock();
                // The generation also rises when the banner leaves its window, while the candidate
                // stays the same; comparing candidates alone would let that picture through.
                if (!self || self->_candidateGeneration != generation || self->_currentAdData != adData) return;
                auto v = self->_zentrelView.lock();
                if (!v) return;
                guarded([&] { then(*v, std::move(image)); });
            });
    };

    // The kinds laid out by this client need a usable size before anything is loaded. A custom ad
    // is left to the delegate, so its size is not checked.
    bool ownKind = adData->dataType == 64 || adData->textAdType == 3 || adData->textAdType == 2;
    if (ownKind && !isUsableAdSize(getCurrentAdSize())) return false;
    // dataType is looked at before textAdType, so a candidate with 64 and textAdType 2 is shown as
    // an image.
    if (adData->dataType == 64) {
        auto url = pictureAddress(*adData);
        if (!hasClickData(*adData) || !url) return false;
        whenPicture(*url, [weak](ZentrelView& v, ZT_ResourcesManager::ImagePtr image) {
            // The callback that runs this step holds a strong reference for its whole duration, so
            // this lock cannot come back empty.
            auto self = weak.lock();
            // An image banner without its image is a failed candidate.
            if (!image) {
                // The loop in tryNextCandidate ended when the load was started; this notes the
                // crid and starts it again with the candidates still queued.
                self->handleFailedRequest();
                return;
            }
            auto imageView = v.showImageView(self->_currentAdData, std::move(image));
            self->handleSuccessfulRequest(imageView);
        });
        return true;
    }
    if (adData->textAdType == 3) {
        auto url = pictureAddress(*adData);
        if (!hasClickData(*adData) || !url) return false;
        // The text carries the ad; a missing icon leaves its place empty.
        whenPicture(*url, [weak](ZentrelView& v, ZT_ResourcesManager::ImagePtr icon) {
            auto self = weak.lock();
            auto textIconView = v.showTextIconView(self->_currentAdData, std::move(icon));
            self->handleSuccessfulRequest(textIconView);
        });
        return true;
    }
    if (adData->textAdType == 2) {
        if (!hasClickData(*adData)) return false;
        handleSuccessfulRequest(view->showTextView(adData));
        return true;
    }
    if (adData->textAdType == 0 && isCustom(*adData)) {
        // Nothing is counted as shown yet. The remaining candidates stay queued and the show
        // report is held back until confirmCustomAdShow accepts this candidate.
        _waitingCustom = adData;
        if (auto w = zentrelDelegateWrapper()) w->callShowCustomAd(adData->parms);
        return true;
    }
    return false;
}

void ZT_ZentrelViewController::handleFailedRequest() {
    // Both the picture step and customAdFailed check beforehand that the candidate that failed is
    // still the current one, so the right crid is noted.
    appendFailed(_currentAdData);
    tryNextCandidate();
}

void ZT_ZentrelViewController::candidatesUsedUp() {
    // A server whose every candidate fails is not asked again at once and
    // for ever: a few rounds, each after the minimum interval, then the
    // delegate hears that there is no ad.
    if (_followUpRounds >= kMaximumFollowUpRounds) {
        failedToRetrieveAd();
        return;
    }
    ++_followUpRounds;
    double interval = ZT_ZentrelManager::current()->settings()->minimumIntervalBetweenRequests();
    double since = Date::now().timeIntervalSince(lastRequestTime());
    // With an interval of 30 seconds, 12 seconds since the last request leave a wait of 18, and 40
    // leave none. If the clock was set back and since is -5, the wait is held to 30. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp requires.
    double wait = std::clamp(interval - since, 0.0, std::max(interval, 0.0));
    cancelFollowUp();
    _followUpCall = RunLoop::main().performAfter(wait, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        // The call has run, so its handle is forgotten first; a later cancelFollowUp then has
        // nothing to cancel.
        self->_followUpCall = 0;
        auto manager = ZT_ZentrelManager::current();
        // Asked when the wait is over, because the application may have become inactive since. The
        // round is then used up without a request.
        if (manager->isApplicationActive() && manager->isServerReachable()) self->queueRequest();
    });
}

void ZT_ZentrelViewController::handleSuccessfulRequest(const std::shared_ptr<platform::ui::View>& newView) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(newView, "newView");
    auto view = _zentrelView.lock();
    if (!view) return;
    if (_isClosed) view->open();
    Size size = getCurrentAdSize();
    auto wrapper = zentrelDelegateWrapper();
    // The delegate hears of the size before the new view comes in, and only on a change: after a
    // 320x50 ad another 320x50 sends nothing, a 300x50 does.
    if (size.width != _currentAdSize.width || size.height != _currentAdSize.height) {
        if (wrapper) wrapper->callAdSizeChanged(size);
        _currentAdSize = size;
    }
    view->performTransition(newView);
    finishSuccessfulRequest();
    // Comes last, so the queue and the failed crids are already cleared if the delegate asks for
    // another ad from inside this notice.
    if (wrapper) wrapper->callDidReceiveAd();
}

void ZT_ZentrelViewController::finishSuccessfulRequest() {
    // Leftover candidates would otherwise stand in front of those of the next answer, which are
    // added at the back.
    _adDataQueue->clear();
    if (_currentAdData) ZT_CookiesManager::current()->addResponseCookies(_currentAdData->cookie);
    clearFailed();
    // Posted so that the report goes out after the current step, including the delegate's notice.
    // The shown candidate is carried along because another may be current by then, and its
    // cookies, added above, are already among those the report sends.
    RunLoop::main().post([weak = weak_from_this(), shown = _currentAdData] {
        if (auto self = weak.lock()) guarded([&] { self->trackAd(shown); });
    });
}

ZT_ZentrelViewController::Size ZT_ZentrelViewController::getCurrentAdSize() const {
    // A size with a zero side is not used at all: for 320x0 both sides come from the answer's own
    // size, not just the missing one.
    if (_currentAdData && _currentAdData->adType && _currentAdData->adType->width != 0 &&
        _currentAdData->adType->height != 0)
        return {static_cast<float>(_currentAdData->adType->width), static_cast<float>(_currentAdData->adType->height)};
    return _currentCustomAdSize;
}

// --- Reports ------------------------------------------------------------------------

void ZT_ZentrelViewController::trackAd(const std::shared_ptr<ZT_AdData>& shown) {
    auto manager = ZT_ZentrelManager::current();
    // A report that falls into an inactive phase is dropped, not kept for later.
    if (!shown || !manager->isApplicationActive() || !manager->isServerReachable()) return;
    auto data = getTrackData(shown);
    if (!data) return;
    manager->adRequestManager()->beginAdTrackRequestWithDelegateFinishedSelectorFailedSelector(
        data, caller(), &Caller::ignore, &Caller::ignore);
}

std::shared_ptr<ZT_TrkRequestData> ZT_ZentrelViewController::getTrackData(const std::shared_ptr<ZT_AdData>& shown) const {
    auto wrapper = zentrelDelegateWrapper();
    // Without a delegate there is no publisher or zone to name, and trackAd sends nothing.
    if (!wrapper) return nullptr;
    auto d = std::make_shared<ZT_TrkRequestData>();
    d->cookie = ZT_CookiesManager::current()->getRequestCookies();
    d->encData = shown ? shown->iTrkData : std::nullopt;
    d->placement = wrapper->getPlacement();
    d->publisher = wrapper->getPublisherId();
    d->zone = wrapper->getZone();
    return d;
}

void ZT_ZentrelViewController::trackClick() {
    auto data = getClickRequestData();
    ZT_ZentrelManager::current()->adRequestManager()->beginClickTrackRequestWithDelegateFinishedSelectorFailedSelector(
        data, caller(), &Caller::ignoreAnswer, &Caller::ignore);
}

std::shared_ptr<ZT_ClkRequestData> ZT_ZentrelViewController::getClickRequestData() const {
    auto d = std::make_shared<ZT_ClkRequestData>();
    d->encData = _currentAdData ? _currentAdData->clkData : std::nullopt;
    d->cookie = ZT_CookiesManager::current()->getRequestCookies();
    auto wrapper = zentrelDelegateWrapper();
    // A missing wrapper leaves the address empty and the click is still reported, whereas
    // getTrackData gives up in that case.
    d->ipAddress = wrapper ? wrapper->getIpAddress() : std::string();
    d->deviceId = platform::system::DeviceInfo::uniqueIdentifier();
    return d;
}

// --- The mediation's reports ------------------------------------------------------------

void ZT_ZentrelViewController::customAdClicked() {
    // Posted, so the mediation's call returns before the report is put together. The click counts
    // for the candidate that is current when the step runs.
    RunLoop::main().post([weak = weak_from_this()] {
        if (auto self = weak.lock()) guarded([&] { self->trackClick(); });
    });
}

void ZT_ZentrelViewController::customAdFailed() {
    // A failure while the current candidate is custom moves on, also after
    // the candidate was confirmed (a network whose fresh request failed after
    // it had shown its ad); a second failure of the same candidate does not.
    auto failed = _currentAdData;
    if (!failed || !isCustom(*failed) || failed == _failedCustom) return;
    // From here on a confirmation of the same candidate is refused, since the step below is about
    // to move on to the next one.
    _waitingCustom.reset();
    // Remembered by identity until handleAdData takes up another candidate, so repeated failures
    // queue a single step.
    _failedCustom = failed;
    // The step acts on the candidate that failed; if another one has taken
    // its place meanwhile, there is nothing left to do for it.
    RunLoop::main().performAfter(0.5, [weak = weak_from_this(), failed] {
        auto self = weak.lock();
        if (!self || self->_currentAdData != failed) return;
        guarded([&] { self->handleFailedRequest(); });
    });
}

void ZT_ZentrelViewController::confirmCustomAdShow() {
    // Only the candidate waiting for the mediation can be confirmed: a late or
    // second confirmation sends no second show report.
    if (!_waitingCustom || _waitingCustom != _currentAdData) return;
    _waitingCustom.reset();
    // No view is put in and callDidReceiveAd is not sent for a custom ad; what remains is clearing
    // the queue and the failed crids, taking over the cookies and posting the show report.
    finishSuccessfulRequest();
}
