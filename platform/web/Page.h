#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/web/ClockHold.h"
#include "platform/web/Engine.h"
#include "platform/web/FrameGrabber.h"
#include "platform/web/LoadTracker.h"
#include "platform/web/Navigation.h"
#include "platform/web/PageWindow.h"
#include "platform/web/Transport.h"
#include "platform/web/WebError.h"

namespace platform::web {

// A piece of text on the page where a person sees it, in the page view's
// points (links separately, so that a tap on their text follows them).
struct PageText {
    std::string text;
    graphics::Rect frame;
    bool link = false;
};

// What a script run in the page answered: its result as text (empty for
// none), or why there is none.
struct ScriptResult {
    std::string text;
    std::optional<WebError> error;
};

// What a page tells its view, on the main thread. The page holds its client
// weakly, so that the view can go at any time, and keeps it alive through
// each call.
class PageClient {
public:
    virtual ~PageClient() = default;
    // Before a navigation the page starts itself (a link, a form, a script, a
    // redirect, a new window); false refuses it.
    virtual bool pageShouldNavigate(const Navigation& navigation, NavigationKind kind) = 0;
    virtual void pageDidStartLoad() = 0;
    virtual void pageDidFinishLoad() = 0;
    // Cancelled for a load stopped, refused on its way or replaced.
    virtual void pageDidFailLoad(const WebError& error) = 0;
    // A new frame, title or text.
    virtual void pageDidChange() = 0;
};

// One web page in a window of its own in the engine: loads, history, frames,
// input and scripts. Main thread only; nothing here waits on the engine except
// evaluate(). The engine starts with the first page that loads.
class Page : public std::enable_shared_from_this<Page> {
public:
    // A page that tells `client` and reaches the engine through `transport`.
    static std::shared_ptr<Page> make(std::weak_ptr<PageClient> client, Transport& transport = Engine::shared());
    ~Page();

    // Layout size in points, pixels per point, and whether the page is laid
    // out as a phone lays it out (zoomed to fit).
    void setViewport(graphics::Size size, float scale, bool mobile);

    // Loads the navigation (already allowed by the view's delegate).
    void load(const Navigation& navigation);
    void goBack();
    void goForward();
    void reload();
    void stop();
    bool isLoading() const { return _load.isLoading(); }
    bool canGoBack() const;
    bool canGoForward() const;
    // The address of the page shown and its title.
    const std::string& url() const { return _url; }
    const std::string& title() const { return _title; }
    const std::string& text() const { return _text; }
    const std::vector<PageText>& texts() const { return _texts; }
    std::shared_ptr<graphics::Image> frame() const { return _frames.frame(); }
    // Pixels per point of the frame.
    float frameScale() const { return _frames.scale(); }
    // Takes the page's texts and frame again (after a script changed it).
    void refreshFrameSoon();
    // The history entry a back or forward move would show.
    std::optional<std::string> historyUrl(int offset) const;

    // Runs the script in the page and waits at most `seconds` for its answer.
    ScriptResult evaluate(const std::string& script, double seconds = 5);

    // A click at a point of the view; a scroll of the page by points.
    void click(graphics::Point p);
    void scroll(float dx, float dy);

    // How long a headless step waits for a page to settle, in real seconds.
    static constexpr double kSettleSeconds = ClockHold::kSettleSeconds;

private:
    Page(std::weak_ptr<PageClient> client, Transport& transport);
    struct Entry {
        std::int64_t id = 0;
        std::string url;
    };

    bool isOpen() const { return _window.isOpen(); }
    void ensureOpen();
    void whenOpen(std::function<void()> fn);
    void watchWindow();
    void endSession(std::optional<WebError> failure);
    void send(const std::string& method, json::Object params, std::function<void(Reply)> done = {}) {
        _window.send(method, std::move(params), std::move(done));
    }
    void onWindowEvent(const WindowEvent& event);
    void onEvent(const Event& event);
    void onRequestPaused(const json::Value& params);
    void onResponsePaused(const json::Value& params, const std::string& requestId);
    void windowAsked(const std::string& url, bool userGesture);
    void windowRequested(std::optional<Navigation> request);
    void navigateAsked(const Navigation& navigation, NavigationKind kind);
    bool startLoad();
    void beginLoad(const std::string& networkId);
    void moveInHistory(int offset);
    void dropFrame();
    void afterInput(ClockHold::Hold hold);
    void screencastFrame(const std::shared_ptr<graphics::Image>& image, std::int64_t ack);
    void failLoad(const WebError& error);
    void loadEventFired();
    void finishLoad(std::uint64_t serial);
    void refreshInfo(std::function<void()> then = {});
    void refreshFrame();
    void applyViewport();

    std::weak_ptr<PageClient> _client;
    // The page's window in the engine: its session, while it is open or opening.
    PageWindow _window;
    // Everything of the load on its way, and of what the page asked for.
    LoadTracker _load;
    FrameGrabber _frames;
    ClockHold _hold;
    // The clock is held for the load on its way, and for the frame capture on its way.
    ClockHold::Hold _loadHold;
    ClockHold::Hold _captureHold;

    std::vector<Entry> _history;
    int _historyIndex = -1;
    std::string _url;
    std::string _title;
    std::string _text;
    std::vector<PageText> _texts;
    double _zoom = 1;  // the page's zoom into the view, and where the view's corner is on the page
    graphics::Point _zoomOrigin;

    graphics::Size _size{320, 480};
    float _scale = 1;
    bool _mobile = false;
};

}  // namespace platform::web
