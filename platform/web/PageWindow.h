#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/json/Value.h"
#include "platform/web/Navigation.h"
#include "platform/web/Transport.h"
#include "platform/web/WebError.h"

namespace platform::web {

class Session;

// An event of the page's window, as the engine's thread prepared it for the
// main thread.
struct WindowEvent {
    enum class Kind {
        Other,             // `event` as the engine sent it
        CertificateError,  // refused already; `url` and the engine's `code` remain
        WindowAsked,       // the page asked for a window at `url`, with or without a gesture
        Frame,             // a frame the engine painted, decoded, to acknowledge with `ack`
    };
    Kind kind = Kind::Other;
    Event event;
    std::string url;
    std::string code;
    bool userGesture = false;
    std::shared_ptr<graphics::Image> image;
    std::int64_t ack = 0;
};

// The page's window in the engine: how it opens (or is taken ready), what
// it is set up to do and to tell, and how it goes. It holds the window's
// session. What the engine sends is read first on the engine's thread, by a
// function that has no way to reach the page; the page hears the result on
// the main thread. Main thread only, except where it says otherwise.
class PageWindow {
public:
    explicit PageWindow(Transport& transport) : _transport(transport) {}
    // Closes the window in the engine when it is of the engine's run.
    ~PageWindow();
    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;

    Transport& transport() const { return _transport; }
    // Whether there is a window, open or opening; whether it is open.
    bool exists() const { return _session != nullptr; }
    bool isOpen() const;
    // Whether the window belongs to the engine's run that is running.
    bool isCurrent() const;
    // The engine's window and the session attached to it, while there is one.
    const std::string& targetId() const;
    const std::string& sessionId() const;
    // The window's first, empty history entry (-1 when unknown).
    std::int64_t blankEntry() const;

    // What the page hears of its window, on the main thread.
    struct Listener {
        // The window is attached: its events are heard from now on.
        std::function<void()> attached;
        // The window is set up (none), or could not be made (why).
        std::function<void(std::optional<WebError>)> settled;
        std::function<void(const WindowEvent&)> event;
        // A window the page asked for came, and held its request (or had none).
        std::function<void(std::optional<Navigation>)> windowRequested;
    };
    // Starts the engine unless it runs; none when it runs, else why it cannot.
    std::optional<WebError> start();
    // Opens a window in the engine started, for `owner`: its answers reach
    // the listener only while the owner lives. Nothing when there is a window.
    void open(std::weak_ptr<void> owner, Listener listener);
    // Runs `fn` once the window is open, at once if it is; dropped with the window.
    void whenOpen(std::function<void()> fn);
    // Forgets the window; the windows it asked for that are still held close.
    void forget();
    // Closes the window in the engine; its events no longer arrive.
    void close();

    // A command to the window, with its answer on the main thread while the window lives.
    void send(const std::string& method, json::Object params, std::function<void(Reply)> done = {});
    // A picture of the window, decoded on the engine's thread (none when it failed).
    void capture(std::function<void(std::shared_ptr<graphics::Image>)> done);
    // Acknowledges a painted frame after `delay` seconds, if the window still exists.
    void acknowledgeFrame(std::int64_t ack, double delay);

    // What the engine's thread makes of an event of the window `sessionId`
    // (`targetId` in the engine): dialogs and certificate errors are
    // answered there, through `transport`. None when the main thread has
    // nothing to do.
    static std::optional<WindowEvent> prepare(Transport& transport, const std::string& sessionId,
                                              const std::string& targetId, const Event& event);

private:
    void watch(const Listener& listener);

    Transport& _transport;
    // The window's session, while it is open or opening.
    std::shared_ptr<Session> _session;
};

}  // namespace platform::web
