#include "platform/web/Page.h"

#include <cmath>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/RunLoop.h"
#include "platform/web/PageReaders.h"
#include "platform/web/PageScripts.h"
#include "platform/web/Session.h"

// The page's window: how it opens (or is taken ready), what it is set up to
// do and to tell, and how it goes.
namespace platform::web {

namespace {

using detail::num;
using detail::str;
using json::Object;
using json::Value;

WebError failureOf(const Reply& reply) { return reply.error ? *reply.error : WebError::of(WebError::Code::EngineEnded); }

// Makes the session a window and attaches to it; `done` hears no failure once
// attached, or why not. Each step answers only while the session lives.
void openWindow(const std::shared_ptr<Session>& session, std::function<void(std::optional<WebError>)> done) {
    std::weak_ptr<Session> weak = session;
    // Each page its own window: a hidden tab in a shared window is slow to take input and to draw.
    session->sendToBrowser(
        "Target.createTarget", Object{{"url", Value("about:blank")}, {"newWindow", Value(true)}}, [weak, done](Reply reply) {
            auto session = weak.lock();
            std::string target = str(reply.result, "targetId");
            if (!session) return;
            if (!reply.ok() || target.empty()) return done(failureOf(reply));
            session->setTargetId(target);
            session->sendToBrowser(
                "Target.attachToTarget", Object{{"targetId", Value(target)}, {"flatten", Value(true)}},
                [weak, done](Reply reply) {
                    auto session = weak.lock();
                    std::string id = str(reply.result, "sessionId");
                    if (!session) return;
                    if (!reply.ok() || id.empty()) return done(failureOf(reply));
                    session->setId(id);
                    done(std::nullopt);
                });
        });
}

}  // namespace

void Page::whenOpen(std::function<void()> fn) {
    ensureOpen();
    if (_session) _session->whenOpen(std::move(fn));
}

void Page::ensureOpen() {
    // A page of an engine that has ended starts over; the load that asks goes on in a new one.
    if (_session && !_session->isCurrent()) endSession(std::nullopt);
    if (_session) return;
    if (auto error = _transport.start()) {
        base::logf("web page: %s", error->message);
        base::post([weak = weak_from_this(), error = *error] {
            if (auto self = weak.lock(); self && self->_load.isLoading()) self->failLoad(error);
        });
        return;
    }
    _transport.holdNewWindows();
    if (auto spare = takeSpareWindow(_transport)) {
        // A window made ready beforehand (or on its way): open at once, or as soon as it is.
        _session = std::move(spare);
        _session->adopt(weak_from_this());
        hold();
        _session->whenOpen([this] {
            // One the engine could not make fails the load, as a window of the page's own would.
            if (auto failure = _session->failure()) return endSession(*failure);
            watchWindow();
            releaseHold();
        });
        return;
    }
    _session = std::make_shared<Session>(_transport, weak_from_this());
    hold();
    openWindow(_session, [this](std::optional<WebError> failure) {
        if (failure) return endSession(*failure);
        opened();
    });
}

void Page::opened() {
    setUpWindow(_session, [this](std::int64_t blankEntry) {
        _session->opened(blankEntry);
        releaseHold();
    });
    watchWindow();
}

// What the window tells goes to this page; its viewport is the page's.
void Page::watchWindow() {
    _transport.whenWindowOpens(_session->targetId(), [session = std::weak_ptr<Session>(_session), page = weak_from_this()](
                                                          std::optional<Navigation> request) {
        Session::post(session, [page, request] {
            if (auto self = page.lock()) self->windowRequested(request);
        });
    });
    auto& transport = _transport;
    _session->listen([this, &transport, session = _session->id(), target = _session->targetId()](
                         const Event& event) -> std::function<void()> {
        // Answered here, on the engine's thread: a dialog stops the page's
        // scripts until answered, and subframes' loads need no delegate.
        if (event.method == "Page.javascriptDialogOpening") {
            // A phone's web view asks nothing before a page is left; alerts, confirms and prompts are refused.
            bool leaving = str(event.params, "type") == "beforeunload";
            transport.send("Page.handleJavaScriptDialog", Object{{"accept", Value(leaving)}}, session, {});
            return {};
        }
        if (event.method == "Security.certificateError") {
            // Refused as the engine would, but its reason is kept for the load that fails so.
            auto id = event.params.member("eventId");
            transport.send("Security.handleCertificateError",
                           Object{{"eventId", id ? *id : Value(0)}, {"action", Value("cancel")}}, session, {});
            return [this, url = str(event.params, "requestURL"), error = str(event.params, "errorType")] {
                if (_certificateErrors.size() > 16) _certificateErrors.clear();
                _certificateErrors[url] = "net::" + error;
            };
        }
        if (event.method == "Page.windowOpen") {
            // Told before its window comes (if one does: the engine's blocker keeps those without a gesture).
            auto* gesture = event.params.member("userGesture");
            bool withGesture = gesture && gesture->boolean().value_or(false);
            if (withGesture) transport.windowAsked(target, str(event.params, "url"));
            return [this, url = str(event.params, "url"), withGesture] { windowAsked(url, withGesture); };
        }
        if (event.method == "Page.screencastFrame") {
            auto image = FrameGrabber::decode(str(event.params, "data"));
            auto ack = std::int64_t(num(event.params, "sessionId"));
            return [this, image, ack] { screencastFrame(image, ack); };
        }
        return [this, event] { onEvent(event); };
    });
    applyViewport();
    // In the window, pages that change by themselves (animations) are redrawn as the engine paints them.
    if (!base::Clock::isVirtual()) send("Page.startScreencast", Object{{"format", Value("png")}, {"everyNthFrame", Value(1)}});
}

// The window opens once every command that sets it up has answered: the
// engine may answer its history before the page's scripts are in place, and
// a load begun then would miss them. `done` hears the window's first, empty
// history entry.
void Page::setUpWindow(const std::shared_ptr<Session>& session, std::function<void(std::int64_t)> done) {
    struct Opening {
        int waiting = 0;
        std::int64_t blankEntry = -1;
        std::function<void(std::int64_t)> done;
    };
    auto opening = std::make_shared<Opening>();
    opening->done = std::move(done);
    auto answered = [opening] {
        if (--opening->waiting == 0) opening->done(opening->blankEntry);
    };
    auto setUp = [&](const std::string& method, Object params) {
        ++opening->waiting;
        session->send(method, std::move(params), [answered](Reply) { answered(); });
    };
    setUp("Page.enable", {});
    setUp("Page.setLifecycleEventsEnabled", Object{{"enabled", Value(true)}});
    setUp("Network.enable", {});
    setUp("Runtime.enable", {});
    setUp("Page.addScriptToEvaluateOnNewDocument", Object{{"source", Value(scripts::kBeforeDocument)}});
    setUp("Page.setInterceptFileChooserDialog", Object{{"enabled", Value(true)}});
    setUp("Security.enable", {});
    setUp("Security.setOverrideCertificateErrors", Object{{"override", Value(true)}});
    session->sendToBrowser("Browser.setDownloadBehavior", Object{{"behavior", Value("deny")}});
    setUp("Fetch.enable", Object{{"patterns", Value(json::Array{Value(Object{{"urlPattern", Value("*")},
                                                                             {"resourceType", Value("Document")},
                                                                             {"requestStage", Value("Request")}})})}});
    ++opening->waiting;
    session->send("Page.getNavigationHistory", {}, [opening, answered](Reply reply) {
        if (auto* entries = reply.result.member("entries"); entries && entries->array() && !entries->array()->empty())
            opening->blankEntry = std::int64_t(num((*entries->array())[0], "id"));
        answered();
    });
}

// --- The window kept ready ---------------------------------------------------------------
//
// Making a window and setting it up is half of a new view's first page: once
// a page has loaded, one more is made on the engine's own time (nothing waits
// for it), and the next page that opens takes it.

namespace {

struct SpareWindow {
    std::shared_ptr<int> owner = std::make_shared<int>(0);  // keeps its answers coming until a page takes it
    std::shared_ptr<Session> session;
};

}  // namespace

void Page::makeSpareWindow(Transport& transport) {
    if (!transport.keepsSpareWindow()) return;
    if (auto kept = std::static_pointer_cast<SpareWindow>(transport.spareWindow()); kept && kept->session->isCurrent())
        return;  // ready, or on its way
    auto spare = std::make_shared<SpareWindow>();
    spare->session = std::make_shared<Session>(transport, spare->owner);
    transport.setSpareWindow(spare);
    // Through the session only: a page may take the window before it is ready, and it opens for that page.
    std::weak_ptr<Session> weak = spare->session;
    openWindow(spare->session, [weak](std::optional<WebError> failure) {
        auto session = weak.lock();
        if (!session) return;
        if (failure) return session->failedToOpen(*failure);
        setUpWindow(session, [weak](std::int64_t blankEntry) {
            if (auto session = weak.lock()) session->opened(blankEntry);
        });
    });
}

std::shared_ptr<Session> Page::takeSpareWindow(Transport& transport) {
    auto spare = std::static_pointer_cast<SpareWindow>(transport.spareWindow());
    if (!spare || !spare->session->isCurrent()) return nullptr;
    transport.setSpareWindow(nullptr);
    // One that could not be made is no window: the page makes its own.
    if (spare->session->failure()) return nullptr;
    return spare->session;
}

// The window went (the engine ended, or the page's renderer: `failure` ends
// the load on its way), or a load asks for a new one in a new engine (none:
// that load goes on there). What belonged to the window is forgotten here.
void Page::endSession(std::optional<WebError> failure) {
    if (_session) _transport.forgetOpener(_session->targetId());
    _blockedAsk.reset();
    _blockedAsks = 0;
    _session.reset();
    _history.clear();
    _historyIndex = -1;
    _frames.forget();
    _load.forgetAsks();
    _hold.releaseAll();
    if (!_load.isLoading()) return;
    hold();  // the load's own, let go of as it ends
    if (failure) failLoad(*failure);
}

void Page::applyViewport() {
    if (!_session || _session->id().empty()) return;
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

}  // namespace platform::web
