#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/web/Transport.h"

namespace platform::web {

// The web engine's process tree and its protocol over two pipes. One per
// program, started by the first page that needs it, ended with the program
// (the engine gets SIGKILL when the thread that started it ends, so it never
// outlives the program). A crashed engine ends every session; the next
// start() makes a new one.
//
// Thread-safe: starts and stops from several threads at once leave one engine
// or none, its reader joined once. Replies and events are handed to callbacks
// on the engine's reader thread; callers post them where they need them.
class Engine : public Transport {
public:
    static Engine& shared();

    std::optional<WebError> start() override;
    bool isRunning() const;
    std::uint64_t run() const override;

    // `done` runs on the reader thread.
    void send(const std::string& method, json::Object params, const std::string& sessionId,
              ReplyHandler done) override;
    // Events arrive on the reader thread.
    void listen(const std::string& sessionId, EventHandler handler) override;
    void forget(const std::string& sessionId) override;
    bool keepsSpareWindow() const override { return true; }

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
