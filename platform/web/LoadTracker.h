#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/web/ClockHold.h"
#include "platform/web/Navigation.h"

namespace platform::web {

// Everything the page knows of its load: where the load is, what the page
// asked for after an input that is not decided yet, the windows it asked
// for, and why the engine refused a certificate. Its rules live here rather
// than in the order of the page's calls. Events are named on...(); the rest
// only answers. The page tells its client; the holds of the clock that wait
// for a navigation to be decided are kept here.
class LoadTracker {
public:
    enum class State {
        Idle,       // no load: the page shown stays
        Requested,  // begun; which of the engine's loads it is is not known yet
        Loading,    // the engine's load (its loader) is known
        Finishing,  // its load event came; its history and text are being read
    };

    // --- Questions ---
    State state() const { return _state; }
    bool isLoading() const { return _state != State::Idle; }
    // Counts one up at each beginning and end, so that an answer meant for a
    // load that has ended finds it gone.
    std::uint64_t serial() const { return _serial; }
    bool isCurrent(std::uint64_t serial) const { return serial == _serial && isLoading(); }
    // The engine's load, once known; empty until then, and for a document
    // given as text a name of its own.
    const std::string& loader() const { return _loader; }
    // The address the load's request is at now (after its redirects).
    const std::string& address() const { return _address; }
    // Whether a load event now finishes the load: a load goes on and its
    // event has not come yet.
    bool awaitsLoadEvent() const { return _state == State::Requested || _state == State::Loading; }
    // Whether the load's document has painted (it is shown as it arrives from then on).
    bool hasPainted() const { return _painted && isLoading(); }
    // The page's own navigation, allowed already, until the engine asks
    // about its request.
    const std::optional<Navigation>& ownNavigation() const { return _own; }
    // Whether the engine said, since the last input, that the page asked to navigate.
    bool isNavigationRequested() const { return _navigationRequested; }
    // What kind of navigation the page asked for to `url` (Other when it did not say).
    NavigationKind kindOf(const std::string& url) const;
    // Whether something an input asked for awaits its decision: a navigation,
    // or a new window that has not arrived.
    bool awaitsNavigation() const { return _navigationRequested || _asksPending > 0; }
    // Windows asked for that the engine's blocker kept, since they were last
    // handed out, and the address of the last of them.
    int blockedWindows() const { return _blockedWindows; }
    const std::optional<std::string>& lastBlockedWindow() const { return _lastBlockedWindow; }
    // The engine's code for the certificate it refused at `url`, if it did.
    std::optional<std::string> certificateErrorAt(const std::string& url) const;

    // --- Events of the load ---
    // A load begins: Requested. What belonged to the last one goes.
    void onBegan();
    // The engine's load is known: Loading.
    void onLoaderKnown(std::string loader);
    // The load's request is at another address (its first, or a redirect).
    void onAddressChanged(std::string address) { _address = std::move(address); }
    // The page's own navigation goes to the engine; its request has passed.
    void onOwnNavigationSent(Navigation navigation) { _own = std::move(navigation); }
    void onOwnRequestPassed() { _own.reset(); }
    // The load event came: Finishing (nothing unless awaitsLoadEvent()).
    void onLoadEvent();
    // Finished, failed or stopped: Idle.
    void onEnded();
    // The load's document painted.
    void onPainted() { _painted = true; }

    // --- Events of what the page asks for ---
    // An input begins: what it asks is counted afresh.
    void onInputBegan() { _navigationRequested = false; }
    // The engine said the page asks to navigate to `url` for `reason`.
    void onNavigationRequested(const std::string& url, std::string reason);
    // The request for `url` was seen: the reason it was asked for is used up.
    void onRequestSeen(const std::string& url) { _requestedReasons.erase(url); }
    // The page asked for a new window; `hold` holds the clock until it arrives.
    void onWindowAsked(ClockHold::Hold hold);
    // The engine's blocker kept a window the page asked for at `url`.
    void onWindowBlocked(const std::string& url);
    // The windows the blocker kept are handed out: none is left.
    void onBlockedWindowsTaken();
    // A window asked for arrived (or was dropped).
    void onWindowArrived();
    // The input was handled: `hold` is kept while something it asked awaits
    // its decision (one such hold at most), and released otherwise.
    void onInputHandled(ClockHold::Hold hold);
    // What was asked is decided (loading or refused).
    void onNavigationDecided();
    // The engine refused the certificate at `url` with `code`.
    void onCertificateError(const std::string& url, std::string code);
    // A failed answer read the refused certificates: they are forgotten.
    void onCertificateErrorsRead() { _certificateErrors.clear(); }
    // The window went: nothing is asked any more.
    void onWindowGone();

private:
    // A load begins or ends: what belonged to the last one goes.
    void startOver(State state);
    // Lets go of the hold kept for a navigation once nothing awaits a window.
    void releaseNavigationHoldIfDecided();

    State _state = State::Idle;
    std::uint64_t _serial = 0;
    std::string _loader;
    std::string _address;
    bool _painted = false;
    std::optional<Navigation> _own;

    bool _navigationRequested = false;
    std::map<std::string, std::string> _requestedReasons;  // url -> reason of the page's own navigations
    ClockHold::Hold _navigationHold;                        // an input's hold, while what it asked awaits
    std::int64_t _asksPending = 0;
    ClockHold::Hold _asksHold;  // held while a window asked for has not arrived
    int _blockedWindows = 0;
    std::optional<std::string> _lastBlockedWindow;
    // The engine refuses a bad certificate before the answer's failure tells
    // why: its code waits here, by address, for the failure to read it.
    std::map<std::string, std::string> _certificateErrors;
};

}  // namespace platform::web
