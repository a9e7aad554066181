#include "platform/web/Page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/web/test/PageTest.h"

// A page's window, the windows it opens, its scripts and its client.
namespace platform::web {
namespace {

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

// A window the engine cannot make, or not attach to, fails the load that
// asked for it with the engine's reason, sends nothing more to it and lets
// the clock go; the next load opens another.
TEST_F(PageTest, AWindowThatCannotBeOpenedFailsTheLoadThatAskedForIt) {
    struct Case {
        const char* step;
        Value answer;  // the step's own once it works again
    } cases[] = {{"Target.createTarget", Value(Object{{"targetId", Value("T")}})},
                 {"Target.attachToTarget", Value(Object{{"sessionId", Value("S")}})}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.step);
        client->log.clear();
        engine.respond(c.step, [](const Command&) { return Reply{{}, WebError{Code::CommandFailed, "No window"}}; });
        page->load(Navigation{"http://a.test/one.html"});
        turn();
        EXPECT_EQ(client->log, (Log{"start", "fail"}));
        ASSERT_FALSE(client->errors.empty());
        EXPECT_EQ(client->errors.back().message, "No window");
        EXPECT_FALSE(page->isLoading());
        EXPECT_EQ(held(), 0);
        engine.answer(c.step, c.answer);
    }
    EXPECT_EQ(engine.count("Page.enable"), 0u);
    EXPECT_EQ(engine.count("Page.navigate"), 0u);
    client->log.clear();
    open("http://a.test/one.html", "One");
    EXPECT_EQ(client->log, (Log{"start", "finish"}));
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
    std::size_t setUp = 0;
    for (auto& c : engine.commandsOf("Page.addScriptToEvaluateOnNewDocument")) setUp += c.sessionId == "S1";
    EXPECT_EQ(setUp, 1u) << "it has the page's scripts in place";

    auto next = Page::make(client, engine);
    next->load(Navigation{"http://a.test/two.html"});
    turn();
    EXPECT_EQ(engine.count("Target.createTarget"), 2u) << "the next page made none";
    ASSERT_FALSE(engine.commandsOf("Page.navigate").empty());
    EXPECT_EQ(engine.commandsOf("Page.navigate").back().sessionId, "S1");
    EXPECT_EQ(param(engine.commandsOf("Page.navigate").back(), "url"), "http://a.test/two.html");
}

// A window kept ready that the engine could not make is no window: a page
// that comes later makes its own, and one that took it on its way fails its
// load with the engine's reason, lets the clock go and opens its next load in
// a window of its own.
TEST_F(PageTest, AWindowKeptReadyThatCouldNotBeMadeLeavesNoPageWithout) {
    engine.keepSpareWindows(true);
    struct Case {
        const char* when;
        bool takenOnItsWay;
    } cases[] = {{"before a page takes it", false}, {"after a page took it on its way", true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.when);
        auto first = Page::make(client, engine);
        first->load(Navigation{"http://a.test/one.html"});
        turn();
        engine.keep("Target.createTarget");  // the window kept ready waits
        engineLoads("http://a.test/one.html");
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        turn();
        const std::size_t made = engine.count("Target.createTarget");
        auto next = Page::make(client, engine);
        client->log.clear();
        client->errors.clear();
        const WebError refused{Code::CommandFailed, "No window"};
        if (c.takenOnItsWay) {
            next->load(Navigation{"http://a.test/two.html"});
            turn();
            ASSERT_TRUE(engine.replyError("Target.createTarget", refused));
            turn();
            EXPECT_EQ(client->log, (Log{"start", "fail"}));
            ASSERT_FALSE(client->errors.empty());
            EXPECT_EQ(client->errors.back().message, "No window");
            EXPECT_FALSE(next->isLoading());
            EXPECT_EQ(held(), 0);
            client->log.clear();
        } else {
            ASSERT_TRUE(engine.replyError("Target.createTarget", refused));
            turn();
        }
        engine.answer("Target.createTarget", Value(Object{{"targetId", Value("T")}}));
        next->load(Navigation{"http://a.test/two.html"});
        turn();
        EXPECT_EQ(engine.count("Target.createTarget"), made + 1) << "a window of its own";
        ASSERT_FALSE(engine.commandsOf("Page.navigate").empty());
        EXPECT_EQ(param(engine.commandsOf("Page.navigate").back(), "url"), "http://a.test/two.html");
        EXPECT_EQ(client->log, (Log{"start"}));
        next->stop();
        first.reset();
        next.reset();
        turn();
    }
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
