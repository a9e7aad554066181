/*
 * Carries commands from a page to its engine window, and answers and events back. Replies and
 * events are prepared in the transport's callback, then pass through post(), which drops them once
 * the session or its owner is gone. Work given to whenOpen() waits in a queue that opened() or
 * failedToOpen() empties. The ids are read at each call, so listen() needs the window's id set
 * beforehand.
 */
#include "platform/web/Session.h"

#include "platform/base/RunLoop.h"

namespace platform::web {

using json::Object;
using json::Value;

Session::Session(Transport& transport, std::weak_ptr<void> owner)
    : _transport(transport), _run(transport.run()), _owner(std::move(owner)) {}

// An empty `fn` means there is nothing to do on the main thread. Both locks are taken when the
// task runs, not when it is posted, and are held through fn(), so neither object can be destroyed
// under it.
void Session::post(std::weak_ptr<Session> session, std::function<void()> fn) {
    if (!fn) return;
    base::post([session = std::move(session), fn = std::move(fn)] {
        auto self = session.lock();
        if (!self) return;
        if (auto owner = self->_owner.lock()) fn();
    });
}

void Session::whenOpen(std::function<void()> fn) {
    if (_open) return fn();
    _queue.push_back(std::move(fn));
}

void Session::opened(std::int64_t blankEntry) {
    _blankEntry = blankEntry;
    // Set before the queue runs, so a callback that calls whenOpen() again runs its function at
    // once instead of leaving it in a queue nobody empties. The queue is moved out first, so
    // callbacks cannot disturb the loop.
    _open = true;
    auto queue = std::move(_queue);
    _queue.clear();
    for (auto& fn : queue) fn();
}

void Session::failedToOpen(WebError why) {
    // Stored before opened() so the waiting callbacks can see it. isOpen() is true afterwards too,
    // so only failure() tells the two outcomes apart.
    _failure = std::move(why);
    opened(-1);
}

void Session::send(const std::string& method, Object params) { _transport.send(method, std::move(params), _id, {}); }

void Session::send(const std::string& method, Object params, std::function<void(Reply)> done) {
    sendPreparing(method, std::move(params), [done = std::move(done)](Reply reply) mutable -> std::function<void()> {
        return [done = std::move(done), reply = std::move(reply)]() mutable { done(std::move(reply)); };
    });
}

void Session::sendPreparing(const std::string& method, Object params, Prepare prepare) {
    // The callback holds the session weakly: `prepare` still runs when the session has gone, and
    // only the function it returns is dropped.
    _transport.send(method, std::move(params), _id, [weak = weak_from_this(), prepare = std::move(prepare)](Reply reply) {
        post(weak, prepare(std::move(reply)));
    });
}

void Session::sendToBrowser(const std::string& method, Object params, std::function<void(Reply)> done) {
    if (!done) return _transport.send(method, std::move(params), "", {});
    _transport.send(method, std::move(params), "", [weak = weak_from_this(), done = std::move(done)](Reply reply) {
        post(weak, [done, reply = std::move(reply)]() mutable { done(std::move(reply)); });
    });
}

void Session::listen(PrepareEvent prepare) {
    _transport.listen(_id, [weak = weak_from_this(), prepare = std::move(prepare)](const Event& event) {
        post(weak, prepare(event));
    });
}

void Session::limitStorage(const std::string& url) {
    // The origin: scheme, host and port, up to the path.
    auto scheme = url.find("://");
    if (scheme == std::string::npos || (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)) return;
    std::string origin = url.substr(0, url.find_first_of("/?#", scheme + 3));
    if (auto at = origin.rfind('@'); at != std::string::npos && at > scheme) origin.erase(scheme + 3, at - scheme - 2);
    // An origin already in the set has had its command, so it is sent once per session.
    if (!_limitedOrigins.insert(origin).second) return;
    // Sent before the document's request goes on, so it holds before the page's scripts run.
    send("Storage.overrideQuotaForOrigin", Object{{"origin", Value(origin)}, {"quotaSize", Value(kStorageQuota)}});
}

void Session::close() {
    // Forgotten before the target is closed, so events caused by the closing find no listener.
    if (!_id.empty()) _transport.forget(_id);
    if (!_targetId.empty()) _transport.send("Target.closeTarget", Object{{"targetId", Value(_targetId)}}, "", {});
}

}  // namespace platform::web
