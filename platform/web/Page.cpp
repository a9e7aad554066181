#include "platform/web/Page.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Strings.h"
#include "platform/json/Reader.h"

namespace platform::web {

namespace {

using json::Object;
using json::Value;

std::string str(const Value* v) { return v && v->string() ? *v->string() : std::string(); }
std::string str(const Value& v, std::string_view key) { return str(v.member(key)); }
double num(const Value& v, std::string_view key) {
    auto* m = v.member(key);
    return m ? m->number().value_or(0) : 0;
}

std::string decodeBase64(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        int v = value(c);
        if (v < 0) continue;  // padding and line breaks
        bits = (bits << 6) | unsigned(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(char((bits >> count) & 0xff));
        }
    }
    return out;
}

std::string encodeBase64(const std::string& bytes) {
    std::string out;
    base::appendBase64(out, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return out;
}

// Before every document: new windows are asked for through a binding instead
// of opening, so that they load in this view if its delegate allows it.
const char* const kBeforeDocument = R"JS((function(){
  var ask = window.__vorlOpen; if (!ask) return;
  delete window.__vorlOpen;
  // Counts its asks, so that the view knows one is on its way.
  function send(o){ window.__vorlAsks = (window.__vorlAsks | 0) + 1; ask(JSON.stringify(o)); }
  function absolute(u){ try { return String(new URL(String(u), document.baseURI)); } catch(e) { return ''; } }
  window.open = function(u){ if (u !== undefined && String(u) !== '') send({url: absolute(u), link: false}); return null; };
  document.addEventListener('click', function(e){
    var a = e.target && e.target.closest ? e.target.closest('a[href]') : null;
    if (!a) return;
    // Other programs' addresses open nothing from a page.
    if (!/^(https?|about|javascript):$/.test(a.protocol)) { e.preventDefault(); return; }
    var t = (a.getAttribute('target') || '').toLowerCase();
    if (t === '' || t === '_self' || t === '_top' || t === '_parent') return;
    e.preventDefault();
    send({url: a.href, link: true});
  }, true);
})())JS";

// The page's title, address, text, and where its texts and links are in the view's points.
const char* const kPageInfo = R"JS((function(){
  var vv = window.visualViewport || {offsetLeft:0, offsetTop:0, scale:1, width:innerWidth, height:innerHeight};
  var out = [];
  function add(el, text, link){
    text = (text || '').replace(/\s+/g, ' ').trim(); if (!text) return;
    var r = el.getBoundingClientRect(); if (r.width <= 0 || r.height <= 0) return;
    var x = (r.left - vv.offsetLeft) * vv.scale, y = (r.top - vv.offsetTop) * vv.scale;
    var w = r.width * vv.scale, h = r.height * vv.scale;
    if (x + w <= 0 || y + h <= 0 || x >= vv.width * vv.scale || y >= vv.height * vv.scale) return;
    out.push({t: text.slice(0, 500), x: x, y: y, w: w, h: h, l: link});
  }
  var links = document.querySelectorAll('a[href]');
  for (var i = 0; i < links.length && out.length < 400; i++) add(links[i], links[i].innerText, true);
  var root = document.body || document.documentElement;
  if (root) {
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT), seen = new Set();
    for (var n; (n = walker.nextNode()) && out.length < 800;) {
      var el = n.parentElement;
      if (!el || seen.has(el) || !n.nodeValue.trim() || el.closest('a[href],script,style,noscript,template')) continue;
      seen.add(el);
      var s = getComputedStyle(el); if (s.visibility === 'hidden' || s.display === 'none') continue;
      add(el, el.innerText, false);
    }
  }
  return JSON.stringify({title: document.title, url: location.href, scale: vv.scale, left: vv.offsetLeft, top: vv.offsetTop,
                         text: (document.body ? document.body.innerText : '').slice(0, 20000), items: out});
})())JS";

// Holds the virtual clock while a page loads or draws, at most kSettleSeconds
// of real time, so that a stalled page does not stop a script for good.
struct Watchdog {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::weak_ptr<void>>> waits;
    std::thread thread;
    std::function<void(std::shared_ptr<void>)> expire;

    static Watchdog& shared() {
        static auto* w = new Watchdog();
        return *w;
    }
};

}  // namespace

struct Page::Hold {
    std::mutex mutex;
    base::WorkToken token;
    bool expired = false;
    std::chrono::steady_clock::time_point deadline;
};

namespace {
void watch(const std::shared_ptr<void>& hold, std::chrono::steady_clock::time_point deadline,
           void (*expire)(const std::shared_ptr<void>&)) {
    auto& w = Watchdog::shared();
    std::lock_guard lock(w.mutex);
    w.waits.emplace_back(deadline, hold);
    if (!w.thread.joinable()) {
        w.thread = std::thread([&w, expire] {
            std::unique_lock lock(w.mutex);
            for (;;) {
                auto now = std::chrono::steady_clock::now();
                auto next = now + std::chrono::hours(1);
                std::vector<std::shared_ptr<void>> due;
                for (auto it = w.waits.begin(); it != w.waits.end();) {
                    if (it->first <= now) {
                        if (auto h = it->second.lock()) due.push_back(h);
                        it = w.waits.erase(it);
                    } else {
                        next = std::min(next, it->first);
                        ++it;
                    }
                }
                lock.unlock();
                for (auto& h : due) expire(h);
                due.clear();
                lock.lock();
                w.cv.wait_until(lock, next);
            }
        });
        w.thread.detach();
    }
    w.cv.notify_all();
}
}  // namespace

std::shared_ptr<Page> Page::make(PageClient* client) { return std::shared_ptr<Page>(new Page(client)); }

Page::Page(PageClient* client) : _client(client), _hold(std::make_shared<Hold>()) {}

Page::~Page() {
    if (!_targetId.empty() && Engine::shared().run() == _engineGeneration) {
        Engine::shared().forget(_session);
        Engine::shared().send("Target.closeTarget", Object{{"targetId", Value(_targetId)}}, "", {});
    }
    std::lock_guard lock(_hold->mutex);
    _hold->token.release();
}

void Page::detach() { _client = nullptr; }

void Page::hold() {
    if (_holds++ > 0) return;
    std::lock_guard lock(_hold->mutex);
    _hold->expired = false;
    _hold->token = base::WorkToken("web page");
    _hold->deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                              std::chrono::duration<double>(kSettleSeconds));
    watch(_hold, _hold->deadline, [](const std::shared_ptr<void>& p) {
        auto* h = static_cast<Hold*>(p.get());
        std::lock_guard lock(h->mutex);
        if (!h->token || std::chrono::steady_clock::now() < h->deadline) return;
        h->expired = true;
        h->token.release();
        base::log("web page: not settled after 10 seconds; time moves on");
    });
}

void Page::releaseHold() {
    if (_holds == 0) return;
    if (--_holds > 0) return;
    std::lock_guard lock(_hold->mutex);
    _hold->token.release();
}

void Page::send(const std::string& method, Object params, std::function<void(Reply)> done) {
    if (!done) {
        Engine::shared().send(method, std::move(params), _session, {});
        return;
    }
    std::weak_ptr<Page> weak = weak_from_this();
    std::uint64_t generation = _engineGeneration;
    Engine::shared().send(method, std::move(params), _session,
                          [weak, generation, done = std::move(done)](Reply reply) mutable {
                              base::post([weak, generation, done = std::move(done), reply = std::move(reply)]() mutable {
                                  auto self = weak.lock();
                                  if (!self || self->_engineGeneration != generation) return;
                                  done(std::move(reply));
                              });
                          });
}

void Page::whenOpen(std::function<void()> fn) {
    ensureOpen();
    if (_ready == Ready::Open) {
        fn();
        return;
    }
    if (_ready == Ready::Opening) _queue.push_back(std::move(fn));
}

void Page::ensureOpen() {
    auto& engine = Engine::shared();
    // A page of an engine that has ended starts over; the load that asks goes on in a new one.
    if (_ready != Ready::None && engine.run() != _engineGeneration) {
        bool loading = _loading;
        _loading = false;
        ended();
        _loading = loading;
        if (_loading) hold();
    }
    if (_ready != Ready::None) return;
    if (auto error = engine.start()) {
        std::string reason = error->message;
        base::logf("web page: %s", reason);
        base::post([weak = weak_from_this(), reason] {
            if (auto self = weak.lock(); self && self->_loading) self->failLoad(-1, reason);
        });
        return;
    }
    _ready = Ready::Opening;
    _engineGeneration = engine.run();
    _session.clear();
    hold();
    std::weak_ptr<Page> weak = weak_from_this();
    std::uint64_t generation = _engineGeneration;
    auto onMain = [weak, generation](std::function<void(Page&)> fn) {
        base::post([weak, generation, fn = std::move(fn)] {
            auto self = weak.lock();
            if (self && self->_engineGeneration == generation && self->_ready == Ready::Opening) fn(*self);
        });
    };
    // Each page its own window: a hidden tab in a shared window is slow to take input and to draw.
    engine.send("Target.createTarget", Object{{"url", Value("about:blank")}, {"newWindow", Value(true)}}, "",
                [onMain](Reply reply) {
                    onMain([reply = std::move(reply)](Page& self) {
                        std::string target = str(reply.result, "targetId");
                        if (!reply.ok() || target.empty()) return self.ended();
                        self._targetId = target;
                        Engine::shared().send(
                            "Target.attachToTarget", Object{{"targetId", Value(target)}, {"flatten", Value(true)}}, "",
                            [weak = self.weak_from_this(), generation = self._engineGeneration](Reply reply) {
                                base::post([weak, generation, reply = std::move(reply)] {
                                    auto self = weak.lock();
                                    if (!self || self->_engineGeneration != generation) return;
                                    std::string session = str(reply.result, "sessionId");
                                    if (!reply.ok() || session.empty()) return self->ended();
                                    self->_session = session;
                                    self->opened();
                                });
                            });
                    });
                });
}

void Page::opened() {
    auto& engine = Engine::shared();
    std::weak_ptr<Page> weak = weak_from_this();
    std::string session = _session;
    std::uint64_t generation = _engineGeneration;
    engine.listen(_session, [weak, session, generation](const Event& event) {
        // Answered here, on the engine's thread: a dialog stops the page's
        // scripts until answered, and subframes' loads need no delegate.
        if (event.method == "Page.javascriptDialogOpening") {
            Engine::shared().send("Page.handleJavaScriptDialog", Object{{"accept", Value(false)}}, session, {});
            return;
        }
        if (event.method == "Page.screencastFrame") {
            auto image = graphics::Image::decode(decodeBase64(str(event.params, "data")));
            auto ack = std::int64_t(num(event.params, "sessionId"));
            base::post([weak, generation, image, ack] {
                if (auto self = weak.lock(); self && self->_engineGeneration == generation) self->screencastFrame(image, ack);
            });
            return;
        }
        base::post([weak, event, generation] {
            // What an engine that has ended sent is for its pages only.
            if (auto self = weak.lock(); self && self->_engineGeneration == generation) self->onEvent(event);
        });
    });
    send("Page.enable", {});
    send("Page.setLifecycleEventsEnabled", Object{{"enabled", Value(true)}});
    send("Network.enable", {});
    send("Runtime.addBinding", Object{{"name", Value("__vorlOpen")}});
    send("Runtime.enable", {});
    send("Page.addScriptToEvaluateOnNewDocument", Object{{"source", Value(kBeforeDocument)}});
    send("Page.setInterceptFileChooserDialog", Object{{"enabled", Value(true)}});
    engine.send("Browser.setDownloadBehavior", Object{{"behavior", Value("deny")}}, "", {});
    send("Fetch.enable", Object{{"patterns", Value(json::Array{Value(Object{{"urlPattern", Value("*")},
                                                                            {"resourceType", Value("Document")},
                                                                            {"requestStage", Value("Request")}})})}});
    applyViewport();
    // In the window, pages that change by themselves (animations) are redrawn as the engine paints them.
    if (!base::Clock::isVirtual()) send("Page.startScreencast", Object{{"format", Value("png")}, {"everyNthFrame", Value(1)}});
    send("Page.getNavigationHistory", {}, [this](Reply reply) {
        if (_ready != Ready::Opening) return;
        if (auto* entries = reply.result.member("entries"); entries && entries->array() && !entries->array()->empty())
            _blankEntry = std::int64_t(num((*entries->array())[0], "id"));
        _ready = Ready::Open;
        auto queue = std::move(_queue);
        _queue.clear();
        for (auto& fn : queue) fn();
        releaseHold();
    });
}

void Page::ended() {
    bool wasOpen = _ready != Ready::None;
    _ready = Ready::None;
    _queue.clear();
    _targetId.clear();
    _session.clear();
    _history.clear();
    _historyIndex = -1;
    _frameInFlight = false;
    _own.reset();
    _finishing = false;
    _navigationRequested = false;
    _heldForNavigation = false;
    _asksPending = 0;
    if (_loading) failLoad(-1, "The web engine ended.");
    while (_holds > 0) releaseHold();
    (void)wasOpen;
}

void Page::applyViewport() {
    if (_session.empty()) return;
    send("Emulation.setDeviceMetricsOverride",
         Object{{"width", Value(int(std::lround(_size.width)))},
                {"height", Value(int(std::lround(_size.height)))},
                {"deviceScaleFactor", Value(double(_scale))},
                {"mobile", Value(_mobile)}});
}

void Page::setViewport(graphics::Size size, float scale, bool mobile) {
    if (size.width < 1) size.width = 1;
    if (size.height < 1) size.height = 1;
    bool changed = size.width != _size.width || size.height != _size.height || scale != _scale || mobile != _mobile;
    _size = size;
    _scale = scale;
    _mobile = mobile;
    if (!changed || _ready != Ready::Open) return;
    applyViewport();
    if (!_url.empty()) {
        refreshInfo();
        refreshFrame();
    }
}

bool Page::canGoBack() const {
    // The window's first, empty entry is no page to go back to.
    int first = !_history.empty() && (_history[0].id == _blankEntry || _history[0].url == "about:blank") ? 1 : 0;
    return _historyIndex > first;
}

bool Page::canGoForward() const { return _historyIndex >= 0 && _historyIndex + 1 < int(_history.size()); }

std::optional<std::string> Page::historyUrl(int offset) const {
    int i = _historyIndex + offset;
    if (i < 0 || i >= int(_history.size()) || _history[i].id == _blankEntry) return std::nullopt;
    return _history[i].url;
}

// Ends a load still going, starts a new one and tells the client; false when
// the client stopped it at once.
bool Page::startLoad() {
    if (_loading) failLoad(-999, "The load was cancelled.");
    _loading = true;
    ++_serial;
    _loaderId.clear();
    _finishing = false;
    hold();
    dropFrame();
    if (_client) _client->pageDidStartLoad();
    return _loading;
}

void Page::load(const Navigation& navigation) {
    if (!startLoad()) return;
    std::uint64_t serial = _serial;
    whenOpen([this, navigation, serial] {
        if (serial != _serial || !_loading) return;
        _own = navigation;
        send("Page.navigate", Object{{"url", Value(navigation.url)}}, [this, serial, navigation](Reply reply) {
            if (serial != _serial || !_loading) return;
            std::string error = reply.ok() ? str(reply.result, "errorText") : reply.error->message;
            if (error.empty() && navigation.html) {
                _loaderId = "document";  // no load event of its own
                send("Page.setDocumentContent", Object{{"frameId", Value(_targetId)}, {"html", Value(*navigation.html)}},
                     [this, serial](Reply) {
                         if (serial == _serial) loadEventFired();
                     });
                return;
            }
            if (!error.empty()) {
                if (error == "net::ERR_ABORTED" && !_loaderId.empty()) return;  // replaced by another
                return failLoad(-1, error);
            }
            // about:blank and same-document moves pass no request.
            if (_loaderId.empty()) {
                _loaderId = str(reply.result, "loaderId");
                if (_loaderId.empty()) loadEventFired();
            }
        });
    });
}

void Page::goBack() {
    if (canGoBack()) moveInHistory(-1);
}

void Page::goForward() {
    if (canGoForward()) moveInHistory(1);
}

void Page::reload() {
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
    std::uint64_t serial = _serial;
    whenOpen([this, serial, offset, target] {
        if (serial != _serial || !_loading) return;
        _own = Navigation{target.url};
        if (offset == 0) send("Page.reload", {});
        else send("Page.navigateToHistoryEntry", Object{{"entryId", Value(target.id)}});
    });
}

void Page::stop() {
    if (!_loading) return;
    if (_ready == Ready::Open) send("Page.stopLoading", {});
    failLoad(-999, "The load was cancelled.");
}

void Page::failLoad(int code, const std::string& reason) {
    if (!_loading) return;
    _loading = false;
    ++_serial;
    _loaderId.clear();
    _own.reset();
    _finishing = false;
    if (_client) _client->pageDidFailLoad(code, reason);
    releaseHold();
}

void Page::beginLoad(const std::string& networkId) {
    _loaderId = networkId;
    navigationDecided();
}

void Page::navigationDecided() {
    _navigationRequested = false;
    if (_asksPending > 0) return;
    if (_heldForNavigation) {
        _heldForNavigation = false;
        releaseHold();
    }
}

void Page::onRequestPaused(const Value& p) {
    std::string requestId = str(p, "requestId");
    auto cont = [&](Object extra = {}) {
        extra.set("requestId", Value(requestId));
        send("Fetch.continueRequest", std::move(extra));
    };
    auto refuse = [&] {
        // Aborted leaves the page shown and its history alone.
        send("Fetch.failRequest", Object{{"requestId", Value(requestId)}, {"errorReason", Value("Aborted")}});
    };
    if (str(p, "frameId") != _targetId) return cont();
    const Value* request = p.member("request");
    if (!request) return cont();
    Navigation nav{str(*request, "url"), str(*request, "method")};
    if (auto* body = request->member("postData")) nav.body = str(body);
    std::string networkId = str(p, "networkId");
    if (_own && _loading) {
        auto own = std::move(*_own);
        _own.reset();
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
    if (_loading && !networkId.empty() && networkId == _loaderId) {
        // A redirect of the load in flight.
        if (!_client || _client->pageShouldNavigate(nav, NavigationKind::Other)) return cont();
        refuse();
        return failLoad(-999, "The load was cancelled.");
    }
    NavigationKind kind = NavigationKind::Other;
    if (auto it = _requestedReasons.find(nav.url); it != _requestedReasons.end()) {
        const std::string& reason = it->second;
        if (reason == "anchorClick") kind = NavigationKind::Link;
        else if (reason.rfind("formSubmission", 0) == 0) kind = NavigationKind::Form;
        else if (reason == "reload") kind = NavigationKind::Reload;
        _requestedReasons.erase(it);
    }
    if (_client && !_client->pageShouldNavigate(nav, kind)) {
        refuse();
        return navigationDecided();
    }
    if (_loading) failLoad(-999, "The load was cancelled.");
    _loading = true;
    ++_serial;
    _finishing = false;
    hold();
    dropFrame();
    beginLoad(networkId.empty() ? requestId : networkId);
    if (_client) _client->pageDidStartLoad();
    cont();
}

void Page::onEvent(const Event& e) {
    if (e.method == "Engine.ended") {
        _ready = Ready::Opening;  // ended() below runs for any state
        return ended();
    }
    if (_ready == Ready::None) return;
    const Value& p = e.params;
    if (e.method == "Fetch.requestPaused") return onRequestPaused(p);
    if (e.method == "Page.frameRequestedNavigation") {
        if (str(p, "frameId") == _targetId) {
            if (_requestedReasons.size() > 32) _requestedReasons.clear();
            _requestedReasons[str(p, "url")] = str(p, "reason");
            _navigationRequested = true;
        }
        return;
    }
    if (e.method == "Page.lifecycleEvent") {
        if (str(p, "name") == "load" && str(p, "frameId") == _targetId && _loading && !_loaderId.empty() &&
            str(p, "loaderId") == _loaderId)
            loadEventFired();
        return;
    }
    if (e.method == "Page.frameNavigated") {
        // A page from the cache passes no request: its commit names its loader.
        const Value* frame = p.member("frame");
        if (frame && !frame->member("parentId") && str(*frame, "id") == _targetId && _loading && _loaderId.empty() &&
            str(*frame, "url").rfind("chrome-error:", 0) != 0) {
            _own.reset();
            _loaderId = str(*frame, "loaderId");
        }
        return;
    }
    if (e.method == "Network.loadingFailed") {
        if (_loading && str(p, "requestId") == _loaderId) {
            std::string reason = str(p, "errorText");
            auto* blocked = p.member("blockedReason");
            if (blocked && blocked->string()) reason += " (" + *blocked->string() + ")";
            failLoad(-1, reason.empty() ? "The page could not be loaded." : reason);
        }
        return;
    }
    if (e.method == "Runtime.bindingCalled") {
        if (str(p, "name") != "__vorlOpen") return;
        if (--_asksPending <= 0 && !_navigationRequested) navigationDecided();
        auto ask = json::Reader::parse(str(p, "payload"));
        if (!ask) return;
        Navigation nav{str(*ask, "url")};
        auto* link = ask->member("link");
        bool isLink = link && link->boolean().value_or(false);
        if (nav.url.rfind("http://", 0) != 0 && nav.url.rfind("https://", 0) != 0) return;
        if (_client && !_client->pageShouldNavigate(nav, isLink ? NavigationKind::Link : NavigationKind::Other)) return;
        return load(nav);
    }
    if (e.method == "Inspector.targetCrashed" || e.method == "Inspector.detached") {
        if (_loading) failLoad(-1, "The page's renderer ended.");
        // A crashed page takes no more commands: the next load opens a new one.
        Engine::shared().forget(_session);
        Engine::shared().send("Target.closeTarget", Object{{"targetId", Value(_targetId)}}, "", {});
        _ready = Ready::None;
        _queue.clear();
        _targetId.clear();
        _session.clear();
        _history.clear();
        _historyIndex = -1;
        while (_holds > 0) releaseHold();
        return;
    }
    if (e.method == "Page.navigatedWithinDocument") {
        if (str(p, "frameId") == _targetId && !_loading) {
            _url = str(p, "url");
            refreshInfo([this] {
                if (_client) _client->pageDidChange();
            });
        }
        return;
    }
}

void Page::loadEventFired() {
    if (!_loading || _finishing) return;
    _finishing = true;
    std::uint64_t serial = _serial;
    // The delegate hears of the finish once title, text and history are known.
    send("Page.getNavigationHistory", {}, [this, serial](Reply reply) {
        if (serial != _serial) return;
        _history.clear();
        if (auto* entries = reply.result.member("entries"); entries && entries->array())
            for (auto& entry : *entries->array()) _history.push_back(Entry{std::int64_t(num(entry, "id")), str(entry, "url")});
        _historyIndex = int(num(reply.result, "currentIndex"));
        refreshInfo([this, serial] { finishLoad(serial); });
    });
}

void Page::finishLoad(std::uint64_t serial) {
    if (serial != _serial || !_loading) return;
    _loading = false;
    _finishing = false;
    ++_serial;
    if (_client) _client->pageDidFinishLoad();
    refreshFrame();
    releaseHold();
}

void Page::refreshInfo(std::function<void()> then) {
    hold();
    send("Runtime.evaluate", Object{{"expression", Value(kPageInfo)}, {"returnByValue", Value(true)}},
         [this, then = std::move(then)](Reply reply) {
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
             releaseHold();
         });
}

void Page::refreshFrame() {
    if (_ready != Ready::Open || _loading || _navigationRequested) return;
    if (_frameInFlight) {
        _frameAgain = true;
        return;
    }
    _frameInFlight = true;
    std::uint64_t capture = ++_capture;
    hold();
    std::weak_ptr<Page> weak = weak_from_this();
    std::uint64_t generation = _engineGeneration;
    float scale = _scale;
    // Decoded on the engine's thread: the main thread only takes the picture.
    Engine::shared().send(
        "Page.captureScreenshot", Object{{"format", Value("png")}}, _session, [weak, generation, scale, capture](Reply reply) {
            std::shared_ptr<graphics::Image> image;
            if (reply.ok()) image = graphics::Image::decode(decodeBase64(str(reply.result, "data")));
            base::post([weak, generation, image, scale, capture] {
                auto self = weak.lock();
                // A frame given up when a load began has let go of its hold already.
                if (!self || self->_engineGeneration != generation || capture != self->_capture) return;
                self->_frameInFlight = false;
                if (image) {
                    self->_frame = image;
                    self->_frameScale = scale;
                }
                if (self->_client) self->_client->pageDidChange();
                if (self->_frameAgain) {
                    self->_frameAgain = false;
                    self->refreshFrame();
                }
                self->releaseHold();
            });
        });
}

void Page::screencastFrame(const std::shared_ptr<graphics::Image>& image, std::int64_t ack) {
    if (image && !_loading) {
        _frame = image;
        _frameScale = _size.width > 0 ? float(image->pixelWidth()) / _size.width : 1;
        if (_client) _client->pageDidChange();
    }
    // At most 30 frames a second: the engine sends the next one after the answer.
    double now = base::Clock::monotonicSeconds();
    double delay = std::max(0.0, _lastScreencast + 1.0 / 30 - now);
    _lastScreencast = now + delay;
    base::RunLoop::main().performAfter(delay, [weak = weak_from_this(), generation = _engineGeneration, ack] {
        auto self = weak.lock();
        if (self && self->_engineGeneration == generation && !self->_session.empty())
            self->send("Page.screencastFrameAck", Object{{"sessionId", Value(ack)}});
    });
}

void Page::refreshFrameSoon() {
    if (_ready != Ready::Open || _url.empty()) return;
    hold();
    afterInput();
}

// After one round trip, so that a navigation or a new window that the input or
// script started has asked first (a frame taken while the page navigates away
// can hold the engine up); what is asked holds the clock until it is decided.
void Page::afterInput() {
    const char* asks = "(function(){var n = window.__vorlAsks | 0; window.__vorlAsks = 0; return n;})()";
    send("Runtime.evaluate", Object{{"expression", Value(asks)}, {"returnByValue", Value(true)}}, [this](Reply reply) {
        const Value* result = reply.result.member("result");
        if (result) _asksPending += std::int64_t(num(*result, "value"));
        if (!_loading && !_navigationRequested && _asksPending <= 0) {
            refreshInfo();
            refreshFrame();
        }
        if ((_navigationRequested || _asksPending > 0) && !_heldForNavigation) _heldForNavigation = true;
        else releaseHold();
    });
}

// A frame asked for as a load begins may never come: it is given up.
void Page::dropFrame() {
    if (!_frameInFlight) return;
    _frameInFlight = false;
    _frameAgain = false;
    ++_capture;
    releaseHold();
}

std::string Page::evaluate(const std::string& script, double seconds) {
    if (_ready != Ready::Open) return {};
    auto reply = Engine::shared().call(
        "Runtime.evaluate", Object{{"expression", Value(script)}, {"returnByValue", Value(true)}}, _session, seconds);
    if (!reply.ok()) {
        base::logf("web page: a script got no answer: %s", reply.error->message);
        return {};
    }
    if (reply.result.member("exceptionDetails")) return {};
    const Value* result = reply.result.member("result");
    if (!result) return {};
    std::string type = str(*result, "type");
    const Value* value = result->member("value");
    if (type == "string") return str(value);
    if (type == "boolean" && value) return value->boolean().value_or(false) ? "true" : "false";
    if (type == "number") {
        if (value && value->number()) {
            double d = *value->number();
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return base::format("%lld", (long long)d);
            return base::format("%.17g", d);
        }
        return str(*result, "unserializableValue");
    }
    if (type == "undefined" || (type == "object" && str(*result, "subtype") == "null")) return {};
    return str(*result, "description");
}

void Page::click(graphics::Point point) {
    if (_ready != Ready::Open) return;
    // Input takes the page's own pixels: a zoomed page's point is scaled back.
    graphics::Point p{float(point.x / _zoom + _zoomOrigin.x), float(point.y / _zoom + _zoomOrigin.y)};
    auto event = [&](const char* type) {
        return Object{{"type", Value(type)}, {"x", Value(double(p.x))}, {"y", Value(double(p.y))},
                      {"button", Value("left")}, {"clickCount", Value(1)}};
    };
    hold();
    send("Input.dispatchMouseEvent", event("mousePressed"));
    _navigationRequested = false;
    // Counted once the page has handled the click.
    send("Input.dispatchMouseEvent", event("mouseReleased"), [this](Reply) { afterInput(); });
}

void Page::scroll(float dx, float dy) {
    if (_ready != Ready::Open) return;
    hold();
    send("Runtime.evaluate", Object{{"expression", Value(base::format("window.scrollBy(%g, %g)", double(dx) / _zoom, double(dy) / _zoom))}},
         [this](Reply) {
             refreshInfo();
             refreshFrame();
             releaseHold();
         });
}

}  // namespace platform::web
