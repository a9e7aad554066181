#pragma once
// A scripted engine for the web layer's tests (platform_web_test_support).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/web/Transport.h"

namespace tests {

// Stands in for the engine behind a page: it records every command and
// answers it at once, with what the test set for its method ({} otherwise),
// or keeps it until the test answers; it sends the events the test gives and
// ends when told. Answers and events reach their handlers on the thread that
// causes them, as the engine's reach theirs on its reader.
class FakeTransport : public platform::web::Transport {
public:
    using WebError = platform::web::WebError;
    struct Command {
        std::string method;
        platform::json::Value params;
        std::string sessionId;
    };
    using Respond = std::function<platform::web::Reply(const Command&)>;

    std::optional<WebError> start() override;
    std::uint64_t run() const override;
    void send(const std::string& method, platform::json::Object params, const std::string& sessionId,
              ReplyHandler done) override;
    void listen(const std::string& sessionId, EventHandler handler) override;
    void forget(const std::string& sessionId) override;

    // Whether pages keep a window ready here, as they do on the engine.
    bool keepsSpareWindow() const override { return _keepsSpare; }
    void keepSpareWindows(bool on) { _keepsSpare = on; }
    // Starts fail with `error` from now on (none: they succeed again).
    void refuseStarts(std::optional<WebError> error) { _startError = std::move(error); }
    // Later commands of `method` are answered with `result`, or by `respond`.
    void answer(const std::string& method, platform::json::Value result);
    void respond(const std::string& method, Respond respond);
    // Later commands of `method` wait for reply() (or the engine's end).
    void keep(const std::string& method);
    // Answers the oldest waiting command of `method`; false when none waits.
    bool reply(const std::string& method, platform::json::Value result = platform::json::Object{});
    bool replyError(const std::string& method, WebError error);
    // An event to the listener of a session (dropped when none listens).
    void emit(const std::string& sessionId, const std::string& method, platform::json::Object params = {});
    // The engine ends: waiting commands fail so and listeners hear "Engine.ended",
    // with why (the engine ended, unless said otherwise).
    void end(std::optional<WebError> why = std::nullopt);

    std::vector<Command> commands() const;
    std::vector<Command> commandsOf(const std::string& method) const;
    std::size_t count(const std::string& method) const { return commandsOf(method).size(); }
    bool isListening(const std::string& sessionId) const;
    int starts() const;

private:
    // Answers the oldest waiting command of `method` with `reply`.
    bool replyWith(const std::string& method, platform::web::Reply reply);
    struct Waiting {
        std::string method;
        ReplyHandler done;
    };
    mutable std::mutex _mutex;
    bool _running = false;
    bool _keepsSpare = false;
    std::uint64_t _runs = 0;
    int _starts = 0;
    std::optional<WebError> _startError;
    std::map<std::string, Respond> _answers;
    std::set<std::string> _kept;
    std::deque<Waiting> _waiting;
    std::map<std::string, EventHandler> _listeners;
    std::vector<Command> _commands;
};

}  // namespace tests
