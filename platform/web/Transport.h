#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/json/Value.h"
#include "platform/web/Navigation.h"
#include "platform/web/WebError.h"

namespace platform::web {

class SpareWindow;

// A protocol message addressed to one session (empty: the browser itself).
struct Event {
    std::string method;
    json::Value params;
};

// An answer: the result, or why there is none (the command failed, or the
// engine ended first).
struct Reply {
    json::Value result;
    std::optional<WebError> error;
    bool ok() const { return !error; }
};

// How a page reaches the engine: commands out, answers and events back. The
// engine is the one in the program; tests give a page a scripted one.
// Thread-safe. Answers and events may arrive on any thread (the engine's
// reader); a receiver posts them where it needs them.
class Transport {
public:
    using ReplyHandler = std::function<void(Reply)>;
    using EventHandler = std::function<void(const Event&)>;

    virtual ~Transport() = default;

    // Starts the engine unless it runs; none when it runs, else why it cannot.
    virtual std::optional<WebError> start() = 0;
    // The engine's run: one more at each start, 0 while none runs. What was
    // opened in one run is gone in the next.
    virtual std::uint64_t run() const = 0;

    // Sends a command; `done` (if any) hears its answer, or an error when the
    // engine is not running or ends before it answers.
    virtual void send(const std::string& method, json::Object params, const std::string& sessionId,
                      ReplyHandler done) = 0;
    // Events of one session reach its handler, and a last one named
    // "Engine.ended" when the engine goes away.
    virtual void listen(const std::string& sessionId, EventHandler handler) = 0;
    virtual void forget(const std::string& sessionId) = 0;

    // Sends and waits at most `seconds` for the answer.
    Reply call(const std::string& method, json::Object params, const std::string& sessionId, double seconds);

    // From the first call in each run on, the engine holds the windows that
    // pages open by themselves (a link or form for another window,
    // window.open, a popup) before they load anything. Windows the program
    // opens itself go on at once. A page says on the engine's thread which
    // window it asked for (windowAsked) as soon as the engine tells it, which
    // is before that window comes. A window that comes for an address goes
    // only as far as its first request: the transport drops the request with
    // the window and hands it to the page (`requested`, on the engine's
    // thread). The transport closes at once a window with nothing to load, or
    // one whose opener it does not know; `requested` then hears no request.
    using WindowRequested = std::function<void(std::optional<Navigation> request)>;
    void holdNewWindows();
    void whenWindowOpens(const std::string& openerTargetId, WindowRequested requested);
    void windowAsked(const std::string& openerTargetId, const std::string& url);
    // The windows the opener asked for that are still held are closed.
    void forgetOpener(const std::string& openerTargetId);

    // Whether pages keep a window ready here for the next one (the engine
    // does); the window itself, which SpareWindow makes and takes (main
    // thread only).
    virtual bool keepsSpareWindow() const { return false; }
    std::shared_ptr<SpareWindow> spareWindow() const { return _spareWindow; }
    void setSpareWindow(std::shared_ptr<SpareWindow> window) { _spareWindow = std::move(window); }

private:
    std::shared_ptr<SpareWindow> _spareWindow;
    struct Openers;
    std::shared_ptr<Openers> _openers;
    std::mutex _openersMutex;
    std::shared_ptr<Openers> openers();
};

}  // namespace platform::web
