/*
 * Stands in for the engine in tests: it records the commands sent and answers them from a script,
 * on the thread that calls send. A method set with answer or respond gets that reply, one set with
 * keep waits until reply or replyError, and others get an empty result. Events come from emit, and
 * end plays the loss of the engine. One mutex guards the state and is released before handlers
 * run, so they may call back in.
 */
#include "platform/web/test/FakeTransport.h"

namespace tests {

using platform::json::Object;
using platform::json::Value;
using platform::web::Event;
using platform::web::Reply;

std::optional<FakeTransport::WebError> FakeTransport::start() {
    std::lock_guard lock(_mutex);
    // A running engine hides a start error set meanwhile; that error shows at the next start after
    // end.
    if (_running) return std::nullopt;
    if (_startError) return _startError;
    _running = true;
    ++_runs;
    ++_starts;
    return std::nullopt;
}

std::uint64_t FakeTransport::run() const {
    std::lock_guard lock(_mutex);
    // The count outlives end: after a start, an end and another start this gives 1, then 0, then
    // 2.
    return _running ? _runs : 0;
}

void FakeTransport::send(const std::string& method, Object params, const std::string& sessionId, ReplyHandler done) {
    std::unique_lock lock(_mutex);
    Command command{method, Value(std::move(params)), sessionId};
    // Recorded before the state is looked at, so commands sent while the engine is down show up in
    // commands() too.
    _commands.push_back(command);
    Reply reply;
    if (!_running) {
        reply.error = WebError::of(WebError::Code::EngineEnded);
    } else if (_kept.count(method)) {
        // Being kept comes before a scripted answer, so keep holds back even a method that has
        // one.
        _waiting.push_back(Waiting{method, std::move(done)});
        return;
    } else if (auto it = _answers.find(method); it != _answers.end()) {
        // Copied and called unlocked, since the scripted answer may use this transport, and the
        // mutex cannot be locked twice by one thread.
        auto respond = it->second;
        lock.unlock();
        reply = respond(command);
        lock.lock();
    } else {
        reply.result = Value(Object{});
    }
    lock.unlock();
    if (done) done(std::move(reply));
}

void FakeTransport::listen(const std::string& sessionId, EventHandler handler) {
    std::lock_guard lock(_mutex);
    _listeners[sessionId] = std::move(handler);
}

void FakeTransport::forget(const std::string& sessionId) {
    std::lock_guard lock(_mutex);
    _listeners.erase(sessionId);
}

void FakeTransport::answer(const std::string& method, Value result) {
    respond(method, [result](const Command&) { return Reply{result, std::nullopt}; });
}

void FakeTransport::respond(const std::string& method, Respond respond) {
    std::lock_guard lock(_mutex);
    // Ends the keeping for later commands; those already waiting still need a reply or an end.
    _kept.erase(method);
    _answers[method] = std::move(respond);
}

void FakeTransport::keep(const std::string& method) {
    std::lock_guard lock(_mutex);
    _kept.insert(method);
}

bool FakeTransport::reply(const std::string& method, Value result) {
    return replyWith(method, Reply{std::move(result), std::nullopt});
}

bool FakeTransport::replyError(const std::string& method, WebError error) {
    return replyWith(method, Reply{{}, std::move(error)});
}

// Answers the oldest waiting command of the method and leaves the rest: with two waiting, two
// calls are needed. Gives false when none waits.
bool FakeTransport::replyWith(const std::string& method, platform::web::Reply reply) {
    std::unique_lock lock(_mutex);
    for (auto it = _waiting.begin(); it != _waiting.end(); ++it) {
        if (it->method != method) continue;
        auto done = std::move(it->done);
        _waiting.erase(it);
        lock.unlock();
        if (done) done(std::move(reply));
        return true;
    }
    return false;
}

void FakeTransport::emit(const std::string& sessionId, const std::string& method, Object params) {
    EventHandler handler;
    {
        std::lock_guard lock(_mutex);
        auto it = _listeners.find(sessionId);
        if (it == _listeners.end()) return;
        // A copy, so a handler that forgets its own session during the call does not destroy
        // itself while it runs.
        handler = it->second;
    }
    handler(Event{method, Value(std::move(params))});
}

void FakeTransport::end(std::optional<WebError> why) {
    WebError reason = why.value_or(WebError::of(WebError::Code::EngineEnded));
    std::deque<Waiting> waiting;
    std::map<std::string, EventHandler> listeners;
    {
        std::lock_guard lock(_mutex);
        // Set before any handler runs, so a command sent from one fails with EngineEnded instead
        // of waiting.
        _running = false;
        waiting.swap(_waiting);
        // The listeners go with the run, and a later start begins with none; scripted answers and
        // kept methods stay.
        listeners.swap(_listeners);
    }
    // Waiting commands hear the error first, then each listener gets Engine.ended with the same
    // reason.
    for (auto& w : waiting)
        if (w.done) w.done(Reply{{}, reason});
    Object params{{"code", Value(int(reason.code))}, {"message", Value(reason.message)}};
    for (auto& [session, handler] : listeners) handler(Event{"Engine.ended", Value(params)});
}

std::vector<FakeTransport::Command> FakeTransport::commands() const {
    std::lock_guard lock(_mutex);
    return _commands;
}

std::vector<FakeTransport::Command> FakeTransport::commandsOf(const std::string& method) const {
    std::lock_guard lock(_mutex);
    std::vector<Command> out;
    for (auto& c : _commands)
        if (c.method == method) out.push_back(c);
    return out;
}

bool FakeTransport::isListening(const std::string& sessionId) const {
    std::lock_guard lock(_mutex);
    return _listeners.count(sessionId) > 0;
}

int FakeTransport::starts() const {
    std::lock_guard lock(_mutex);
    // Counts the starts that worked; a call while running or one that met the start error adds
    // nothing.
    return _starts;
}

}  // namespace tests
