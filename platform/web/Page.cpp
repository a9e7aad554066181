#include "platform/web/Page.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Strings.h"
#include "platform/json/Reader.h"
#include "platform/web/PageReaders.h"
#include "platform/web/PageScripts.h"
#include "platform/web/ResponseRules.h"
#include "platform/web/SpareWindow.h"

namespace platform::web {

namespace {

using detail::num;
using detail::str;
using json::Object;
using json::Value;
using Code = WebError::Code;

std::string encodeBase64(const std::string& bytes) {
    std::string out;
    base::appendBase64(out, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return out;
}

// Why the engine went, as its last event says.
WebError endOf(const Value& params) {
    auto* code = params.member("code");
    std::string message = str(params, "message");
    if (!code || !code->integer() || message.empty()) return WebError::of(Code::EngineEnded);
    return WebError{Code(*code->integer()), message};
}

}  // namespace

std::shared_ptr<Page> Page::make(std::weak_ptr<PageClient> client, Transport& transport) {
    VORL_MAIN_THREAD_ONLY();
    return std::shared_ptr<Page>(new Page(std::move(client), transport));
}

Page::Page(std::weak_ptr<PageClient> client, Transport& transport) : _client(std::move(client)), _window(transport) {}

// The window closes with it (PageWindow).
Page::~Page() = default;

bool Page::canGoBack() const {
    // The window's first, empty entry is no page to go back to.
    int first = !_history.empty() && (_history[0].id == _window.blankEntry() || _history[0].url == "about:blank") ? 1 : 0;
    return _historyIndex > first;
}

bool Page::canGoForward() const { return _historyIndex >= 0 && _historyIndex + 1 < int(_history.size()); }

std::optional<std::string> Page::historyUrl(int offset) const {
    int i = _historyIndex + offset;
    if (i < 0 || i >= int(_history.size()) || _history[i].id == _window.blankEntry()) return std::nullopt;
    return _history[i].url;
}

// --- The page's window ------------------------------------------------------------------

void Page::whenOpen(std::function<void()> fn) {
    ensureOpen();
    _window.whenOpen(std::move(fn));
}

void Page::ensureOpen() {
    // The window of an engine that has ended is gone. The page starts over, and the load that asks goes on in a new engine.
    if (_window.exists() && !_window.isCurrent()) endSession(std::nullopt);
    if (_window.exists()) return;
    if (auto error = _window.start()) {
        base::logf("web page: %s", error->message);
        base::post([weak = weak_from_this(), error = *error] {
            if (auto self = weak.lock(); self && self->_load.isLoading()) self->failLoad(error);
        });
        return;
    }
    PageWindow::Listener listener;
    listener.attached = [this] { watchWindow(); };
    listener.settled = [this, hold = _hold.take()](std::optional<WebError> failure) mutable {
        if (failure) return endSession(*failure);
        hold.release();
    };
    listener.event = [this](const WindowEvent& event) { onWindowEvent(event); };
    listener.windowRequested = [page = weak_from_this()](std::optional<Navigation> request) {
        if (auto self = page.lock()) self->windowRequested(std::move(request));
    };
    _window.open(weak_from_this(), std::move(listener));
}

// The window is attached: its viewport is the page's.
void Page::watchWindow() {
    applyViewport();
    // In the window, pages that change by themselves (animations) are redrawn as the engine paints them.
    if (!base::Clock::isVirtual()) send("Page.startScreencast", Object{{"format", Value("png")}, {"everyNthFrame", Value(1)}});
}

// The window went (the engine ended, or the page's renderer did, and
// `failure` ends the load on its way), or a load asks for a new window in a
// new engine (no failure: that load goes on there). Everything that belonged
// to the window is forgotten here.
void Page::endSession(std::optional<WebError> failure) {
    _window.forget();
    _history.clear();
    _historyIndex = -1;
    _frames.forget();
    _load.onWindowGone();
    _hold.releaseAll();
    if (!_load.isLoading()) return;
    // The load on its way holds the clock again until it ends.
    _loadHold = _hold.take();
    if (failure) failLoad(*failure);
}

void Page::applyViewport() {
    if (_window.sessionId().empty()) return;
    send("Emulation.setDeviceMetricsOverride",
         Object{{"width", Value(int(std::lround(_size.width)))},
                {"height", Value(int(std::lround(_size.height)))},
                {"deviceScaleFactor", Value(double(_scale))},
                {"mobile", Value(_mobile)}});
}

void Page::setViewport(graphics::Size size, float scale, bool mobile) {
    VORL_MAIN_THREAD_ONLY();
    if (size.width < 1) size.width = 1;
    if (size.height < 1) size.height = 1;
    bool changed = size.width != _size.width || size.height != _size.height || scale != _scale || mobile != _mobile;
    _size = size;
    _scale = scale;
    _mobile = mobile;
    if (!changed || !isOpen()) return;
    applyViewport();
    if (!_url.empty()) {
        refreshInfo();
        refreshFrame();
    }
}

// --- Loads -------------------------------------------------------------------------------

// Ends a load still going, starts a new one and tells the client; false when
// the client stopped it at once.
bool Page::startLoad() {
    if (_load.isLoading()) failLoad(WebError::of(Code::Cancelled));
    _load.onBegan();
    _loadHold = _hold.take();
    dropFrame();
    if (auto client = _client.lock()) client->pageDidStartLoad();
    return _load.isLoading();
}

void Page::load(const Navigation& navigation) {
    VORL_MAIN_THREAD_ONLY();
    if (!startLoad()) return;
    std::uint64_t serial = _load.serial();
    whenOpen([this, navigation, serial] {
        if (!_load.isCurrent(serial)) return;
        _load.onOwnNavigationSent(navigation);
        send("Page.navigate", Object{{"url", Value(navigation.url)}}, [this, serial, navigation](Reply reply) {
            if (!_load.isCurrent(serial)) return;
            std::string error = reply.ok() ? str(reply.result, "errorText") : reply.error->message;
            if (error.empty() && navigation.html) {
                _load.onLoaderKnown("document");  // no load event of its own
                send("Page.setDocumentContent", Object{{"frameId", Value(_window.targetId())}, {"html", Value(*navigation.html)}},
                     [this, serial](Reply) {
                         if (serial == _load.serial()) loadEventFired();
                     });
                return;
            }
            if (!error.empty()) {
                if (error == "net::ERR_ABORTED" && !_load.loader().empty()) return;  // replaced by another
                return failLoad(reply.ok() ? WebError::loadFailed(error) : *reply.error);
            }
            // about:blank and same-document moves pass no request.
            if (_load.loader().empty()) {
                _load.onLoaderKnown(str(reply.result, "loaderId"));
                if (_load.loader().empty()) loadEventFired();
            }
        });
    });
}

void Page::goBack() {
    VORL_MAIN_THREAD_ONLY();
    if (canGoBack()) moveInHistory(-1);
}

void Page::goForward() {
    VORL_MAIN_THREAD_ONLY();
    if (canGoForward()) moveInHistory(1);
}

void Page::reload() {
    VORL_MAIN_THREAD_ONLY();
    if (!_url.empty()) moveInHistory(0);
}

// Back, forward (offset -1, 1) or reload (0) through the engine's own history.
void Page::moveInHistory(int offset) {
    int index = _historyIndex + offset;
    if (index < 0 || index >= int(_history.size())) {
        if (offset == 0) load(Navigation{_url});
        return;
    }
    Entry target = _history[index];
    if (!startLoad()) return;
    std::uint64_t serial = _load.serial();
    whenOpen([this, serial, offset, target] {
        if (!_load.isCurrent(serial)) return;
        _load.onOwnNavigationSent(Navigation{target.url});
        if (offset == 0) send("Page.reload", {});
        else send("Page.navigateToHistoryEntry", Object{{"entryId", Value(target.id)}});
    });
}

void Page::stop() {
    VORL_MAIN_THREAD_ONLY();
    if (!_load.isLoading()) return;
    if (isOpen()) send("Page.stopLoading", {});
    failLoad(WebError::of(Code::Cancelled));
}

void Page::failLoad(const WebError& error) {
    if (!_load.isLoading()) return;
    _load.onEnded();
    // The load's hold goes before the client hears, because a load the client
    // begins then takes a hold of its own.
    _loadHold.release();
    if (auto client = _client.lock()) client->pageDidFailLoad(error);
}

void Page::beginLoad(const std::string& networkId) {
    _load.onLoaderKnown(networkId);
    _load.onNavigationDecided();
}

void Page::onRequestPaused(const Value& p) {
    std::string requestId = str(p, "requestId");
    // The engine pauses a document of the page's own frame again at its answer (watchAnswer).
    auto cont = [&](Object extra = {}, bool watchAnswer = true) {
        extra.set("requestId", Value(requestId));
        if (watchAnswer) extra.set("interceptResponse", Value(true));
        send("Fetch.continueRequest", std::move(extra));
    };
    auto refuse = [&] {
        // An aborted request leaves the page shown and its history alone.
        send("Fetch.failRequest", Object{{"requestId", Value(requestId)}, {"errorReason", Value("Aborted")}});
    };
    if (str(p, "frameId") != _window.targetId()) return cont({}, false);
    const Value* request = p.member("request");
    if (!request) return cont({}, false);
    if (p.member("responseErrorReason") || p.member("responseStatusCode")) return onResponsePaused(p, requestId);
    Navigation nav{str(*request, "url"), str(*request, "method")};
    if (auto* body = request->member("postData")) nav.body = str(body);
    std::string networkId = str(p, "networkId");
    if (_load.ownNavigation() && _load.isLoading()) {
        Navigation own = *_load.ownNavigation();
        _load.onOwnRequestPassed();
        _load.onAddressChanged(nav.url);
        beginLoad(networkId.empty() ? requestId : networkId);
        Object extra;
        if (own.method != "GET" && own.method != nav.method) extra.set("method", Value(own.method));
        if (!own.body.empty()) extra.set("postData", Value(encodeBase64(own.body)));
        if (!own.headers.empty()) {
            json::Array headers;
            for (auto& [name, value] : own.headers)
                headers.push_back(Value(Object{{"name", Value(name)}, {"value", Value(value)}}));
            extra.set("headers", Value(std::move(headers)));
        }
        return cont(std::move(extra));
    }
    auto client = _client.lock();
    if (_load.isLoading() && !networkId.empty() && networkId == _load.loader()) {
        // A redirect of the load in flight.
        if (!client || client->pageShouldNavigate(nav, NavigationKind::Other)) {
            _load.onAddressChanged(nav.url);
            return cont();
        }
        refuse();
        return failLoad(WebError::of(Code::Cancelled));
    }
    NavigationKind kind = _load.kindOf(nav.url);
    _load.onRequestSeen(nav.url);
    if (client && !client->pageShouldNavigate(nav, kind)) {
        refuse();
        return _load.onNavigationDecided();
    }
    if (_load.isLoading()) failLoad(WebError::of(Code::Cancelled));
    _load.onBegan();
    _load.onAddressChanged(nav.url);
    _loadHold = _hold.take();
    dropFrame();
    beginLoad(networkId.empty() ? requestId : networkId);
    if (client) client->pageDidStartLoad();
    cont();
}

// The answer to a document request of the page's own frame: one that failed,
// or one the engine would save as a file, is dropped there (an aborted
// request shows no error page and leaves the page shown and its history as
// they were), and fails or cancels the load it belongs to.
void Page::onResponsePaused(const Value& p, const std::string& requestId) {
    std::string networkId = str(p, "networkId");
    bool current = _load.isLoading() && (networkId == _load.loader() || requestId == _load.loader());
    std::string reason = str(p, "responseErrorReason");
    bool download = reason.empty() && isDownload(p);
    if (reason.empty() && !download) {
        send("Fetch.continueRequest", Object{{"requestId", Value(requestId)}});
        return;
    }
    send("Fetch.failRequest", Object{{"requestId", Value(requestId)}, {"errorReason", Value("Aborted")}});
    if (!current) return;
    if (download) return failLoad(WebError::of(Code::Cancelled));  // downloads are refused
    std::string url = p.member("request") ? str(*p.member("request"), "url") : std::string();
    std::string code = _load.certificateErrorAt(url).value_or(codeOfReason(reason));
    _load.onCertificateErrorsRead();
    failLoad(WebError::loadFailed(code));
}

void Page::onWindowEvent(const WindowEvent& e) {
    switch (e.kind) {
    case WindowEvent::Kind::CertificateError: return _load.onCertificateError(e.url, e.code);
    case WindowEvent::Kind::WindowAsked: return windowAsked(e.url, e.userGesture);
    case WindowEvent::Kind::Frame: return screencastFrame(e.image, e.ack);
    case WindowEvent::Kind::Other: return onEvent(e.event);
    }
}

void Page::onEvent(const Event& e) {
    if (e.method == "Engine.ended") return endSession(endOf(e.params));
    const Value& p = e.params;
    if (e.method == "Fetch.requestPaused") return onRequestPaused(p);
    if (e.method == "Page.frameRequestedNavigation") {
        if (str(p, "frameId") == _window.targetId()) _load.onNavigationRequested(str(p, "url"), str(p, "reason"));
        return;
    }
    if (e.method == "Page.lifecycleEvent") {
        if (str(p, "frameId") != _window.targetId() || !_load.isLoading() || _load.loader().empty() ||
            str(p, "loaderId") != _load.loader())
            return;
        std::string name = str(p, "name");
        if (name == "load") return loadEventFired();
        // The page is shown as it arrives, as a browser shows it, from its first paint on.
        if ((name == "firstContentfulPaint" || name == "DOMContentLoaded") && !_load.hasPainted()) {
            _load.onPainted();
            refreshInfo();
            refreshFrame();
        }
        return;
    }
    if (e.method == "Page.frameNavigated") {
        // A page from the cache passes no request, so its commit is where its loader is named.
        const Value* frame = p.member("frame");
        if (frame && !frame->member("parentId") && str(*frame, "id") == _window.targetId() && _load.isLoading() &&
            _load.loader().empty() && str(*frame, "url").rfind("chrome-error:", 0) != 0) {
            _load.onOwnRequestPassed();
            _load.onLoaderKnown(str(*frame, "loaderId"));
        }
        return;
    }
    if (e.method == "Page.downloadWillBegin") {
        // A link with a download attribute becomes a download whatever its answer says, and is refused (the
        // engine's download behaviour); the load it was ends as cancelled, with the page left as it was.
        if (str(p, "frameId") == _window.targetId() && _load.isLoading() && str(p, "url") == _load.address())
            failLoad(WebError::of(Code::Cancelled));
        return;
    }
    if (e.method == "Network.loadingFailed") {
        if (_load.isLoading() && str(p, "requestId") == _load.loader()) {
            std::string reason = str(p, "errorText");
            auto* blocked = p.member("blockedReason");
            if (blocked && blocked->string()) reason += ", " + *blocked->string();
            failLoad(WebError::loadFailed(reason));
        }
        return;
    }
    if (e.method == "Inspector.targetCrashed" || e.method == "Inspector.detached") {
        // A crashed page takes no more commands: the next load opens a new one.
        _window.close();
        return endSession(WebError::of(Code::RendererEnded));
    }
    if (e.method == "Page.navigatedWithinDocument") {
        if (str(p, "frameId") == _window.targetId() && !_load.isLoading()) {
            _url = str(p, "url");
            refreshInfo([this] {
                if (auto client = _client.lock()) client->pageDidChange();
            });
        }
        return;
    }
}

// --- Windows the page opens ------------------------------------------------------------
//
// The engine tells of each window the page asks for before it opens one. The
// engine's blocker keeps a window asked for without a gesture, so its address
// becomes a navigation of this page instead (the last one, when the page asks
// for several at once). A window asked for with a gesture does come: the
// transport holds it until its first request, and that request (with a form's
// body) becomes a navigation of this page. The clock waits for each window.
// This way nothing loads where the user cannot see it.

void Page::windowAsked(const std::string& url, bool userGesture) {
    // Another program's address opens nothing here. The transport closes a window the engine opens for it.
    if (!isWebAddress(url)) return;
    _load.onWindowAsked(_hold.take());
    if (userGesture) return;  // windowRequested follows
    bool first = _load.blockedWindows() == 0;
    _load.onWindowBlocked(url);
    if (!first) return;
    // The windows the blocker kept in one burst are handed out together, once the burst is over.
    base::post([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->_load.blockedWindows() == 0) return;
        int asks = self->_load.blockedWindows();
        auto last = self->_load.lastBlockedWindow();
        self->_load.onBlockedWindowsTaken();
        if (last) self->navigateAsked(Navigation{*last}, NavigationKind::Other);
        while (asks-- > 0) self->windowRequested(std::nullopt);
    });
}

void Page::windowRequested(std::optional<Navigation> request) {
    if (request) navigateAsked(*request, request->method == "POST" ? NavigationKind::Form : NavigationKind::Link);
    _load.onWindowArrived();
}

void Page::navigateAsked(const Navigation& navigation, NavigationKind kind) {
    if (!isWebAddress(navigation.url)) return;
    auto client = _client.lock();
    if (client && !client->pageShouldNavigate(navigation, kind)) return;
    load(navigation);
}

void Page::loadEventFired() {
    if (!_load.awaitsLoadEvent()) return;
    _load.onLoadEvent();
    std::uint64_t serial = _load.serial();
    // The delegate hears of the finish once title, text and history are known.
    send("Page.getNavigationHistory", {}, [this, serial](Reply reply) {
        if (serial != _load.serial()) return;
        _history.clear();
        if (auto* entries = reply.result.member("entries"); entries && entries->array())
            for (auto& entry : *entries->array()) _history.push_back(Entry{std::int64_t(num(entry, "id")), str(entry, "url")});
        _historyIndex = int(num(reply.result, "currentIndex"));
        refreshInfo([this, serial] { finishLoad(serial); });
    });
}

void Page::finishLoad(std::uint64_t serial) {
    if (!_load.isCurrent(serial)) return;
    _load.onEnded();
    if (auto client = _client.lock()) client->pageDidFinishLoad();
    refreshFrame();
    _loadHold.release();
    // Once the page is drawn, the engine has time for the next page's window.
    if (_window.transport().keepsSpareWindow()) {
        base::RunLoop::main().performAfter(0.05, [&transport = _window.transport()] { SpareWindow::make(transport); });
    }
}

void Page::refreshInfo(std::function<void()> then) {
    send("Runtime.evaluate", Object{{"expression", Value(scripts::kPageInfo)}, {"returnByValue", Value(true)}},
         [this, then = std::move(then), hold = _hold.take()](Reply reply) mutable {
             const Value* result = reply.result.member("result");
             if (auto info = result ? json::Reader::parse(str(*result, "value")) : std::nullopt) {
                 _title = str(*info, "title");
                 _url = str(*info, "url");
                 _text = str(*info, "text");
                 _zoom = num(*info, "scale") > 0 ? num(*info, "scale") : 1;
                 _zoomOrigin = {float(num(*info, "left")), float(num(*info, "top"))};
                 _texts.clear();
                 if (auto* items = info->member("items"); items && items->array())
                     for (auto& item : *items->array()) {
                         auto* l = item.member("l");
                         _texts.push_back(PageText{str(item, "t"),
                                                   graphics::Rect(float(num(item, "x")), float(num(item, "y")),
                                                                  float(num(item, "w")), float(num(item, "h"))),
                                                   l && l->boolean().value_or(false)});
                     }
             }
             if (then) then();
             hold.release();
         });
}

void Page::refreshFrame() {
    if (!isOpen() || (_load.isLoading() && !_load.hasPainted()) || _load.isNavigationRequested()) return;
    auto capture = _frames.want();
    if (!capture) return;
    // The capture holds the clock until its answer is taken, or it is given up.
    _captureHold = _hold.take();
    float scale = _scale;
    _window.capture([this, scale, capture = *capture](std::shared_ptr<graphics::Image> image) {
        auto taken = _frames.taken(capture, image, scale);
        // A capture that was given up when a load began has released its hold already.
        if (taken == FrameGrabber::Taken::GivenUp) return;
        // This capture's hold is released at the end. A capture begun meanwhile takes a hold of its own.
        ClockHold::Hold done = std::move(_captureHold);
        if (auto client = _client.lock()) client->pageDidChange();
        if (taken == FrameGrabber::Taken::Again) refreshFrame();
    });
}

void Page::screencastFrame(const std::shared_ptr<graphics::Image>& image, std::int64_t ack) {
    if (image && (!_load.isLoading() || _load.hasPainted())) {
        _frames.painted(image, _size.width);
        if (auto client = _client.lock()) client->pageDidChange();
    }
    // The engine sends the next frame after the answer, so a late answer keeps it at 30 frames a second.
    _window.acknowledgeFrame(ack, _frames.ackDelay(base::Clock::monotonicSeconds()));
}

void Page::refreshFrameSoon() {
    VORL_MAIN_THREAD_ONLY();
    if (!isOpen() || _url.empty()) return;
    afterInput(_hold.take());
}

// The page is read after one round trip, so that a navigation or a new window
// that the input or script started has asked first: a frame taken while the
// page navigates away can hold the engine up. The input's `hold` goes to the
// load tracker, which keeps it until what was asked is decided.
void Page::afterInput(ClockHold::Hold hold) {
    send("Runtime.evaluate", Object{{"expression", Value(scripts::kRoundTrip)}, {"returnByValue", Value(true)}},
         [this, hold](Reply) mutable {
             if (!_load.isLoading() && !_load.awaitsNavigation()) {
                 refreshInfo();
                 refreshFrame();
             }
             _load.onInputHandled(std::move(hold));
         });
}

// A frame asked for as a load begins may never come, so it is given up.
void Page::dropFrame() {
    if (_frames.giveUp()) _captureHold.release();
}

ScriptResult Page::evaluate(const std::string& script, double seconds) {
    VORL_MAIN_THREAD_ONLY();
    if (!isOpen()) return {{}, WebError::of(Code::NoPage)};
    auto reply = _window.transport().call(
        "Runtime.evaluate", Object{{"expression", Value(script)}, {"returnByValue", Value(true)}}, _window.sessionId(), seconds);
    if (!reply.ok()) {
        base::logf("web page: a script got no answer: %s", reply.error->message);
        // A script that runs on past its bound is stopped, or the page would take nothing more.
        if (reply.error->code == Code::TimedOut) send("Runtime.terminateExecution", {});
        return {{}, reply.error};
    }
    if (auto* details = reply.result.member("exceptionDetails")) {
        auto* exception = details->member("exception");
        std::string what = exception ? str(*exception, "description") : std::string();
        if (what.empty()) what = str(*details, "text");
        return {{}, what.empty() ? WebError::of(Code::ScriptFailed) : WebError{Code::ScriptFailed, what}};
    }
    const Value* result = reply.result.member("result");
    if (!result) return {};
    std::string type = str(*result, "type");
    const Value* value = result->member("value");
    if (type == "string") return {str(value), std::nullopt};
    if (type == "boolean" && value) return {value->boolean().value_or(false) ? "true" : "false", std::nullopt};
    if (type == "number") {
        if (value && value->number()) {
            double d = *value->number();
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return {base::format("%lld", (long long)d), std::nullopt};
            return {base::format("%.17g", d), std::nullopt};
        }
        return {str(*result, "unserializableValue"), std::nullopt};
    }
    if (type == "undefined" || (type == "object" && str(*result, "subtype") == "null")) return {};
    return {str(*result, "description"), std::nullopt};
}

void Page::click(graphics::Point point) {
    VORL_MAIN_THREAD_ONLY();
    if (!isOpen()) return;
    // Input takes the page's own pixels: a zoomed page's point is scaled back.
    graphics::Point p{float(point.x / _zoom + _zoomOrigin.x), float(point.y / _zoom + _zoomOrigin.y)};
    auto event = [&](const char* type) {
        return Object{{"type", Value(type)}, {"x", Value(double(p.x))}, {"y", Value(double(p.y))},
                      {"button", Value("left")}, {"clickCount", Value(1)}};
    };
    auto hold = _hold.take();
    send("Input.dispatchMouseEvent", event("mousePressed"));
    _load.onInputBegan();
    // What the click asked for is counted once the page has handled it.
    send("Input.dispatchMouseEvent", event("mouseReleased"), [this, hold](Reply) { afterInput(hold); });
}

void Page::scroll(float dx, float dy) {
    VORL_MAIN_THREAD_ONLY();
    if (!isOpen()) return;
    send("Runtime.evaluate", Object{{"expression", Value(base::format("window.scrollBy(%g, %g)", double(dx) / _zoom, double(dy) / _zoom))}},
         [this, hold = _hold.take()](Reply) mutable {
             refreshInfo();
             refreshFrame();
             hold.release();
         });
}

}  // namespace platform::web
