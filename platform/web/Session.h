#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/web/Transport.h"

namespace platform::web {

// One window of a page in one run of the engine, from its opening until it
// ends (the engine ended, the page's renderer ended, the page went). The page
// holds it; what the engine answers or sends reaches the page through it only
// while it lives, so what was meant for a window that has gone is dropped
// without asking which run it came from. Main thread only, except where it
// says otherwise.
class Session : public std::enable_shared_from_this<Session> {
public:
    // Made right after `transport` started, for `owner`. The session holds its
    // owner weakly, so the owner may go at any time; a callback reaches the
    // owner only while it lives, and keeps it alive while it runs.
    Session(Transport& transport, std::weak_ptr<void> owner);

    // Another owner takes the session (a window made ready for whoever opens next).
    void adopt(std::weak_ptr<void> owner) { _owner = std::move(owner); }

    // Whether the engine's run it was made in is the one running.
    bool isCurrent() const { return _transport.run() == _run; }
    bool isOpen() const { return _open; }

    // The engine's window and the session attached to it, empty until known.
    const std::string& targetId() const { return _targetId; }
    const std::string& id() const { return _id; }
    void setTargetId(std::string targetId) { _targetId = std::move(targetId); }
    void setId(std::string id) { _id = std::move(id); }
    // The history entry of the window's first, empty page.
    std::int64_t blankEntry() const { return _blankEntry; }

    // Runs `fn` once the window is open, at once if it is; dropped with the session.
    void whenOpen(std::function<void()> fn);
    // The window is open: what waited for it runs.
    void opened(std::int64_t blankEntry);
    // No window could be made. What waited for the window runs now, and failure() tells it why.
    void failedToOpen(WebError why);
    const std::optional<WebError>& failure() const { return _failure; }

    // A command to the window (to the browser itself until attached), unanswered.
    void send(const std::string& method, json::Object params);
    // With its answer on the main thread, while the session lives.
    void send(const std::string& method, json::Object params, std::function<void(Reply)> done);
    // With its answer first on the engine's thread, where `prepare` may decode
    // it; what `prepare` returns then runs on the main thread, while the
    // session lives.
    using Prepare = std::function<std::function<void()>(Reply)>;
    void sendPreparing(const std::string& method, json::Object params, Prepare prepare);
    // A command to the browser itself, answered on the main thread while the session lives.
    void sendToBrowser(const std::string& method, json::Object params, std::function<void(Reply)> done = {});

    // The window's events: `prepare` sees each on the engine's thread (and
    // may answer there through the transport); what it returns runs on the
    // main thread, while the session lives.
    using PrepareEvent = std::function<std::function<void()>(const Event&)>;
    void listen(PrepareEvent prepare);
    // Closes the window in the engine; its events no longer arrive.
    void close();

    Transport& transport() const { return _transport; }

    // Posts `fn` to the main thread, where it runs while the session and its owner live.
    static void post(std::weak_ptr<Session> session, std::function<void()> fn);

private:
    Transport& _transport;
    std::uint64_t _run;
    std::weak_ptr<void> _owner;
    bool _open = false;
    std::vector<std::function<void()>> _queue;
    std::string _targetId;
    std::string _id;
    std::int64_t _blankEntry = -1;
    std::optional<WebError> _failure;
};

}  // namespace platform::web
