#include "platform/web/Page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Strings.h"
#include "platform/graphics/Image.h"
#include "platform/json/Writer.h"
#include "platform/system/TestEnvironment.h"
#include "platform/web/FakeTransport.h"
#include "platform/web/PageScripts.h"

// A page over a scripted engine: no browser runs here.
namespace platform::web {
namespace {

using json::Object;
using json::Value;
using Code = WebError::Code;
using Command = tests::FakeTransport::Command;

class Client : public PageClient {
public:
    bool pageShouldNavigate(const Navigation& navigation, NavigationKind kind) override {
        asked.push_back(navigation.url);
        kinds.push_back(kind);
        return allow;
    }
    void pageDidStartLoad() override { log.push_back("start"); }
    void pageDidFinishLoad() override {
        log.push_back("finish");
        if (onFinish) onFinish();
    }
    void pageDidFailLoad(const WebError& error) override {
        log.push_back("fail");
        errors.push_back(error);
        if (onFail) std::exchange(onFail, nullptr)();
    }
    void pageDidChange() override { ++changes; }

    bool allow = true;
    std::function<void()> onFinish;
    std::function<void()> onFail;  // once
    std::vector<std::string> log;
    std::vector<std::string> asked;
    std::vector<NavigationKind> kinds;
    std::vector<WebError> errors;
    int changes = 0;
};

using Log = std::vector<std::string>;

// A 4 x 4 picture as the engine sends a frame: PNG in Base64.
std::string frameData() {
    graphics::Image image(4, 4);
    auto png = image.encodePNG();
    std::string out;
    base::appendBase64(out, png.data(), png.size());
    return out;
}

std::string param(const Command& c, const char* key) {
    auto* v = c.params.member(key);
    return v && v->string() ? *v->string() : std::string();
}

// The engine opens the page's window as "T" with session "S"; the document it
// shows is `title` at `address`, and its history `history`. The run loop
// turns in real time, so that a turn runs what is ready without waiting for
// the clock's holds: those are what the tests look at.
struct PageTest : ::testing::Test {
    PageTest() {
        base::Clock::useReal();
        engine.answer("Target.createTarget", Value(Object{{"targetId", Value("T")}}));
        engine.answer("Target.attachToTarget", Value(Object{{"sessionId", Value("S")}}));
        engine.respond("Page.getNavigationHistory", [this](const Command&) { return Reply{historyValue(), std::nullopt}; });
        engine.respond("Runtime.evaluate", [this](const Command& c) { return evaluated(param(c, "expression")); });
        engine.answer("Page.captureScreenshot", Value(Object{{"data", Value(frameData())}}));
        engine.respond("Page.navigate", [this](const Command& c) {
            std::string url = param(c, "url");
            return Reply{Value(Object{{"frameId", Value("T")}, {"loaderId", Value("L-" + url)}}), std::nullopt};
        });
    }

    // Turns the run loop until nothing is ready.
    void turn() { base::RunLoop::main().runOnce(); }
    // The clock's holds: outstanding work of the run loop.
    int held() const { return base::RunLoop::main().outstandingWork(); }

    static Object paused(const std::string& url, const std::string& networkId, const std::string& requestId = "R") {
        return Object{{"requestId", Value(requestId)},
                      {"frameId", Value("T")},
                      {"networkId", Value(networkId)},
                      {"request", Value(Object{{"url", Value(url)}, {"method", Value("GET")}})}};
    }
    static Object lifecycle(const char* name, const std::string& loader) {
        return Object{{"name", Value(name)}, {"frameId", Value("T")}, {"loaderId", Value(loader)}};
    }
    // The engine loads `url`, which the page asked for: its request, then its load event.
    void engineLoads(const std::string& url) {
        engine.emit("S", "Fetch.requestPaused", paused(url, "L-" + url));
        engine.emit("S", "Page.lifecycleEvent", lifecycle("load", "L-" + url));
        turn();
    }
    // Loads `url` whole, as a document titled `title`.
    void open(const std::string& url, const std::string& title) {
        page->load(Navigation{url});
        turn();
        showing(url, title);
        engineLoads(url);
        ASSERT_TRUE(!page || !page->isLoading());
    }
    void showing(const std::string& url, const std::string& title) {
        address = url;
        this->title = title;
        history.push_back(url);
    }

    Value historyValue() const {
        json::Array entries{Value(Object{{"id", Value(1)}, {"url", Value("about:blank")}})};
        for (std::size_t i = 0; i < history.size(); ++i)
            entries.push_back(Value(Object{{"id", Value(int(i) + 2)}, {"url", Value(history[i])}}));
        return Value(Object{{"currentIndex", Value(int(history.size()))}, {"entries", Value(std::move(entries))}});
    }
    Reply evaluated(const std::string& expression) {
        auto result = [](Value value) { return Reply{Value(Object{{"result", std::move(value)}}), std::nullopt}; };
        if (expression == scripts::kPageInfo) {
            auto info = json::Writer::write(Value(Object{{"title", Value(title)},
                                                         {"url", Value(address)},
                                                         {"text", Value(title)},
                                                         {"items", Value(json::Array{})}}));
            return result(Value(Object{{"type", Value("string")}, {"value", Value(*info)}}));
        }
        if (script) return *script;
        return result(Value(Object{{"type", Value("undefined")}}));
    }

    tests::TestEnvironment env{"vorl-web"};
    tests::FakeTransport engine;
    std::shared_ptr<Client> client = std::make_shared<Client>();
    std::shared_ptr<Page> page = Page::make(client, engine);
    std::string address;
    std::string title;
    std::vector<std::string> history;
    std::optional<Reply> script;  // the answer to other scripts
};

TEST_F(PageTest, ALoadGoesThroughItsStepsAndHoldsTheClockUntilItEnds) {
    EXPECT_EQ(engine.starts(), 0) << "no engine before the first load";
    EXPECT_EQ(held(), 0);
    engine.keep("Page.navigate");
    const std::string url = "http://a.test/one.html";
    page->load(Navigation{url});
    EXPECT_EQ(client->log, Log{"start"});
    EXPECT_TRUE(page->isLoading());
    EXPECT_GT(held(), 0);

    // The engine starts and the window opens; then the navigation is asked for.
    turn();
    EXPECT_EQ(engine.starts(), 1);
    EXPECT_TRUE(engine.isListening("S"));
    ASSERT_EQ(engine.count("Page.navigate"), 1u);
    EXPECT_EQ(param(engine.commandsOf("Page.navigate")[0], "url"), url);
    EXPECT_EQ(engine.commandsOf("Page.navigate")[0].sessionId, "S");
    ASSERT_TRUE(engine.reply("Page.navigate", Value(Object{{"loaderId", Value("L1")}})));
    turn();
    EXPECT_TRUE(page->isLoading());
    EXPECT_GT(held(), 0);

    // Its own request goes on without asking the client again; lifecycle
    // steps that are not its load event change nothing.
    showing(url, "One");
    engine.emit("S", "Fetch.requestPaused", paused(url, "L1", "R1"));
    engine.emit("S", "Page.lifecycleEvent", lifecycle("DOMContentLoaded", "L1"));
    engine.emit("S", "Page.lifecycleEvent", lifecycle("load", "L0"));
    turn();
    ASSERT_EQ(engine.count("Fetch.continueRequest"), 1u);
    EXPECT_EQ(param(engine.commandsOf("Fetch.continueRequest")[0], "requestId"), "R1");
    EXPECT_TRUE(client->asked.empty());
    EXPECT_TRUE(page->isLoading());
    EXPECT_GT(held(), 0);

    // Its load event, twice: history and text are read once, then the client
    // hears the finish, and a frame is taken.
    std::size_t historyReads = engine.count("Page.getNavigationHistory");
    engine.emit("S", "Page.lifecycleEvent", lifecycle("load", "L1"));
    engine.emit("S", "Page.lifecycleEvent", lifecycle("load", "L1"));
    turn();
    EXPECT_EQ(engine.count("Page.getNavigationHistory"), historyReads + 1);
    EXPECT_EQ(client->log, (Log{"start", "finish"}));
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(page->title(), "One");
    EXPECT_EQ(page->url(), url);
    ASSERT_TRUE(page->frame());
    EXPECT_EQ(page->frame()->pixelWidth(), 4);
    EXPECT_EQ(held(), 0) << "the clock moves again";
}

// The engine may answer the window's history before the commands that put the
// page's scripts in place: no load starts until they have answered.
TEST_F(PageTest, TheFirstLoadWaitsUntilTheWindowIsSetUp) {
    engine.keep("Page.addScriptToEvaluateOnNewDocument");
    page->load(Navigation{"http://a.test/one.html"});
    turn();
    EXPECT_EQ(engine.count("Page.getNavigationHistory"), 1u);
    EXPECT_EQ(engine.count("Page.navigate"), 0u);
    ASSERT_TRUE(engine.reply("Page.addScriptToEvaluateOnNewDocument"));
    turn();
    EXPECT_EQ(engine.count("Page.navigate"), 1u);
}

// What the page starts itself (a link, a form, a reload, a script) asks the
// client first, of the kind the engine said; refused, the engine drops the
// request and the page shown stays.
TEST_F(PageTest, NavigationsThePageStartsAskTheClientFirst) {
    open("http://a.test/one.html", "One");
    struct Case {
        const char* reason;  // none: the engine said nothing of it
        NavigationKind kind;
        bool allow;
    } cases[] = {{"anchorClick", NavigationKind::Link, false},
                 {"formSubmissionPost", NavigationKind::Form, false},
                 {"reload", NavigationKind::Reload, false},
                 {"scriptInitiated", NavigationKind::Other, false},
                 {nullptr, NavigationKind::Other, false},
                 {"formSubmissionGet", NavigationKind::Form, true}};
    int n = 0;
    for (auto& c : cases) {
        std::string url = "http://a.test/" + std::to_string(++n) + ".html";
        std::string request = "R" + std::to_string(n);
        SCOPED_TRACE(url);
        client->log.clear();
        client->asked.clear();
        client->kinds.clear();
        client->allow = c.allow;
        if (c.reason)
            engine.emit("S", "Page.frameRequestedNavigation",
                        Object{{"frameId", Value("T")}, {"url", Value(url)}, {"reason", Value(c.reason)}});
        engine.emit("S", "Fetch.requestPaused", paused(url, "N" + std::to_string(n), request));
        turn();
        EXPECT_EQ(client->asked, Log{url});
        EXPECT_EQ(client->kinds, std::vector<NavigationKind>{c.kind});
        auto commands = engine.commands();
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(param(commands.back(), "requestId"), request);
        if (c.allow) {
            EXPECT_EQ(commands.back().method, "Fetch.continueRequest");
            EXPECT_EQ(client->log, Log{"start"});
            EXPECT_TRUE(page->isLoading());
            EXPECT_GT(held(), 0);
        } else {
            EXPECT_EQ(commands.back().method, "Fetch.failRequest");
            EXPECT_EQ(param(commands.back(), "errorReason"), "Aborted");
            EXPECT_TRUE(client->log.empty());
            EXPECT_FALSE(page->isLoading());
            EXPECT_EQ(held(), 0);
            EXPECT_EQ(page->title(), "One");
        }
    }
}

// A window the page asks for holds the clock until it is decided: one the
// engine opens is held there, its first request (a form's body too) dropped
// with the window and asked of the client as a navigation of this page; one
// with nothing to load is only closed; an ask the engine's blocker keeps
// (no gesture) is a navigation to its address, the last of a burst; an
// address that is not http or https is dropped unasked. Windows of our own
// go on at once.
TEST_F(PageTest, NewWindowsAndRedirectsAskTooAndTheClockWaitsForThem) {
    open("http://a.test/one.html", "One");
    auto windowOpen = [&](const std::string& url, bool gesture = true) {
        engine.emit("S", "Page.windowOpen", Object{{"url", Value(url)}, {"userGesture", Value(gesture)}});
    };
    auto attached = [&](const std::string& session, const std::string& window, const char* opener) {
        Object info{{"targetId", Value(window)}, {"type", Value("page")}};
        if (opener) info.set("openerId", Value(opener));
        engine.emit("", "Target.attachedToTarget",
                    Object{{"sessionId", Value(session)}, {"targetInfo", Value(info)}, {"waitingForDebugger", Value(true)}});
    };
    auto sentTo = [&](const std::string& session, const std::string& method) {
        std::size_t n = 0;
        for (auto& c : engine.commandsOf(method)) n += c.sessionId == session;
        return n;
    };
    auto closed = [&](const std::string& window) {
        for (auto& c : engine.commandsOf("Target.closeTarget"))
            if (param(c, "targetId") == window) return true;
        return false;
    };
    // A tap whose window is asked for before the engine answers the tap.
    auto tap = [&](std::function<void()> during) {
        engine.keep("Input.dispatchMouseEvent");
        page->click({10, 10});
        during();
        engine.reply("Input.dispatchMouseEvent");
        engine.reply("Input.dispatchMouseEvent");
        engine.answer("Input.dispatchMouseEvent", Value(Object{}));
        turn();
    };

    client->log.clear();
    // Asks without a gesture, which the engine's blocker keeps: navigations to their addresses.
    tap([&] { windowOpen("file:///etc/passwd", false); });
    EXPECT_TRUE(client->asked.empty());
    EXPECT_TRUE(client->log.empty());
    EXPECT_EQ(held(), 0);

    client->allow = false;
    tap([&] {
        windowOpen("http://a.test/first.html", false);
        windowOpen("http://a.test/refused.html", false);
    });
    EXPECT_EQ(client->asked, Log{"http://a.test/refused.html"}) << "of a burst, the last";
    EXPECT_EQ(client->kinds, std::vector<NavigationKind>{NavigationKind::Other});
    EXPECT_TRUE(client->log.empty());
    EXPECT_EQ(held(), 0);

    client->asked.clear();
    tap([&] {
        windowOpen("about:blank");
        attached("P1", "W1", "T");
    });
    EXPECT_TRUE(closed("W1"));
    EXPECT_EQ(sentTo("P1", "Runtime.runIfWaitingForDebugger"), 0u) << "a blank window never runs";
    EXPECT_TRUE(client->asked.empty());
    EXPECT_EQ(held(), 0);

    client->allow = true;
    client->kinds.clear();
    tap([&] {
        windowOpen("http://a.test/sent.html");
        attached("P2", "W2", "T");
    });
    EXPECT_EQ(sentTo("P2", "Fetch.enable"), 1u);
    EXPECT_EQ(sentTo("P2", "Runtime.runIfWaitingForDebugger"), 1u);
    EXPECT_FALSE(closed("W2"));
    EXPECT_GT(held(), 0) << "the window's request has not come";
    engine.emit("P2", "Fetch.requestPaused",
                Object{{"requestId", Value("PR")},
                       {"request", Value(Object{{"url", Value("http://a.test/sent.html")},
                                                {"method", Value("POST")},
                                                {"postData", Value("q=v")}})}});
    turn();
    EXPECT_EQ(sentTo("P2", "Fetch.failRequest"), 1u);
    EXPECT_TRUE(closed("W2"));
    EXPECT_EQ(client->asked, Log{"http://a.test/sent.html"});
    EXPECT_EQ(client->kinds, std::vector<NavigationKind>{NavigationKind::Form});
    EXPECT_EQ(client->log, Log{"start"});
    EXPECT_EQ(param(engine.commandsOf("Page.navigate").back(), "url"), "http://a.test/sent.html");
    // Its request here goes as the form sent it.
    engine.emit("S", "Fetch.requestPaused", paused("http://a.test/sent.html", "L-http://a.test/sent.html", "R0"));
    turn();
    auto cont = engine.commandsOf("Fetch.continueRequest").back();
    EXPECT_EQ(param(cont, "method"), "POST");
    EXPECT_EQ(param(cont, "postData"), "cT12");
    showing("http://a.test/sent.html", "Sent");
    engine.emit("S", "Page.lifecycleEvent", lifecycle("load", "L-http://a.test/sent.html"));
    turn();
    EXPECT_EQ(client->log, (Log{"start", "finish"}));
    EXPECT_EQ(held(), 0);

    attached("P3", "W3", nullptr);
    turn();
    EXPECT_EQ(sentTo("P3", "Runtime.runIfWaitingForDebugger"), 1u) << "a window of our own goes on";
    EXPECT_FALSE(closed("W3"));

    client->asked.clear();
    client->log.clear();
    page->load(Navigation{"http://a.test/two.html"});
    turn();
    // The load's own request, then a redirect of it that the client refuses.
    engine.emit("S", "Fetch.requestPaused", paused("http://a.test/two.html", "L-http://a.test/two.html", "R1"));
    turn();
    client->allow = false;
    client->log.clear();
    engine.emit("S", "Fetch.requestPaused", paused("http://b.test/elsewhere.html", "L-http://a.test/two.html", "R2"));
    turn();
    EXPECT_EQ(client->log, Log{"fail"});
    ASSERT_EQ(client->errors.size(), 1u);
    EXPECT_EQ(client->errors[0].code, Code::Cancelled);
    EXPECT_EQ(engine.commands().back().method, "Fetch.failRequest");
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(held(), 0);
}

// Each way a load fails ends it once with its code, lets the clock go, and
// leaves the page ready for the next load, in a new window where the old one
// went.
struct Failure {
    const char* name;
    std::function<void(PageTest&)> fail;
    Code code;
    std::string message;
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class PageFailureTest : public PageTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(PageFailureTest, EndsTheLoadOnceWithItsCodeAndTheNextLoadGoesOn) {
    open("http://a.test/one.html", "One");
    client->log.clear();
    engine.keep("Page.navigate");
    page->load(Navigation{"http://a.test/two.html"});
    turn();
    GetParam().fail(*this);
    turn();
    EXPECT_EQ(client->log, (Log{"start", "fail"}));
    ASSERT_EQ(client->errors.size(), 1u);
    EXPECT_EQ(client->errors[0].code, GetParam().code);
    EXPECT_EQ(client->errors[0].message, GetParam().message);
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(held(), 0);

    engine.refuseStarts(std::nullopt);
    engine.answer("Page.navigate", Value(Object{{"loaderId", Value("L3")}}));
    client->log.clear();
    page->load(Navigation{"http://a.test/three.html"});
    turn();
    showing("http://a.test/three.html", "Three");
    engine.emit("S", "Fetch.requestPaused", paused("http://a.test/three.html", "L3"));
    engine.emit("S", "Page.lifecycleEvent", lifecycle("load", "L3"));
    turn();
    EXPECT_EQ(client->log, (Log{"start", "finish"}));
    EXPECT_EQ(page->title(), "Three");
    EXPECT_EQ(held(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PageFailureTest,
    ::testing::Values(
        Failure{"EngineEnds", [](PageTest& t) { t.engine.end(); }, Code::EngineEnded, "the web engine ended"},
        Failure{"EngineHung", [](PageTest& t) { t.engine.end(WebError::of(Code::NotAnswering)); }, Code::NotAnswering,
                "the web engine did not answer"},
        Failure{"CommandRefused",
                [](PageTest& t) {
                    t.engine.replyError("Page.navigate", WebError{Code::CommandFailed, "Cannot navigate to invalid URL"});
                },
                Code::CommandFailed, "Cannot navigate to invalid URL"},
        Failure{"NotLoaded",
                [](PageTest& t) {
                    t.engine.reply("Page.navigate", Value(Object{{"errorText", Value("net::ERR_CONNECTION_REFUSED")}}));
                },
                Code::LoadFailed, "the server refused the connection (net::ERR_CONNECTION_REFUSED)"},
        Failure{"RequestFailed",
                [](PageTest& t) {
                    t.engine.reply("Page.navigate", Value(Object{{"loaderId", Value("L2")}}));
                    t.turn();
                    t.engine.emit("S", "Network.loadingFailed",
                                  Object{{"requestId", Value("L2")},
                                         {"errorText", Value("net::ERR_BLOCKED_BY_CLIENT")},
                                         {"blockedReason", Value("inspector")}});
                },
                Code::LoadFailed, "the page was blocked (net::ERR_BLOCKED_BY_CLIENT, inspector)"},
        Failure{"RendererEnds", [](PageTest& t) { t.engine.emit("S", "Inspector.targetCrashed"); }, Code::RendererEnded,
                "the page's renderer ended"},
        Failure{"EngineCannotStart",
                [](PageTest& t) {
                    t.engine.refuseStarts(WebError::of(Code::EngineNotFound));
                    t.engine.end();
                    t.turn();
                    // The page heard of the end; its next load cannot start one.
                    t.client->log.clear();
                    t.client->errors.clear();
                    t.page->load(Navigation{"http://a.test/two.html"});
                },
                Code::EngineNotFound, "the web engine was not found (set web.engine to its program)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop, or a load that replaces the one on its way, cancels it; the late
// answers meant for it change nothing.
TEST_F(PageTest, AStopOrANewLoadCancelsTheLoadOnItsWay) {
    open("http://a.test/one.html", "One");
    client->log.clear();
    engine.keep("Page.navigate");
    page->load(Navigation{"http://a.test/two.html"});
    turn();
    page->stop();
    EXPECT_EQ(client->log, (Log{"start", "fail"}));
    EXPECT_EQ(client->errors.back().code, Code::Cancelled);
    EXPECT_EQ(client->errors.back().message, "the load was cancelled");
    EXPECT_EQ(engine.count("Page.stopLoading"), 1u);
    EXPECT_EQ(held(), 0);
    engine.reply("Page.navigate", Value(Object{{"loaderId", Value("L2")}}));
    turn();
    EXPECT_FALSE(page->isLoading());

    client->log.clear();
    page->load(Navigation{"http://a.test/three.html"});
    page->load(Navigation{"http://a.test/four.html"});
    EXPECT_EQ(client->log, (Log{"start", "fail", "start"}));
    EXPECT_EQ(client->errors.back().code, Code::Cancelled);
    // The first one's answer comes first, aborted, and is not the second's.
    engine.reply("Page.navigate", Value(Object{{"errorText", Value("net::ERR_ABORTED")}}));
    engine.reply("Page.navigate", Value(Object{{"loaderId", Value("L4")}}));
    turn();
    showing("http://a.test/four.html", "Four");
    engine.emit("S", "Fetch.requestPaused", paused("http://a.test/four.html", "L4"));
    engine.emit("S", "Page.lifecycleEvent", lifecycle("load", "L4"));
    turn();
    EXPECT_EQ(client->log, (Log{"start", "fail", "start", "finish"}));
    EXPECT_EQ(page->title(), "Four");
}

// What a window that has gone answers late is dropped; and an engine that
// ended before the page heard of it starts again for the next load, which
// goes on there instead of failing.
TEST_F(PageTest, WhatAWindowThatHasGoneAnswersIsDropped) {
    open("http://a.test/one.html", "One");
    engine.keep("Page.getNavigationHistory");
    client->log.clear();
    page->load(Navigation{"http://a.test/two.html"});
    turn();
    showing("http://a.test/two.html", "Two");
    engineLoads("http://a.test/two.html");
    engine.emit("S", "Inspector.targetCrashed");
    turn();
    EXPECT_EQ(client->log, (Log{"start", "fail"}));
    EXPECT_EQ(engine.count("Target.closeTarget"), 1u);
    ASSERT_TRUE(engine.reply("Page.getNavigationHistory", historyValue()));
    turn();
    EXPECT_EQ(client->log, (Log{"start", "fail"}));
    EXPECT_FALSE(page->canGoBack()) << "the history of the window that went is not taken";

    engine.answer("Page.getNavigationHistory", Value(Object{}));
    page->load(Navigation{"http://a.test/one.html"});
    turn();
    client->log.clear();
    engine.end();  // heard of on the next turn only
    page->load(Navigation{"http://a.test/three.html"});
    turn();
    EXPECT_EQ(client->log, (Log{"fail", "start"})) << "the load replaced goes, the new one stays";
    EXPECT_EQ(client->errors.back().code, Code::Cancelled);
    EXPECT_EQ(engine.starts(), 2);
    EXPECT_TRUE(page->isLoading());
    EXPECT_EQ(param(engine.commandsOf("Page.navigate").back(), "url"), "http://a.test/three.html");
}

TEST_F(PageTest, AScriptAnswersItsValueOrWhyNot) {
    auto result = page->evaluate("document.title");
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, Code::NoPage);
    open("http://a.test/one.html", "One");
    auto answer = [](Value value) { return Reply{Value(std::move(value)), std::nullopt}; };
    struct Case {
        const char* what;
        Reply reply;
        std::string text;
        std::optional<Code> code;
    } cases[] = {
        {"a text", answer(Object{{"result", Value(Object{{"type", Value("string")}, {"value", Value("ab")}})}}), "ab", {}},
        {"a whole number", answer(Object{{"result", Value(Object{{"type", Value("number")}, {"value", Value(3)}})}}), "3", {}},
        {"none", answer(Object{{"result", Value(Object{{"type", Value("undefined")}})}}), "", {}},
        {"a throw",
         answer(Object{{"exceptionDetails", Value(Object{{"text", Value("Uncaught")},
                                                         {"exception", Value(Object{{"description", Value("ReferenceError: x")}})}})}}),
         "", Code::ScriptFailed},
        {"a refused command", Reply{{}, WebError{Code::CommandFailed, "Cannot find context"}}, "", Code::CommandFailed},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        script = c.reply;
        auto r = page->evaluate("x");
        EXPECT_EQ(r.text, c.text);
        ASSERT_EQ(r.error.has_value(), c.code.has_value());
        if (c.code) {
            EXPECT_EQ(r.error->code, *c.code);
        }
    }
    engine.keep("Runtime.evaluate");
    auto late = page->evaluate("x", 0.05);
    ASSERT_TRUE(late.error);
    EXPECT_EQ(late.error->code, Code::TimedOut);
    EXPECT_EQ(engine.count("Runtime.terminateExecution"), 1u) << "the script that ran on is stopped";

    // An engine that ends while a script waits ends the wait at once, well inside its bound.
    std::thread ender([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        engine.end();
    });
    auto began = std::chrono::steady_clock::now();
    auto ended = page->evaluate("x", 60);
    ender.join();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    ASSERT_TRUE(ended.error);
    EXPECT_EQ(ended.error->code, Code::EngineEnded);
}

// The engine ends again while the page handles its last end, its client
// having begun a load in a new engine meanwhile: the old end fails only the
// old engine's load, and the new end the new one's, once each.
TEST_F(PageTest, AnEngineThatEndsWhileThePageHandlesTheLastEndFailsOnlyItsOwnCalls) {
    open("http://a.test/one.html", "One");
    engine.keep("Page.navigate");
    page->load(Navigation{"http://a.test/two.html"});
    turn();
    client->log.clear();
    client->onFail = [this] { page->load(Navigation{"http://a.test/three.html"}); };
    engine.end();
    turn();
    EXPECT_EQ(client->log, (Log{"fail", "start"}));
    EXPECT_EQ(engine.starts(), 2);
    EXPECT_TRUE(page->isLoading()) << "the new engine's load goes on";
    ASSERT_EQ(engine.count("Page.navigate"), 3u);
    EXPECT_EQ(param(engine.commandsOf("Page.navigate").back(), "url"), "http://a.test/three.html");
    EXPECT_GT(held(), 0);

    engine.end();
    turn();
    EXPECT_EQ(client->log, (Log{"fail", "start", "fail"}));
    EXPECT_EQ(client->errors.size(), 2u);
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(held(), 0);
}

// Once a page is drawn, a window is made ready on the engine's time (nothing
// holds for it), and the next page opens in it at once, without making one.
TEST_F(PageTest, TheNextPageOpensInTheWindowKeptReady) {
    engine.keepSpareWindows(true);
    int windows = 0;
    engine.respond("Target.createTarget", [&](const Command&) {
        return Reply{Value(Object{{"targetId", Value("T" + std::to_string(windows))}}), std::nullopt};
    });
    engine.respond("Target.attachToTarget", [&](const Command&) {
        return Reply{Value(Object{{"sessionId", Value("S" + std::to_string(windows++))}}), std::nullopt};
    });
    page->load(Navigation{"http://a.test/one.html"});
    turn();
    showing("http://a.test/one.html", "One");
    engine.emit("S0", "Fetch.requestPaused", Object{{"requestId", Value("R")}, {"frameId", Value("T0")},
                                                   {"networkId", Value("L-http://a.test/one.html")},
                                                   {"request", Value(Object{{"url", Value("http://a.test/one.html")},
                                                                            {"method", Value("GET")}})}});
    engine.emit("S0", "Page.lifecycleEvent", Object{{"name", Value("load")}, {"frameId", Value("T0")},
                                                   {"loaderId", Value("L-http://a.test/one.html")}});
    turn();
    ASSERT_FALSE(page->isLoading());
    EXPECT_EQ(engine.count("Target.createTarget"), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    turn();
    EXPECT_EQ(engine.count("Target.createTarget"), 2u) << "a window made ready";
    EXPECT_EQ(held(), 0) << "nothing waits for it";

    auto next = Page::make(client, engine);
    next->load(Navigation{"http://a.test/two.html"});
    turn();
    EXPECT_EQ(engine.count("Target.createTarget"), 2u) << "the next page made none";
    ASSERT_FALSE(engine.commandsOf("Page.navigate").empty());
    EXPECT_EQ(engine.commandsOf("Page.navigate").back().sessionId, "S1");
    EXPECT_EQ(param(engine.commandsOf("Page.navigate").back(), "url"), "http://a.test/two.html");
}

// The page holds its client weakly, and keeps the page alive through each
// call to it, so a client may let go of the page as it hears from it.
TEST_F(PageTest, TheClientIsHeldWeakly) {
    client->onFinish = [this] { page.reset(); };
    open("http://a.test/one.html", "One");
    EXPECT_FALSE(page);
    EXPECT_EQ(held(), 0);

    page = Page::make(client, engine);
    client->onFinish = nullptr;
    client->log.clear();
    client.reset();
    page->load(Navigation{"http://a.test/two.html"});
    turn();
    showing("http://a.test/two.html", "Two");
    engineLoads("http://a.test/two.html");
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(page->title(), "Two");
}

// Rounds of loads, failures and new engines leave no thread behind.
TEST_F(PageTest, RoundsOfLoadsLeaveNoThreadBehind) {
    auto threads = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
        return n;
    };
    open("http://a.test/0.html", "0");
    const std::size_t before = threads();
    for (int i = 1; i <= 20; ++i) {
        std::string url = "http://a.test/" + std::to_string(i) + ".html";
        page->load(Navigation{url});
        turn();
        showing(url, std::to_string(i));
        engineLoads(url);
        if (i % 5 == 0) {
            engine.end();
            turn();
        }
    }
    EXPECT_EQ(threads(), before);
    EXPECT_EQ(held(), 0);
}

TEST(PageDeathTest, APageIsUsedFromTheMainThreadOnly) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is in debug builds only";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    tests::TestEnvironment env{"vorl-web"};
    tests::FakeTransport engine;
    auto page = Page::make({}, engine);
    EXPECT_DEATH(
        {
            std::thread worker([&] {
                base::setCurrentThreadName("worker");
                page->load(Navigation{"http://a.test/"});
            });
            worker.join();
        },
        "Page::load.* is main thread only");
#endif
}

}  // namespace
}  // namespace platform::web
