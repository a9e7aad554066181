#include "platform/web/Page.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/base/Clock.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Strings.h"
#include "platform/json/Reader.h"
#include "platform/web/PageReaders.h"
#include "platform/web/PageScripts.h"
#include "platform/web/Session.h"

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

const std::string kNoTarget;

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

Page::Page(std::weak_ptr<PageClient> client, Transport& transport)
    : _client(std::move(client)), _transport(transport) {}

Page::~Page() {
    if (_session && _session->isCurrent()) {
        _transport.forgetOpener(_session->targetId());
        _session->close();
    }
}

bool Page::isOpen() const { return _session && _session->isOpen(); }

const std::string& Page::targetId() const { return _session ? _session->targetId() : kNoTarget; }

void Page::send(const std::string& method, Object params, std::function<void(Reply)> done) {
    if (!_session) return;
    if (!done) return _session->send(method, std::move(params));
    _session->send(method, std::move(params), std::move(done));
}

std::int64_t Page::blankEntry() const { return _session ? _session->blankEntry() : -1; }

bool Page::canGoBack() const {
    // The window's first, empty entry is no page to go back to.
    int first = !_history.empty() && (_history[0].id == blankEntry() || _history[0].url == "about:blank") ? 1 : 0;
    return _historyIndex > first;
}

bool Page::canGoForward() const { return _historyIndex >= 0 && _historyIndex + 1 < int(_history.size()); }

std::optional<std::string> Page::historyUrl(int offset) const {
    int i = _historyIndex + offset;
    if (i < 0 || i >= int(_history.size()) || _history[i].id == blankEntry()) return std::nullopt;
    return _history[i].url;
}

// Ends a load still going, starts a new one and tells the client; false when
// the client stopped it at once.
bool Page::startLoad() {
    if (_load.isLoading()) failLoad(WebError::of(Code::Cancelled));
    _load.begin();
    hold();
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
        _load.own() = navigation;
        send("Page.navigate", Object{{"url", Value(navigation.url)}}, [this, serial, navigation](Reply reply) {
            if (!_load.isCurrent(serial)) return;
            std::string error = reply.ok() ? str(reply.result, "errorText") : reply.error->message;
            if (error.empty() && navigation.html) {
                _load.setLoader("document");  // no load event of its own
                send("Page.setDocumentContent", Object{{"frameId", Value(targetId())}, {"html", Value(*navigation.html)}},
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
                _load.setLoader(str(reply.result, "loaderId"));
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
        _load.own() = Navigation{target.url};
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
    _load.end();
    // Let go of before the client hears: what it begins then holds for itself.
    releaseHold();
    if (auto client = _client.lock()) client->pageDidFailLoad(error);
}

void Page::beginLoad(const std::string& networkId) {
    _load.setLoader(networkId);
    navigationDecided();
}

void Page::navigationDecided() {
    if (_load.navigationDecided()) releaseHold();
}

void Page::onRequestPaused(const Value& p) {
    std::string requestId = str(p, "requestId");
    // A document of the page's own frame is seen again with its answer (watchAnswer).
    auto cont = [&](Object extra = {}, bool watchAnswer = true) {
        extra.set("requestId", Value(requestId));
        if (watchAnswer) extra.set("interceptResponse", Value(true));
        send("Fetch.continueRequest", std::move(extra));
    };
    auto refuse = [&] {
        // Aborted leaves the page shown and its history alone.
        send("Fetch.failRequest", Object{{"requestId", Value(requestId)}, {"errorReason", Value("Aborted")}});
    };
    const Value* request = p.member("request");
    // Every frame's document: its origin stores no more than its quota.
    if (request && _session) _session->limitStorage(str(*request, "url"));
    if (str(p, "frameId") != targetId()) return cont({}, false);
    if (!request) return cont({}, false);
    if (p.member("responseErrorReason") || p.member("responseStatusCode")) return onResponsePaused(p, requestId);
    Navigation nav{str(*request, "url"), str(*request, "method")};
    if (auto* body = request->member("postData")) nav.body = str(body);
    std::string networkId = str(p, "networkId");
    if (_load.own() && _load.isLoading()) {
        auto own = std::move(*_load.own());
        _load.own().reset();
        _load.setAddress(nav.url);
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
            _load.setAddress(nav.url);
            return cont();
        }
        refuse();
        return failLoad(WebError::of(Code::Cancelled));
    }
    NavigationKind kind = _load.kindOf(nav.url);
    if (client && !client->pageShouldNavigate(nav, kind)) {
        refuse();
        return navigationDecided();
    }
    if (_load.isLoading()) failLoad(WebError::of(Code::Cancelled));
    _load.begin();
    _load.setAddress(nav.url);
    hold();
    dropFrame();
    beginLoad(networkId.empty() ? requestId : networkId);
    if (client) client->pageDidStartLoad();
    cont();
}

namespace {

// The engine's code of a failure its answer stage names.
std::string codeOfReason(const std::string& reason) {
    static const std::map<std::string, std::string> codes = {
        {"Failed", "net::ERR_FAILED"},
        {"Aborted", "net::ERR_ABORTED"},
        {"TimedOut", "net::ERR_TIMED_OUT"},
        {"AccessDenied", "net::ERR_ACCESS_DENIED"},
        {"ConnectionClosed", "net::ERR_CONNECTION_CLOSED"},
        {"ConnectionReset", "net::ERR_CONNECTION_RESET"},
        {"ConnectionRefused", "net::ERR_CONNECTION_REFUSED"},
        {"ConnectionAborted", "net::ERR_CONNECTION_ABORTED"},
        {"ConnectionFailed", "net::ERR_CONNECTION_FAILED"},
        {"NameNotResolved", "net::ERR_NAME_NOT_RESOLVED"},
        {"InternetDisconnected", "net::ERR_INTERNET_DISCONNECTED"},
        {"AddressUnreachable", "net::ERR_ADDRESS_UNREACHABLE"},
        {"BlockedByClient", "net::ERR_BLOCKED_BY_CLIENT"},
        {"BlockedByResponse", "net::ERR_BLOCKED_BY_RESPONSE"},
    };
    auto it = codes.find(reason);
    return it != codes.end() ? it->second : "net::ERR_FAILED";
}

// Whether an answer is one the engine saves as a file instead of showing it.
bool isDownload(const Value& p) {
    std::string type, disposition;
    if (auto* headers = p.member("responseHeaders"); headers && headers->array())
        for (auto& h : *headers->array()) {
            std::string name = base::toLower(str(h, "name"));
            if (name == "content-type") type = base::toLower(str(h, "value"));
            if (name == "content-disposition") disposition = base::toLower(str(h, "value"));
        }
    if (base::trimWhitespace(disposition).rfind("attachment", 0) == 0) return true;
    type = base::trimWhitespace(type.substr(0, type.find(';')));
    if (type.empty()) return false;  // the engine looks at the bytes
    auto starts = [&](const char* prefix) { return type.rfind(prefix, 0) == 0; };
    auto ends = [&](const char* suffix) {
        std::string_view t(type), x(suffix);
        return t.size() >= x.size() && t.substr(t.size() - x.size()) == x;
    };
    if (starts("text/") || starts("image/") || starts("video/") || starts("audio/") || ends("+xml") || ends("+json"))
        return type == "text/csv" || type == "text/calendar";
    static const char* const shown[] = {"application/xhtml+xml", "application/xml", "application/json",
                                        "application/javascript", "application/ecmascript", "multipart/x-mixed-replace"};
    for (auto* s : shown)
        if (type == s) return false;
    return true;
}

std::string headerOf(const Value& p, const std::string& wanted) {
    if (auto* headers = p.member("responseHeaders"); headers && headers->array())
        for (auto& h : *headers->array())
            if (base::toLower(str(h, "name")) == wanted) return base::toLower(str(h, "value"));
    return {};
}

// A PDF, which the engine here saves instead of showing (its viewer is an extension, and those are off).
bool isPdf(const Value& p) {
    std::string type = headerOf(p, "content-type");
    return base::trimWhitespace(type.substr(0, type.find(';'))) == "application/pdf";
}

// An answer that asks for a sign-in, which the view does not offer.
std::optional<WebError> signInAsked(const Value& p, int status) {
    if (status == 401 && !headerOf(p, "www-authenticate").empty())
        return WebError{WebError::Code::LoadFailed, "the page needs a sign-in, which this view does not offer (HTTP 401)"};
    return std::nullopt;
}

}  // namespace

// The answer to a document request of the page's own frame: one that failed,
// or one the engine would save as a file, is dropped there (an aborted
// request shows no error page and leaves the page shown and its history as
// they were), and fails or cancels the load it belongs to.
void Page::onResponsePaused(const Value& p, const std::string& requestId) {
    std::string networkId = str(p, "networkId");
    bool current = _load.isLoading() && (networkId == _load.loader() || requestId == _load.loader());
    std::string reason = str(p, "responseErrorReason");
    int status = int(num(p, "responseStatusCode"));
    if (current && reason.empty()) {
        if (status == 204 || status == 205) {
            // No content: a browser stays on the page shown, silently.
            send("Fetch.continueRequest", Object{{"requestId", Value(requestId)}});
            return failLoad(WebError::of(Code::Cancelled));
        }
        if (auto asked = signInAsked(p, status)) {
            // The engine would end in an error page of its own: the page shown stays.
            send("Fetch.failRequest", Object{{"requestId", Value(requestId)}, {"errorReason", Value("Aborted")}});
            return failLoad(*asked);
        }
    }
    bool download = reason.empty() && isDownload(p);
    // An answer let through whose body then fails (cut off, reset) goes on
    // to the engine, which shows what came: failed here, its renderer would
    // live on after its window closes.
    if ((reason.empty() && !download) || _load.wasLetThrough(networkId)) {
        if (reason.empty()) _load.letThrough(networkId);
        send("Fetch.continueRequest", Object{{"requestId", Value(requestId)}});
        return;
    }
    send("Fetch.failRequest", Object{{"requestId", Value(requestId)}, {"errorReason", Value("Aborted")}});
    if (!current) return;
    if (download && isPdf(p)) return failLoad(WebError::notShown("a PDF document"));
    if (download) return failLoad(WebError::of(Code::Cancelled));  // downloads are refused
    std::string url = p.member("request") ? str(*p.member("request"), "url") : std::string();
    auto certificate = _certificateErrors.find(url);
    std::string code = certificate != _certificateErrors.end() ? certificate->second : codeOfReason(reason);
    _certificateErrors.clear();
    failLoad(WebError::loadFailed(code));
}

// The page asks its frame to navigate: only a web address is a load to wait
// for, and about:blank one the engine makes at once; a link to a call, a
// mail or a message is the client's to hand on, and no other address loads.
void Page::navigationRequested(const std::string& url, const std::string& reason) {
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) return _load.navigationRequested(url, reason);
    if (url == "about:blank") {
        // The engine loads it without a request: a load of ours from now, followed from its commit
        // (frameNavigated names its loader), so that the view shows the empty page the engine shows.
        if (startLoad()) _load.setAddress(url);
        return;
    }
    bool elsewhere = url.rfind("tel:", 0) == 0 || url.rfind("mailto:", 0) == 0 || url.rfind("sms:", 0) == 0;
    if (elsewhere && reason == "anchorClick")
        if (auto client = _client.lock()) client->pageShouldNavigate(Navigation{url}, NavigationKind::Link);
}

void Page::onEvent(const Event& e) {
    if (e.method == "Engine.ended") return endSession(endOf(e.params));
    const Value& p = e.params;
    if (e.method == "Fetch.requestPaused") return onRequestPaused(p);
    if (e.method == "Page.frameRequestedNavigation") {
        if (str(p, "frameId") == targetId()) navigationRequested(str(p, "url"), str(p, "reason"));
        return;
    }
    if (e.method == "Page.lifecycleEvent") {
        if (str(p, "frameId") != targetId() || !_load.isLoading() || _load.loader().empty() ||
            str(p, "loaderId") != _load.loader())
            return;
        std::string name = str(p, "name");
        if (name == "load") return loadEventFired();
        // Shown as it arrives, as a browser shows it, from its first paint on.
        if ((name == "firstContentfulPaint" || name == "DOMContentLoaded") && _load.painted()) {
            refreshInfo();
            refreshFrame();
        }
        return;
    }
    if (e.method == "Page.frameNavigated") {
        // A page from the cache passes no request: its commit names its loader.
        const Value* frame = p.member("frame");
        if (frame && !frame->member("parentId") && str(*frame, "id") == targetId() && _load.isLoading() &&
            _load.loader().empty() && str(*frame, "url").rfind("chrome-error:", 0) != 0) {
            _load.own().reset();
            _load.setLoader(str(*frame, "loaderId"));
        }
        return;
    }
    if (e.method == "Page.downloadWillBegin") {
        // A link with a download attribute becomes a download whatever its answer says, and is refused (the
        // engine's download behaviour); the load it was ends as cancelled, with the page left as it was.
        if (str(p, "frameId") == targetId() && _load.isLoading() && str(p, "url") == _load.address())
            failLoad(WebError::of(Code::Cancelled));
        return;
    }
    if (e.method == "Network.loadingFailed") {
        // A body cut off after its answer came is shown as far as it came: its load ends here, with no load event.
        if (_load.isLoading() && str(p, "requestId") == _load.loader() && _load.wasLetThrough(_load.loader()))
            return loadEventFired();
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
        _session->close();
        return endSession(WebError::of(Code::RendererEnded));
    }
    if (e.method == "Page.navigatedWithinDocument") {
        if (str(p, "frameId") == targetId() && !_load.isLoading()) {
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
// The engine tells of each window the page asks for before it opens one. One
// without a gesture is one the engine's blocker keeps: its address is a
// navigation of this page (of a burst, the last). One with a gesture comes,
// held by the transport until its first request, which (a form's body too)
// is then a navigation of this page. The clock waits for each. So nothing
// loads where the user cannot see it.

void Page::windowAsked(const std::string& url, bool userGesture) {
    // Another program's address opens nothing here; a window the engine opens for it is closed unasked.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return;
    _load.asksCounted(1);
    hold();
    if (userGesture) return;  // windowRequested follows
    _blockedAsk = url;
    if (_blockedAsks++ > 0) return;
    base::post([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->_blockedAsks == 0) return;
        int asks = std::exchange(self->_blockedAsks, 0);
        if (self->_blockedAsk) self->navigateAsked(Navigation{*self->_blockedAsk}, NavigationKind::Other);
        self->_blockedAsk.reset();
        while (asks-- > 0) self->windowRequested(std::nullopt);
    });
}

void Page::windowRequested(std::optional<Navigation> request) {
    if (request) navigateAsked(*request, request->method == "POST" ? NavigationKind::Form : NavigationKind::Link);
    if (_load.askArrived()) navigationDecided();
    releaseHold();
}

void Page::navigateAsked(const Navigation& navigation, NavigationKind kind) {
    if (navigation.url.rfind("http://", 0) != 0 && navigation.url.rfind("https://", 0) != 0) return;
    auto client = _client.lock();
    if (client && !client->pageShouldNavigate(navigation, kind)) return;
    load(navigation);
}

void Page::loadEventFired() {
    if (!_load.loadEventFired()) return;
    std::uint64_t serial = _load.serial();
    // The delegate hears of the finish once title, text and history are known.
    send("Page.getNavigationHistory", {}, [this, serial](Reply reply) {
        if (serial != _load.serial()) return;
        _history.clear();
        if (auto* entries = reply.result.member("entries"); entries && entries->array())
            for (auto& entry : *entries->array()) _history.push_back(Entry{std::int64_t(num(entry, "id")), str(entry, "url")});
        _historyIndex = int(num(reply.result, "currentIndex"));
        if (_history.size() == 2 && _historyIndex == 1 && _history[0].id == blankEntry()) {
            // The window's empty first entry goes once the first page is in: the page's own back
            // (history.back()) would show it.
            send("Page.resetNavigationHistory", {});
            _history.erase(_history.begin());
            _historyIndex = 0;
        }
        refreshInfo([this, serial] { finishLoad(serial); });
    });
}

void Page::finishLoad(std::uint64_t serial) {
    if (!_load.isCurrent(serial)) return;
    _load.end();
    if (auto client = _client.lock()) client->pageDidFinishLoad();
    refreshFrame();
    releaseHold();
    // Once the page is drawn, the engine has time for the next page's window.
    if (_transport.keepsSpareWindow()) {
        base::RunLoop::main().performAfter(0.05, [&transport = _transport] { makeSpareWindow(transport); });
    }
}

void Page::refreshInfo(std::function<void()> then) {
    hold();
    send("Runtime.evaluate", Object{{"expression", Value(scripts::kPageInfo)}, {"returnByValue", Value(true)}},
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
    if (!isOpen() || (_load.isLoading() && !_load.hasPainted()) || _load.navigationRequested()) return;
    auto capture = _frames.want();
    if (!capture) return;
    hold();
    float scale = _scale;
    // Decoded on the engine's thread: the main thread only takes the picture.
    _session->sendPreparing(
        "Page.captureScreenshot", Object{{"format", Value("png")}},
        [this, scale, capture = *capture](Reply reply) -> std::function<void()> {
            std::shared_ptr<graphics::Image> image;
            if (reply.ok()) image = FrameGrabber::decode(str(reply.result, "data"));
            return [this, image, scale, capture] {
                auto taken = _frames.taken(capture, image, scale);
                // A frame given up when a load began has let go of its hold already.
                if (taken == FrameGrabber::Taken::GivenUp) return;
                if (auto client = _client.lock()) client->pageDidChange();
                if (taken == FrameGrabber::Taken::Again) refreshFrame();
                releaseHold();
            };
        });
}

void Page::screencastFrame(const std::shared_ptr<graphics::Image>& image, std::int64_t ack) {
    if (image && (!_load.isLoading() || _load.hasPainted())) {
        _frames.painted(image, _size.width);
        if (auto client = _client.lock()) client->pageDidChange();
    }
    // At most 30 frames a second: the engine sends the next one after the answer.
    double delay = _frames.ackDelay(base::Clock::monotonicSeconds());
    base::RunLoop::main().performAfter(delay, [session = std::weak_ptr<Session>(_session), ack] {
        if (auto s = session.lock()) s->send("Page.screencastFrameAck", Object{{"sessionId", Value(ack)}});
    });
}

void Page::refreshFrameSoon() {
    VORL_MAIN_THREAD_ONLY();
    if (!isOpen() || _url.empty()) return;
    hold();
    afterInput();
}

// After one round trip, so that a navigation or a new window that the input or
// script started has asked first (a frame taken while the page navigates away
// can hold the engine up); what is asked holds the clock until it is decided.
void Page::afterInput() {
    send("Runtime.evaluate", Object{{"expression", Value(scripts::kRoundTrip)}, {"returnByValue", Value(true)}},
         [this](Reply) {
             if (!_load.isLoading() && !_load.awaitsNavigation()) {
                 refreshInfo();
                 refreshFrame();
             }
             if (!_load.keepHoldForNavigation()) releaseHold();
         });
}

// A frame asked for as a load begins may never come: it is given up.
void Page::dropFrame() {
    if (_frames.giveUp()) releaseHold();
}

ScriptResult Page::evaluate(const std::string& script, double seconds) {
    VORL_MAIN_THREAD_ONLY();
    if (!isOpen()) return {{}, WebError::of(Code::NoPage)};
    auto reply = _transport.call("Runtime.evaluate", Object{{"expression", Value(script)}, {"returnByValue", Value(true)}},
                                 _session->id(), seconds);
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
    hold();
    send("Input.dispatchMouseEvent", event("mousePressed"));
    _load.inputBegan();
    // Counted once the page has handled the click.
    send("Input.dispatchMouseEvent", event("mouseReleased"), [this](Reply) { afterInput(); });
}

void Page::scroll(float dx, float dy) {
    VORL_MAIN_THREAD_ONLY();
    if (!isOpen()) return;
    hold();
    send("Runtime.evaluate", Object{{"expression", Value(base::format("window.scrollBy(%g, %g)", double(dx) / _zoom, double(dy) / _zoom))}},
         [this](Reply) {
             refreshInfo();
             refreshFrame();
             releaseHold();
         });
}

}  // namespace platform::web
