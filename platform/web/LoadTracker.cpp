/*
 * Holds the state of a page's load beside what the page asked for, and changes both as events come
 * in. A load runs from Requested through Loading and Finishing to Idle, and its fields are reset
 * together at both ends. Requests, holds, blocked windows and certificate codes outlast that reset
 * and have their own events to clear them.
 */
#include "platform/web/LoadTracker.h"

namespace platform::web {

void LoadTracker::onBegan() { startOver(State::Requested); }

void LoadTracker::onEnded() { startOver(State::Idle); }

void LoadTracker::startOver(State state) {
    _state = state;
    _painted = false;
    ++_serial;
    _loader.clear();
    _address.clear();
    _own.reset();
}

void LoadTracker::onLoaderKnown(std::string loader) {
    _loader = std::move(loader);
    // Only Requested moves on, so a loader named again while Finishing replaces the name without
    // reopening the load.
    if (_state == State::Requested && !_loader.empty()) _state = State::Loading;
}

void LoadTracker::onLoadEvent() {
    if (awaitsLoadEvent()) _state = State::Finishing;
}

void LoadTracker::onNavigationRequested(const std::string& url, std::string reason) {
    // Requests that are never seen would pile up, so the whole map is dropped once it holds 33
    // entries; a forgotten address then reads as Other.
    if (_requestedReasons.size() > 32) _requestedReasons.clear();
    _requestedReasons[url] = std::move(reason);
    _navigationRequested = true;
}

NavigationKind LoadTracker::kindOf(const std::string& url) const {
    auto it = _requestedReasons.find(url);
    if (it == _requestedReasons.end()) return NavigationKind::Other;
    const std::string& reason = it->second;
    if (reason == "anchorClick") return NavigationKind::Link;
    if (reason.rfind("formSubmission", 0) == 0) return NavigationKind::Form;
    if (reason == "reload") return NavigationKind::Reload;
    return NavigationKind::Other;
}

void LoadTracker::onWindowAsked(ClockHold::Hold hold) {
    ++_asksPending;
    // One hold keeps the clock for every window on its way.
    if (!_asksHold) _asksHold = std::move(hold);
    else hold.release();
}

void LoadTracker::onWindowBlocked(const std::string& url) {
    _lastBlockedWindow = url;
    ++_blockedWindows;
}

void LoadTracker::onBlockedWindowsTaken() {
    _blockedWindows = 0;
    _lastBlockedWindow.reset();
}

void LoadTracker::onWindowArrived() {
    if (--_asksPending > 0) return;
    _asksHold.release();
    // With a navigation still undecided the input's hold stays, and onNavigationDecided() lets it
    // go later.
    if (!_navigationRequested) releaseNavigationHoldIfDecided();
}

void LoadTracker::onInputHandled(ClockHold::Hold hold) {
    if (awaitsNavigation() && !_navigationHold) _navigationHold = std::move(hold);
    else hold.release();
}

void LoadTracker::onNavigationDecided() {
    _navigationRequested = false;
    releaseNavigationHoldIfDecided();
}

void LoadTracker::releaseNavigationHoldIfDecided() {
    // Both ways of deciding meet here: a decided navigation must not free the input's hold while a
    // window is still awaited.
    if (_asksPending <= 0) _navigationHold.release();
}

std::optional<std::string> LoadTracker::certificateErrorAt(const std::string& url) const {
    auto it = _certificateErrors.find(url);
    if (it == _certificateErrors.end()) return std::nullopt;
    return it->second;
}

void LoadTracker::onCertificateError(const std::string& url, std::string code) {
    if (_certificateErrors.size() > 16) _certificateErrors.clear();
    _certificateErrors[url] = std::move(code);
}

void LoadTracker::onWindowGone() {
    _navigationRequested = false;
    _navigationHold.release();
    _asksPending = 0;
    _asksHold.release();
    onBlockedWindowsTaken();
}

}  // namespace platform::web
