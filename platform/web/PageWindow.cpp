#include "platform/web/PageWindow.h"

#include "platform/base/RunLoop.h"
#include "platform/web/FrameGrabber.h"
#include "platform/web/PageReaders.h"
#include "platform/web/Session.h"
#include "platform/web/SpareWindow.h"
#include "platform/web/WindowSetUp.h"

namespace platform::web {

namespace {

using detail::num;
using detail::str;
using json::Object;
using json::Value;

const std::string kNone;

}  // namespace

PageWindow::~PageWindow() {
    if (!_session || !_session->isCurrent()) return;
    _transport.forgetOpener(_session->targetId());
    _session->close();
}

bool PageWindow::isOpen() const { return _session && _session->isOpen(); }

bool PageWindow::isCurrent() const { return _session && _session->isCurrent(); }

const std::string& PageWindow::targetId() const { return _session ? _session->targetId() : kNone; }

const std::string& PageWindow::sessionId() const { return _session ? _session->id() : kNone; }

std::int64_t PageWindow::blankEntry() const { return _session ? _session->blankEntry() : -1; }

std::optional<WebError> PageWindow::start() {
    if (auto error = _transport.start()) return error;
    _transport.holdNewWindows();
    return std::nullopt;
}

void PageWindow::open(std::weak_ptr<void> owner, Listener listener) {
    if (_session) return;
    if (auto spare = SpareWindow::take(_transport)) {
        // A window made ready beforehand (or on its way) opens at once, or as soon as it is ready.
        _session = std::move(spare);
        _session->adopt(std::move(owner));
        _session->whenOpen([this, listener] {
            // A window the engine could not make fails the load, as the page's own would.
            if (auto failure = _session->failure()) return listener.settled(*failure);
            watch(listener);
            listener.settled(std::nullopt);
        });
        return;
    }
    _session = std::make_shared<Session>(_transport, std::move(owner));
    openWindow(_session, [this, listener](std::optional<WebError> failure) {
        if (failure) return listener.settled(*failure);
        setUpWindow(_session, [this, settled = listener.settled](std::int64_t blankEntry) {
            _session->opened(blankEntry);
            settled(std::nullopt);
        });
        watch(listener);
    });
}

void PageWindow::whenOpen(std::function<void()> fn) {
    if (_session) _session->whenOpen(std::move(fn));
}

// What the window tells goes to its page.
void PageWindow::watch(const Listener& listener) {
    _transport.whenWindowOpens(_session->targetId(), [session = std::weak_ptr<Session>(_session),
                                                      requested = listener.windowRequested](std::optional<Navigation> request) {
        Session::post(session, [requested, request] { requested(request); });
    });
    _session->listen([&transport = _transport, session = _session->id(), target = _session->targetId(),
                      deliver = listener.event](const Event& event) -> std::function<void()> {
        auto prepared = prepare(transport, session, target, event);
        if (!prepared) return {};
        return [deliver, prepared = std::move(*prepared)] { deliver(prepared); };
    });
    listener.attached();
}

// Some events are answered here, on the engine's thread: a dialog stops the
// page's scripts until it is answered, and subframes' loads need no delegate.
std::optional<WindowEvent> PageWindow::prepare(Transport& transport, const std::string& session, const std::string& target,
                                               const Event& event) {
    WindowEvent prepared;
    if (event.method == "Page.javascriptDialogOpening") {
        // A phone's web view asks nothing before a page is left; alerts, confirms and prompts are refused.
        bool leaving = str(event.params, "type") == "beforeunload";
        transport.send("Page.handleJavaScriptDialog", Object{{"accept", Value(leaving)}}, session, {});
        return std::nullopt;
    }
    if (event.method == "Security.certificateError") {
        // The engine refuses the certificate as it would by itself. Its reason
        // is kept, because the load's failure that follows names none.
        auto id = event.params.member("eventId");
        transport.send("Security.handleCertificateError",
                       Object{{"eventId", id ? *id : Value(0)}, {"action", Value("cancel")}}, session, {});
        prepared.kind = WindowEvent::Kind::CertificateError;
        prepared.url = str(event.params, "requestURL");
        prepared.code = "net::" + str(event.params, "errorType");
        return prepared;
    }
    if (event.method == "Page.windowOpen") {
        // The engine tells of a window before the window comes. It may not
        // come: the engine's blocker keeps those asked for without a gesture.
        auto* gesture = event.params.member("userGesture");
        prepared.kind = WindowEvent::Kind::WindowAsked;
        prepared.url = str(event.params, "url");
        prepared.userGesture = gesture && gesture->boolean().value_or(false);
        if (prepared.userGesture) transport.windowAsked(target, prepared.url);
        return prepared;
    }
    if (event.method == "Page.screencastFrame") {
        prepared.kind = WindowEvent::Kind::Frame;
        prepared.image = FrameGrabber::decode(str(event.params, "data"));
        prepared.ack = std::int64_t(num(event.params, "sessionId"));
        return prepared;
    }
    prepared.event = event;
    return prepared;
}

void PageWindow::forget() {
    if (_session) _transport.forgetOpener(_session->targetId());
    _session.reset();
}

void PageWindow::close() {
    if (_session) _session->close();
}

void PageWindow::send(const std::string& method, Object params, std::function<void(Reply)> done) {
    if (!_session) return;
    if (!done) return _session->send(method, std::move(params));
    _session->send(method, std::move(params), std::move(done));
}

void PageWindow::capture(std::function<void(std::shared_ptr<graphics::Image>)> done) {
    if (!_session) return;
    // The picture is decoded on the engine's thread, so the main thread only takes it.
    _session->sendPreparing("Page.captureScreenshot", Object{{"format", Value("png")}},
                            [done = std::move(done)](Reply reply) -> std::function<void()> {
                                std::shared_ptr<graphics::Image> image;
                                if (reply.ok()) image = FrameGrabber::decode(str(reply.result, "data"));
                                return [done, image] { done(image); };
                            });
}

void PageWindow::acknowledgeFrame(std::int64_t ack, double delay) {
    base::RunLoop::main().performAfter(delay, [session = std::weak_ptr<Session>(_session), ack] {
        if (auto s = session.lock()) s->send("Page.screencastFrameAck", Object{{"sessionId", Value(ack)}});
    });
}

}  // namespace platform::web
