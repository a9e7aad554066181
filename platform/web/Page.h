#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/WorkToken.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/web/Engine.h"

namespace platform::web {

enum class NavigationKind { Link, Form, BackForward, Reload, Other };

// What one navigation asks for.
struct Navigation {
    Navigation() = default;
    explicit Navigation(std::string address, std::string verb = "GET")
        : url(std::move(address)), method(std::move(verb)) {}
    std::string url;
    std::string method = "GET";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // A document to show at about:blank instead of loading one.
    std::optional<std::string> html;
};

// A piece of text on the page where a person sees it, in the page view's
// points (links separately, so that a tap on their text follows them).
struct PageText {
    std::string text;
    graphics::Rect frame;
    bool link = false;
};

// What a page tells its view, on the main thread.
class PageClient {
public:
    virtual ~PageClient() = default;
    // Before a navigation the page starts itself (a link, a form, a script, a
    // redirect, a new window); false refuses it.
    virtual bool pageShouldNavigate(const Navigation& navigation, NavigationKind kind) = 0;
    virtual void pageDidStartLoad() = 0;
    virtual void pageDidFinishLoad() = 0;
    // `code` as the view reports it: -999 for a cancelled load.
    virtual void pageDidFailLoad(int code, const std::string& reason) = 0;
    // A new frame, title or text.
    virtual void pageDidChange() = 0;
};

// One web page in a window of its own in the engine: loads, history, frames,
// input and scripts. Main thread only; nothing here waits on the engine except
// evaluate(). The engine starts with the first page that loads.
class Page : public std::enable_shared_from_this<Page> {
public:
    static std::shared_ptr<Page> make(PageClient* client);
    ~Page();
    // The client goes away: no more calls to it.
    void detach();

    // Layout size in points, pixels per point, and whether the page is laid
    // out as a phone lays it out (zoomed to fit).
    void setViewport(graphics::Size size, float scale, bool mobile);

    // Loads the navigation (already allowed by the view's delegate).
    void load(const Navigation& navigation);
    void goBack();
    void goForward();
    void reload();
    void stop();
    bool isLoading() const { return _loading; }
    bool canGoBack() const;
    bool canGoForward() const;
    // The address of the page shown and its title.
    const std::string& url() const { return _url; }
    const std::string& title() const { return _title; }
    const std::string& text() const { return _text; }
    const std::vector<PageText>& texts() const { return _texts; }
    std::shared_ptr<graphics::Image> frame() const { return _frame; }
    // Pixels per point of the frame.
    float frameScale() const { return _frameScale; }
    // Takes the page's texts and frame again (after a script changed it).
    void refreshFrameSoon();
    // The history entry a back or forward move would show.
    std::optional<std::string> historyUrl(int offset) const;

    // Runs the script in the page; its result as text, empty for none, an
    // error, or no answer within `seconds`.
    std::string evaluate(const std::string& script, double seconds = 5);

    // A click at a point of the view; a scroll of the page by points.
    void click(graphics::Point p);
    void scroll(float dx, float dy);

    // How long a headless step waits for a page to settle, in real seconds.
    static constexpr double kSettleSeconds = 10;

private:
    explicit Page(PageClient* client);
    struct Entry {
        std::int64_t id = 0;
        std::string url;
    };
    enum class Ready { None, Opening, Open };

    void ensureOpen();
    void whenOpen(std::function<void()> fn);
    void opened();
    void send(const std::string& method, json::Object params, std::function<void(Reply)> done = {});
    void onEvent(const Event& event);
    void onRequestPaused(const json::Value& params);
    bool startLoad();
    void beginLoad(const std::string& networkId);
    void moveInHistory(int offset);
    void navigationDecided();
    void dropFrame();
    void afterInput();
    void screencastFrame(const std::shared_ptr<graphics::Image>& image, std::int64_t ack);
    void failLoad(int code, const std::string& reason);
    void loadEventFired();
    void finishLoad(std::uint64_t serial);
    void refreshInfo(std::function<void()> then = {});
    void refreshFrame();
    void applyViewport();
    void ended();
    void hold();
    void releaseHold();

    PageClient* _client;
    std::uint64_t _engineGeneration = 0;
    Ready _ready = Ready::None;
    std::vector<std::function<void()>> _queue;
    std::string _targetId;
    std::string _session;
    std::int64_t _blankEntry = -1;

    bool _loading = false;
    std::uint64_t _serial = 0;  // one per load
    std::optional<Navigation> _own;  // our own navigation, allowed already
    std::string _loaderId;
    bool _finishing = false;
    bool _navigationRequested = false;
    bool _heldForNavigation = false;
    std::int64_t _asksPending = 0;  // new windows the page asked for that have not arrived yet  // the page asked to navigate; no frame until it has
    std::map<std::string, std::string> _requestedReasons;  // url -> reason of the page's own navigations

    std::vector<Entry> _history;
    int _historyIndex = -1;
    std::string _url;
    std::string _title;
    std::string _text;
    std::vector<PageText> _texts;
    double _zoom = 1;  // the page's zoom into the view, and where the view's corner is on the page
    graphics::Point _zoomOrigin;
    std::shared_ptr<graphics::Image> _frame;
    float _frameScale = 1;
    bool _frameInFlight = false;
    bool _frameAgain = false;
    std::uint64_t _capture = 0;
    double _lastScreencast = 0;

    graphics::Size _size{320, 480};
    float _scale = 1;
    bool _mobile = false;

    int _holds = 0;
    struct Hold;
    std::shared_ptr<Hold> _hold;
};

}  // namespace platform::web
