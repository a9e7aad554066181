#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/web/Navigation.h"

namespace platform::web {

// Where the page's load is, and what the page asked for after an input that
// is not decided yet. Its rules live here rather than in the order of the
// page's calls. Plain state: the page tells its client and holds the clock.
class LoadTracker {
public:
    enum class State {
        Idle,       // no load: the page shown stays
        Requested,  // begun; which of the engine's loads it is is not known yet
        Loading,    // the engine's load (its loader) is known
        Finishing,  // its load event came; its history and text are being read
    };
    State state() const { return _state; }
    bool isLoading() const { return _state != State::Idle; }
    // Counts one up at each beginning and end, so that an answer meant for a
    // load that has ended finds it gone.
    std::uint64_t serial() const { return _serial; }
    bool isCurrent(std::uint64_t serial) const { return serial == _serial && isLoading(); }

    // A load begins: Requested.
    void begin();
    // The engine's load, once known; empty until then, and for a document
    // given as text a name of its own.
    const std::string& loader() const { return _loader; }
    void setLoader(std::string loader);
    // The address the load's request is at now (after its redirects).
    const std::string& address() const { return _address; }
    void setAddress(std::string address) { _address = std::move(address); }
    // The load event came: Finishing. False when there is no load, or its
    // event came already.
    bool loadEventFired();
    // Finished, failed or stopped: Idle.
    void end();
    // The load's document has painted (it is shown as it arrives from now
    // on): true the first time.
    bool painted() { return !std::exchange(_painted, true); }
    bool hasPainted() const { return _painted && isLoading(); }

    // Our own navigation, allowed already, until the engine asks about its
    // request; it lives with its load.
    std::optional<Navigation>& own() { return _own; }

    // After an input: the engine said that the page asked to navigate, and
    // the page's script counted new windows it asked for that have not
    // arrived yet. The clock is held until each is decided.
    bool navigationRequested() const { return _navigationRequested; }
    // The engine said the page asks to navigate to `url` for `reason`.
    void navigationRequested(const std::string& url, std::string reason);
    // What kind of navigation the page asked for to `url`, once (Other when
    // it did not say).
    NavigationKind kindOf(const std::string& url);
    // An input begins: what it asks is counted afresh.
    void inputBegan() { _navigationRequested = false; }
    void asksCounted(std::int64_t count) { _asksPending += count; }
    bool awaitsNavigation() const { return _navigationRequested || _asksPending > 0; }
    // An input's hold is kept while something it asked awaits its decision:
    // true when the caller's hold is kept so (release it otherwise).
    bool keepHoldForNavigation();
    // A window asked for arrived: true when nothing else awaits, so that the
    // navigation counts as decided.
    bool askArrived() { return --_asksPending <= 0 && !_navigationRequested; }
    // What was asked is decided (loading or refused): true when the kept
    // hold is to be released now.
    bool navigationDecided();
    // The window went: nothing is asked any more.
    void forgetAsks();

    // The answers (by the engine's request) whose headers were let through to
    // the engine: a failure of their body is the engine's to show. Kept
    // across loads, as a body may fail after its load was replaced.
    void letThrough(const std::string& request);
    bool wasLetThrough(const std::string& request) const { return _letThrough.count(request) > 0; }

private:
    // A load begins or ends: what belonged to the last one goes.
    void startOver(State state);

    State _state = State::Idle;
    std::uint64_t _serial = 0;
    std::string _loader;
    std::string _address;
    bool _painted = false;
    std::optional<Navigation> _own;
    bool _navigationRequested = false;
    std::map<std::string, std::string> _requestedReasons;  // url -> reason of the page's own navigations
    bool _heldForNavigation = false;
    std::int64_t _asksPending = 0;
    std::set<std::string> _letThrough;
};

}  // namespace platform::web
