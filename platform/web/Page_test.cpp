#include "platform/web/Page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/web/test/PageTest.h"

// Loads, history and failures of a page over a scripted engine.
namespace platform::web {
namespace {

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

}  // namespace
}  // namespace platform::web
