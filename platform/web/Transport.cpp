#include "platform/web/Transport.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform::web {

Reply Transport::call(const std::string& method, json::Object params, const std::string& sessionId, double seconds) {
    struct Slot {
        std::mutex mutex;
        std::condition_variable cv;
        std::optional<Reply> reply;
    };
    auto slot = std::make_shared<Slot>();
    send(method, std::move(params), sessionId, [slot](Reply reply) {
        std::lock_guard lock(slot->mutex);
        slot->reply = std::move(reply);
        slot->cv.notify_all();
    });
    std::unique_lock lock(slot->mutex);
    if (!slot->cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return slot->reply.has_value(); }))
        return Reply{{}, WebError::of(WebError::Code::TimedOut)};
    return std::move(*slot->reply);
}

struct Transport::Openers {
    std::mutex mutex;
    std::uint64_t run = 0;  // the run whose windows are held
    std::map<std::string, WindowOpened> pages;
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
        if (current == 0 || state->run == current) return;
        state->run = current;
        state->pages.clear();
    }
    std::weak_ptr<Openers> weak = state;
    listen("", [this, weak](const Event& event) {
        if (event.method != "Target.attachedToTarget") return;
        auto state = weak.lock();
        if (!state) return;
        auto text = [](const json::Value* v) { return v && v->string() ? *v->string() : std::string(); };
        std::string session = text(event.params.member("sessionId"));
        const json::Value* info = event.params.member("targetInfo");
        // Our own attaching is told so too: only windows held at their start are of interest.
        const json::Value* waiting = event.params.member("waitingForDebugger");
        if (session.empty() || !info || !waiting || !waiting->boolean().value_or(false)) return;
        std::string target = text(info->member("targetId")), opener = text(info->member("openerId"));
        if (opener.empty()) {
            // One of ours (or one the engine opened at its start): on its way at once.
            send("Runtime.runIfWaitingForDebugger", {}, session, {});
            send("Target.detachFromTarget", json::Object{{"sessionId", json::Value(session)}}, "", {});
            return;
        }
        WindowOpened opened;
        {
            std::lock_guard lock(state->mutex);
            if (auto it = state->pages.find(opener); it != state->pages.end()) opened = it->second;
        }
        if (opened) return opened(session, target);
        send("Target.closeTarget", json::Object{{"targetId", json::Value(target)}}, "", {});
    });
    send("Target.setAutoAttach",
         json::Object{{"autoAttach", json::Value(true)},
                      {"waitForDebuggerOnStart", json::Value(true)},
                      {"flatten", json::Value(true)},
                      {"filter", json::Value(json::Array{json::Value(json::Object{{"type", json::Value("page")}})})}},
         "", {});
}

void Transport::whenWindowOpens(const std::string& openerTargetId, WindowOpened opened) {
    auto state = openers();
    std::lock_guard lock(state->mutex);
    state->pages[openerTargetId] = std::move(opened);
}

void Transport::forgetOpener(const std::string& openerTargetId) {
    auto state = openers();
    std::lock_guard lock(state->mutex);
    state->pages.erase(openerTargetId);
}

}  // namespace platform::web
