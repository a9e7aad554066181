/*
 * Gives a waiting form of the asynchronous send, and holds the windows that pages open by
 * themselves until their first request is known. A page registers with whenWindowOpens and notes
 * each address through windowAsked; the browser listener set by holdNewWindows pairs an arriving
 * window with the oldest noted address. The window runs up to its first document request, which is
 * failed and handed to the page while the window is closed. The pages and held windows live in one
 * Openers under its own mutex. A new run clears them, so pages register after holdNewWindows has
 * run in it.
 */
#include "platform/web/Transport.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <vector>
#include <memory>
#include <mutex>

#include "platform/web/PageReaders.h"

namespace platform::web {

Reply Transport::call(const std::string& method, json::Object params, const std::string& sessionId, double seconds) {
    struct Slot {
        std::mutex mutex;
        std::condition_variable cv;
        std::optional<Reply> reply;
    };
    // Shared with the reply handler, because an answer may still come after the wait has timed out
    // and this call has returned.
    auto slot = std::make_shared<Slot>();
    send(method, std::move(params), sessionId, [slot](Reply reply) {
        std::lock_guard lock(slot->mutex);
        slot->reply = std::move(reply);
        slot->cv.notify_all();
    });
    std::unique_lock lock(slot->mutex);
    // The predicate covers an answer that came before the wait began, as well as spurious wakeups.
    // On the thread that delivers the answer, this would hold up the very reply it waits for until
    // the time runs out.
    if (!slot->cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return slot->reply.has_value(); }))
        return Reply{{}, WebError::of(WebError::Code::TimedOut)};
    return std::move(*slot->reply);
}

namespace {

using detail::str;

}  // namespace

struct Transport::Openers {
    // Let go before anything is sent or a page is called, since the page may call back into
    // windowAsked or forgetOpener, which lock it again.
    std::mutex mutex;
    std::uint64_t run = 0;  // the run whose windows are held
    struct Opener {
        WindowRequested requested;
        std::deque<std::string> asked;  // addresses of windows asked for that have not come
    };
    std::map<std::string, Opener> pages;
    // What forgetOpener needs to find an opener's windows and close them.
    struct Held {
        std::string opener;
        std::string target;
    };
    std::map<std::string, Held> held;  // by session
};

std::shared_ptr<Transport::Openers> Transport::openers() {
    std::lock_guard lock(_openersMutex);
    if (!_openers) _openers = std::make_shared<Openers>();
    return _openers;
}

void Transport::holdNewWindows() {
    auto state = openers();
    std::uint64_t current = run();
    {
        std::lock_guard lock(state->mutex);
        // Run 0 means no engine. The listener and auto-attach are set once a run: a second call in
        // run 1 returns here, and the first call in run 2 clears what run 1 left.
        if (current == 0 || state->run == current) return;
        state->run = current;
        state->pages.clear();
        state->held.clear();
    }
    std::weak_ptr<Openers> weak = state;
    // Listening starts before Target.setAutoAttach is sent below, so no attached window goes
    // unheard. The handler has a weak hold on the state and does nothing once that is gone.
    listen("", [this, weak](const Event& event) {
        if (event.method != "Target.attachedToTarget") return;
        auto state = weak.lock();
        if (!state) return;
        std::string session = str(event.params.member("sessionId"));
        const json::Value* info = event.params.member("targetInfo");
        // Our own attaching is told so too: only windows held at their start are of interest.
        const json::Value* waiting = event.params.member("waitingForDebugger");
        if (session.empty() || !info || !waiting || !waiting->boolean().value_or(false)) return;
        std::string target = str(info->member("targetId")), opener = str(info->member("openerId"));
        if (opener.empty()) {
            // One of ours (or one the engine opened at its start): on its way at once.
            send("Runtime.runIfWaitingForDebugger", {}, session, {});
            // The program attaches to its own windows in openWindow, with a session of their own,
            // so this automatic one is dropped.
            send("Target.detachFromTarget", json::Object{{"sessionId", json::Value(session)}}, "", {});
            return;
        }
        WindowRequested requested;
        std::optional<std::string> url;
        {
            std::lock_guard lock(state->mutex);
            // Windows are matched to addresses by order: after asking for A and then B, the first
            // window to come takes A and the second takes B.
            if (auto it = state->pages.find(opener); it != state->pages.end()) {
                requested = it->second.requested;
                if (!it->second.asked.empty()) {
                    url = it->second.asked.front();
                    it->second.asked.pop_front();
                }
            }
            // Noted under the same lock as the lookup, so a forgetOpener on another thread either
            // removes the page before it is found here or finds this window in held.
            if (requested && url && isWebAddress(*url)) state->held[session] = Openers::Held{opener, target};
        }
        if (!requested || !url || !isWebAddress(*url)) {
            send("Target.closeTarget", json::Object{{"targetId", json::Value(target)}}, "", {});
            // Told just to a known page with a noted address that is no web address. With no known
            // opener or no noted address, the window closes silently.
            if (requested && url) requested(std::nullopt);
            return;
        }
        // Let go as far as its first request, which goes no further.
        listen(session, [this, weak, session, target, requested](const Event& event) {
            if (event.method != "Fetch.requestPaused") return;
            send("Fetch.failRequest",
                 json::Object{{"requestId", json::Value(str(event.params.member("requestId")))},
                              {"errorReason", json::Value("Aborted")}},
                 session, {});
            send("Target.closeTarget", json::Object{{"targetId", json::Value(target)}}, "", {});
            // Forgotten before the page is told, so that further paused requests of this window
            // are not handed on as well.
            forget(session);
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->mutex);
                state->held.erase(session);
            }
            // Stays empty if the event carries no request; the page still gets a Navigation then,
            // not nullopt.
            Navigation navigation;
            if (auto* request = event.params.member("request")) {
                navigation = Navigation{str(request->member("url")), str(request->member("method"))};
                navigation.body = str(request->member("postData"));
            }
            requested(std::move(navigation));
        });
        send("Fetch.enable",
             json::Object{{"patterns", json::Value(json::Array{json::Value(json::Object{
                                           {"urlPattern", json::Value("*")},
                                           {"resourceType", json::Value("Document")},
                                           {"requestStage", json::Value("Request")}})})}},
             session, {});
        // Must follow Fetch.enable: a window let go earlier could send its first request before
        // anything pauses it.
        send("Runtime.runIfWaitingForDebugger", {}, session, {});
    });
    send("Target.setAutoAttach",
         json::Object{{"autoAttach", json::Value(true)},
                      {"waitForDebuggerOnStart", json::Value(true)},
                      {"flatten", json::Value(true)},
                      {"filter", json::Value(json::Array{json::Value(json::Object{{"type", json::Value("page")}})})}},
         "", {});
}

void Transport::whenWindowOpens(const std::string& openerTargetId, WindowRequested requested) {
    auto state = openers();
    std::lock_guard lock(state->mutex);
    // Registering the same opener again replaces its callback and drops the addresses noted so
    // far.
    state->pages[openerTargetId] = Openers::Opener{std::move(requested), {}};
}

void Transport::windowAsked(const std::string& openerTargetId, const std::string& url) {
    auto state = openers();
    std::lock_guard lock(state->mutex);
    // An unknown opener is ignored. With 64 addresses waiting the next is dropped, so windows that
    // do not come cannot grow the list without end.
    if (auto it = state->pages.find(openerTargetId); it != state->pages.end() && it->second.asked.size() < 64)
        it->second.asked.push_back(url);
}

void Transport::forgetOpener(const std::string& openerTargetId) {
    auto state = openers();
    std::vector<std::pair<std::string, std::string>> windows;
    {
        std::lock_guard lock(state->mutex);
        // With the page gone, a window of its that comes later is closed on arrival.
        state->pages.erase(openerTargetId);
        for (auto it = state->held.begin(); it != state->held.end();) {
            if (it->second.opener != openerTargetId) {
                ++it;
                continue;
            }
            windows.emplace_back(it->first, it->second.target);
            it = state->held.erase(it);
        }
    }
    // The list was gathered under the lock, and the closing is done outside it.
    for (auto& [session, target] : windows) {
        forget(session);
        send("Target.closeTarget", json::Object{{"targetId", json::Value(target)}}, "", {});
    }
}

}  // namespace platform::web
