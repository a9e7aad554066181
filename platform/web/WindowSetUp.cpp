/*
 * Opens a browser window for a session and prepares it for a page, as two chains of asynchronous
 * commands. openWindow creates a blank target, attaches to it and gives the session both ids;
 * setUpWindow, which needs that attached session, then sends its commands together and counts
 * their answers. The callbacks of openWindow hold the session weakly, so a session dropped halfway
 * ends the chain without a call to done.
 */
#include "platform/web/WindowSetUp.h"

#include <string>

#include "platform/web/PageReaders.h"
#include "platform/web/PageScripts.h"
#include "platform/web/Session.h"

namespace platform::web {

namespace {

using detail::num;
using detail::str;
using json::Object;
using json::Value;

// Also used when a reply has no error but lacks the id that was asked for; that counts as the
// engine having ended.
WebError failureOf(const Reply& reply) { return reply.error ? *reply.error : WebError::of(WebError::Code::EngineEnded); }

}  // namespace

void openWindow(const std::shared_ptr<Session>& session, std::function<void(std::optional<WebError>)> done) {
    std::weak_ptr<Session> weak = session;
    // Each page gets its own window: a hidden tab in a shared window is slow to take input and to draw.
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
                    // Set before done is called, because SpareWindow::make goes on from there to
                    // setUpWindow, which sends on this session.
                    session->setId(id);
                    done(std::nullopt);
                });
        });
}

// The window counts as open only once every command that sets it up has
// answered. The engine may answer its history before the page's scripts are
// in place, and a load begun then would miss them.
void setUpWindow(const std::shared_ptr<Session>& session, std::function<void(std::int64_t)> done) {
    // Shared by the reply handlers, which outlive this function. The count is a plain int, so the
    // answers must come one at a time.
    struct Opening {
        int waiting = 0;
        // Stays -1 when the history comes back with no entries or fails.
        std::int64_t blankEntry = -1;
        std::function<void(std::int64_t)> done;
    };
    auto opening = std::make_shared<Opening>();
    opening->done = std::move(done);
    auto answered = [opening] {
        // Relies on answers that come after the last command is counted: ten are counted in all,
        // and an answer given inside the first send would take the count from 1 to 0 and call done
        // at once.
        if (--opening->waiting == 0) opening->done(opening->blankEntry);
    };
    auto setUp = [&](const std::string& method, Object params) {
        ++opening->waiting;
        // The reply's content is ignored, so a refused command counts as answered and does not
        // keep the window from opening.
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
    // Sent to the browser and left out of the count, so done does not wait for its answer.
    session->sendToBrowser("Browser.setDownloadBehavior", Object{{"behavior", Value("deny")}});
    setUp("Fetch.enable", Object{{"patterns", Value(json::Array{Value(Object{{"urlPattern", Value("*")},
                                                                             {"resourceType", Value("Document")},
                                                                             {"requestStage", Value("Request")}})})}});
    // Counted by hand, as this handler must read its reply before it reports the answer.
    ++opening->waiting;
    session->send("Page.getNavigationHistory", {}, [opening, answered](Reply reply) {
        if (auto* entries = reply.result.member("entries"); entries && entries->array() && !entries->array()->empty())
            opening->blankEntry = std::int64_t(num((*entries->array())[0], "id"));
        answered();
    });
}

}  // namespace platform::web
