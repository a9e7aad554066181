#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/Value.h"

namespace platform::web {

// A protocol message addressed to one session (empty: the browser itself).
struct Event {
    std::string method;
    json::Value params;
};

// An answer: the result, or an error text when the command failed or the
// engine ended first.
struct Reply {
    json::Value result;
    std::string error;
    bool ok() const { return error.empty(); }
};

// The web engine's process tree and its protocol over two pipes. One per
// program, started by the first page that needs it, ended with the program
// (the engine gets SIGKILL when the thread that started it ends, so it never
// outlives the program). A crashed engine ends every session; the next
// start() makes a new one.
//
// Thread-safe. Replies and events are handed to callbacks on the engine's
// reader thread; callers post them where they need them.
class Engine {
public:
    static Engine& shared();

    // Starts the engine unless it runs; false with a reason when it cannot.
    bool start(std::string& reason);
    bool isRunning() const;
    // Each start counts one up, so that a session knows it belongs to an engine that ended.
    std::uint64_t generation() const;

    using ReplyHandler = std::function<void(Reply)>;
    // Sends a command; `done` runs on the reader thread (with an error when the
    // engine is not running or ends before it answers).
    void send(const std::string& method, json::Object params, const std::string& sessionId, ReplyHandler done);
    // Sends and waits at most `seconds` for the answer.
    Reply call(const std::string& method, json::Object params, const std::string& sessionId, double seconds);

    // Events of one session arrive at its handler on the reader thread, and a
    // last one named "Engine.ended" when the engine goes away.
    using EventHandler = std::function<void(const Event&)>;
    void listen(const std::string& sessionId, EventHandler handler);
    void forget(const std::string& sessionId);

    // Ends the engine and removes its profile folder; waits for its processes.
    void stop();
    // The engine's main process and its children (for measurements and tests).
    std::vector<pid_t> processes() const;
    std::optional<pid_t> mainProcess() const;

    // The engine's program: the setting web.engine, else the packaged one, else
    // `chromium` on PATH; empty when none is found.
    static std::string findProgram();

private:
    Engine();
    struct Impl;
    Impl* _impl;
};

}  // namespace platform::web
