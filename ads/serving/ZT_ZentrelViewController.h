#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ads/serving/ZT_Value.h"
#include "platform/graphics/Geometry.h"

class ZentrelView;
class ZT_AdData;
class ZT_AdDataQueue;
class ZT_AdImageView;
class ZT_AdTextIconView;
class ZT_AdTextView;
class ZT_ClkRequestData;
class ZT_ClkResponseData;
class ZT_CloseButtonView;
class ZT_RequestData;
class ZT_ResponseData;
class ZT_TransitionDescriptor;
class ZT_TrkRequestData;
class ZT_ZentrelDelegateWrapper;
namespace platform::ui {
class View;
}

// The logic behind one banner: when the ad server may be asked, the ad
// request, the walk over each answer's candidates (drawn, handed to the
// mediation, or failed and remembered for "rvCR"), the show and click
// reports, and the notices to the delegate.
//
// Threads: the request is built and sent on the service object's operation
// queue; everything else runs on the main thread. What both use (the
// delegate wrapper, the time of the last request, the failed list) is kept
// under one lock. Callbacks reach the controller through weak references,
// so it is only ever destroyed on the main thread.
class ZT_ZentrelViewController : public std::enable_shared_from_this<ZT_ZentrelViewController> {
public:
    using Size = platform::graphics::Size;

    // Rounds of new requests after the candidates of an answer are used up,
    // per refresh; then the banner tells its delegate it has no ad.
    static constexpr int kMaximumFollowUpRounds = 3;

    explicit ZT_ZentrelViewController(const std::shared_ptr<ZentrelView>& zentrelView);
    ~ZT_ZentrelViewController();
    ZT_ZentrelViewController(const ZT_ZentrelViewController&) = delete;
    ZT_ZentrelViewController& operator=(const ZT_ZentrelViewController&) = delete;

    // --- Properties --------------------------------------------------------
    std::shared_ptr<ZentrelView> zentrelView() const { return _zentrelView.lock(); }
    std::shared_ptr<ZT_ZentrelDelegateWrapper> zentrelDelegateWrapper() const;
    void setZentrelDelegateWrapper(std::shared_ptr<ZT_ZentrelDelegateWrapper> wrapper);
    const std::shared_ptr<ZT_AdTextView>& adTextView() const { return _adTextView; }
    void setAdTextView(std::shared_ptr<ZT_AdTextView> view) { _adTextView = std::move(view); }
    const std::shared_ptr<ZT_AdTextIconView>& adTextIconView() const { return _adTextIconView; }
    void setAdTextIconView(std::shared_ptr<ZT_AdTextIconView> view) { _adTextIconView = std::move(view); }
    const std::shared_ptr<ZT_AdImageView>& adImageView() const { return _adImageView; }
    void setAdImageView(std::shared_ptr<ZT_AdImageView> view) { _adImageView = std::move(view); }
    ZT_Date lastRequestTime() const;
    void setLastRequestTime(ZT_Date date);
    bool didAdMobReceiveAd() const { return _didAdMobReceiveAd; }
    void setDidAdMobReceiveAd(bool value) { _didAdMobReceiveAd = value; }
    bool isMobClixInitialized() const { return _isMobClixInitialized; }
    void setIsMobClixInitialized(bool value) { _isMobClixInitialized = value; }
    const std::shared_ptr<ZT_AdDataQueue>& adDataQueue() const { return _adDataQueue; }
    // A copy: the list changes on the main thread and is read while a request is built.
    std::vector<std::string> failedNetworkNames() const;
    const std::shared_ptr<ZT_AdData>& currentAdData() const { return _currentAdData; }
    void setCurrentAdData(std::shared_ptr<ZT_AdData> data) { _currentAdData = std::move(data); }
    std::shared_ptr<platform::ui::View> currentView() const { return _currentView.lock(); }
    void setCurrentView(const std::shared_ptr<platform::ui::View>& view) { _currentView = view; }
    const std::shared_ptr<ZT_CloseButtonView>& closeButtonView() const { return _closeButtonView; }
    void setCloseButtonView(std::shared_ptr<ZT_CloseButtonView> view) { _closeButtonView = std::move(view); }
    bool isClosed() const { return _isClosed; }
    void setIsClosed(bool closed) { _isClosed = closed; }
    Size currentAdSize() const { return _currentAdSize; }
    void setCurrentAdSize(Size size) { _currentAdSize = size; }
    Size currentCustomAdSize() const { return _currentCustomAdSize; }
    void setCurrentCustomAdSize(Size size) { _currentCustomAdSize = size; }
    const std::vector<std::shared_ptr<ZT_TransitionDescriptor>>& transitions() const { return _transitions; }

    // --- Transitions ---------------------------------------------------------
    // "flags.mask" items joined by ","; nil empties the list.
    void handleTransitions(const std::optional<std::string>& text);
    void addTransitionsForAndSubtypeMask(std::int32_t typeFlags, std::int32_t subtypeMask);
    void addTransitionsSubTypeMask(const std::string& type, std::int32_t subtypeMask);

    // --- Requests --------------------------------------------------------------
    // One ad request on the operation queue; it goes out only if the banner
    // has a delegate by then. Starts a new refresh (follow-up rounds counted anew).
    void requestServer();
    // requestServer, if the application is active and the server reachable.
    void requestServerForNewAd();
    static bool mayRequest();
    // Strictly more than the minimum interval since the last request went out.
    bool checkLastRequestTime() const;
    // The ad request as the delegate fills it, with the failed list as "rvCR".
    static std::shared_ptr<ZT_RequestData> getRequestData(const ZT_ZentrelDelegateWrapper& wrapper,
                                                          const std::vector<std::string>& failedNetworkNames);
    // Requests whose sending has been scheduled and not yet happened (a
    // follow-up waiting for the minimum interval).
    bool hasPendingFollowUp() const { return _followUpCall != 0; }
    int followUpRounds() const { return _followUpRounds; }

    // The banner left its window: the answers, pictures and follow-ups still
    // to come for that screen are dropped (nothing drawn, fetched or reported).
    void bannerLeftWindow();

    // --- Answers and candidates (main thread) ----------------------------
    // The ad request failed (also: its text could not be written, its answer
    // was not JSON, every candidate failed in every round).
    void failedToRetrieveAd();
    // Tries the candidate; false when it failed at once.
    bool handleAdData(const std::shared_ptr<ZT_AdData>& adData);
    // The current candidate failed: its crid joins the failed list, and the
    // next candidate is tried, or the server is asked again.
    void handleFailedRequest();
    void handleSuccessfulRequest(const std::shared_ptr<platform::ui::View>& newView);
    void finishSuccessfulRequest();
    Size getCurrentAdSize() const;

    // --- Reports (their outcome is not used) -------------------------------------
    void trackAd(const std::shared_ptr<ZT_AdData>& shown);
    std::shared_ptr<ZT_TrkRequestData> getTrackData(const std::shared_ptr<ZT_AdData>& shown) const;
    void trackClick();
    std::shared_ptr<ZT_ClkRequestData> getClickRequestData() const;

    // --- The mediation's reports --------------------------------------------------
    void customAdClicked();
    void customAdFailed();
    void confirmCustomAdShow();

private:
    struct Shared;
    struct Caller;
    static void requestServerInBackground(const std::shared_ptr<Shared>& shared,
                                          const std::weak_ptr<ZT_ZentrelViewController>& weak,
                                          const std::weak_ptr<const bool>& stay);
    void queueRequest();
    // The answer, brought from the operation queue.
    void handleAnswer(const std::shared_ptr<ZT_ResponseData>& answer);
    void tryNextCandidate();
    void candidatesUsedUp();
    void appendFailed(const std::shared_ptr<ZT_AdData>& adData);
    void clearFailed();
    void cancelFollowUp();
    // Runs `step` with the exception guard of answer handling.
    static void guarded(const std::function<void()>& step);
    std::shared_ptr<Caller> caller();

    std::weak_ptr<ZentrelView> _zentrelView;
    std::shared_ptr<Shared> _shared;
    std::shared_ptr<ZT_AdTextView> _adTextView;
    std::shared_ptr<ZT_AdImageView> _adImageView;
    std::shared_ptr<ZT_AdTextIconView> _adTextIconView;
    bool _didAdMobReceiveAd = false;
    bool _isMobClixInitialized = false;
    std::shared_ptr<ZT_AdDataQueue> _adDataQueue;
    std::shared_ptr<ZT_AdData> _currentAdData;
    std::weak_ptr<platform::ui::View> _currentView;
    std::shared_ptr<ZT_CloseButtonView> _closeButtonView;
    bool _isClosed = false;
    Size _currentAdSize{0, 0};
    Size _currentCustomAdSize{0, 0};
    std::vector<std::shared_ptr<ZT_TransitionDescriptor>> _transitions;

    // The custom candidate handed to the mediation and not yet reported on.
    std::shared_ptr<ZT_AdData> _waitingCustom;
    // The custom candidate whose failure step has been scheduled.
    std::shared_ptr<ZT_AdData> _failedCustom;
    // Bumped whenever another candidate is tried: pictures still on their way
    // for an earlier one are dropped when they come.
    std::uint64_t _candidateGeneration = 0;
    int _followUpRounds = 0;
    std::uint64_t _followUpCall = 0;
};
