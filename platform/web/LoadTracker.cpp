#include "platform/web/LoadTracker.h"

namespace platform::web {

void LoadTracker::begin() { startOver(State::Requested); }

void LoadTracker::startOver(State state) {
    _state = state;
    _painted = false;
    ++_serial;
    _loader.clear();
    _address.clear();
    _own.reset();
}

void LoadTracker::setLoader(std::string loader) {
    _loader = std::move(loader);
    if (_state == State::Requested && !_loader.empty()) _state = State::Loading;
}

bool LoadTracker::loadEventFired() {
    if (_state == State::Idle || _state == State::Finishing) return false;
    _state = State::Finishing;
    return true;
}

void LoadTracker::end() { startOver(State::Idle); }

void LoadTracker::navigationRequested(const std::string& url, std::string reason) {
    if (_requestedReasons.size() > 32) _requestedReasons.clear();
    _requestedReasons[url] = std::move(reason);
    _navigationRequested = true;
}

NavigationKind LoadTracker::kindOf(const std::string& url) {
    auto it = _requestedReasons.find(url);
    if (it == _requestedReasons.end()) return NavigationKind::Other;
    NavigationKind kind = NavigationKind::Other;
    const std::string& reason = it->second;
    if (reason == "anchorClick") kind = NavigationKind::Link;
    else if (reason.rfind("formSubmission", 0) == 0) kind = NavigationKind::Form;
    else if (reason == "reload") kind = NavigationKind::Reload;
    _requestedReasons.erase(it);
    return kind;
}

bool LoadTracker::keepHoldForNavigation() {
    if (!awaitsNavigation() || _heldForNavigation) return false;
    _heldForNavigation = true;
    return true;
}

bool LoadTracker::navigationDecided() {
    _navigationRequested = false;
    if (_asksPending > 0 || !_heldForNavigation) return false;
    _heldForNavigation = false;
    return true;
}

void LoadTracker::forgetAsks() {
    _navigationRequested = false;
    _heldForNavigation = false;
    _asksPending = 0;
}

void LoadTracker::letThrough(const std::string& request) {
    // The last few are enough: a body fails within its own load or the next.
    if (_letThrough.size() >= 16) _letThrough.clear();
    _letThrough.insert(request);
}

}  // namespace platform::web
