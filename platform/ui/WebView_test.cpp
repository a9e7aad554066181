#include "platform/ui/WebView.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/Strings.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/system/Files.h"
#include "platform/system/Settings.h"
#include "platform/system/SystemUrls.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/test/UiTestSupport.h"
#include "platform/ui/Window.h"
#include "platform/web/Engine.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestCertificates.h"

// These tests drive the real web engine over loopback pages. They run in one
// process (one ctest entry), so that they share one engine.
namespace platform::ui {
namespace {

using tests::UiTest;

class Browser : public WebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequestNavigationType(WebView& w, const WebRequest& r, WebViewNavigationType t) override {
        auto current = w.request();
        log.push_back("should " + r.url().path() + " type " + std::to_string(int(t)) + " from " +
                      (current ? current->url().path() : std::string("-")));
        if (refuseBackForward && t == WebViewNavigationType::BackForward) return false;
        return r.url().absoluteString().find("blocked") == std::string::npos;
    }
    void webViewDidStartLoad(WebView&) override { log.push_back("start"); }
    void webViewDidFinishLoad(WebView& w) override {
        log.push_back("finish");
        if (!onFinish.empty()) w.stringByEvaluatingJavaScriptFromString(onFinish);
    }
    void webViewDidFailLoadWithError(WebView&, const Error& e) override {
        log.push_back("fail");
        reasons.push_back(e.description);
    }
    std::vector<std::string> log;
    std::vector<std::string> reasons;
    std::string onFinish;
    bool refuseBackForward = false;
};

// A 4 x 4 PNG of one colour.
std::string pngOf(Color c) {
    graphics::Image image(4, 4);
    {
        graphics::DrawingContext ctx(image);
        ctx.setFillColor(c);
        ctx.fillRect({0, 0, 4, 4});
    }
    auto bytes = image.encodePNG();
    return std::string(bytes.begin(), bytes.end());
}

class WebViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        server.on("GET", "/a.html",
                  tests::Answer::html("<html><head><title>Page A</title></head><body style='margin:0'>"
                                      "<p id=p>Hello there</p><a href='/b.html' style='font-size:30px'>Season two</a>"
                                      "<script>document.getElementById('p').textContent += ' from a script'</script>"
                                      "</body></html>"));
        server.on("GET", "/b.html", tests::Answer::html("<title>Page B</title><div>Second</div><a href='c.html'>C</a>"));
        server.on("GET", "/missing.html", tests::Answer::html("<title>Not here</title><p>No such page", 404));
        window = showWindow();
        window->addSubview(web);
        web->setDelegate(browser);
    }
    void load(const std::string& path) {
        web->loadURL(server.url(path));
        settle();
    }
    void settle() {
        for (int i = 0; i < 100 && web->isLoading(); ++i) advance(0.1);
        advance(0.1);
    }
    // A tap on the page's text, as a person would.
    void tapText(const std::string& text) {
        for (auto& t : web->pageTexts())
            if (t.text == text) {
                Input::tap({t.frame.midX(), t.frame.midY()});
                settle();
                return;
            }
        ADD_FAILURE() << "no text " << text << " on the page";
    }
    // The engine's windows (pages); windows close a moment after they are told to.
    static int pages() {
        auto reply = web::Engine::shared().call("Target.getTargets", {}, "", 10);
        int n = 0;
        if (auto* infos = reply.result.member("targetInfos"); infos && infos->array())
            for (auto& info : *infos->array())
                if (auto* type = info.member("type"); type && type->string() && *type->string() == "page") ++n;
        return n;
    }
    static int pagesSettledAt(int expected) {
        for (int i = 0; i < 100 && pages() != expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return pages();
    }
    tests::FakeServer server;
    std::shared_ptr<Window> window;
    std::shared_ptr<WebView> web = std::make_shared<WebView>(Rect{0, 0, 320, 436});
    std::shared_ptr<Browser> browser = std::make_shared<Browser>();
};

TEST_F(WebViewTest, TheEngineStartsAtTheFirstLoadOnly) {
    web::Engine::shared().stop();
    // Shown, laid out, drawn, asked for a script and touched: no page, no engine.
    window->layoutIfNeeded();
    ASSERT_TRUE(Renderer::renderView(*web));
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("1 + 1"), "");
    Input::tap({100, 100});
    EXPECT_FALSE(web::Engine::shared().isRunning());
    load("/a.html");
    EXPECT_TRUE(web::Engine::shared().isRunning());
    EXPECT_EQ(web->pageTitle(), "Page A");
}

TEST_F(WebViewTest, APageIsDrawnAsTheEngineDrawsIt) {
    server.on("GET", "/pic.png", [](const tests::RecordedRequest&) {
        tests::Answer a = tests::Answer::text(pngOf(Color::fromRGBA(0, 1, 0, 1)));
        a.contentType = "image/png";
        return a;
    });
    server.on("GET", "/draw.html",
              tests::Answer::html("<title>Drawn</title><body style='margin:0;background:#fff'>"
                                  "<div style='position:absolute;left:10px;top:10px;width:100px;height:50px;"
                                  "background:#ff0000'></div>"
                                  "<img src='/pic.png' style='position:absolute;left:150px;top:10px;width:60px;height:60px'>"
                                  "<p style='position:absolute;left:10px;top:100px;margin:0;color:#0000ff;"
                                  "font:bold 40px sans-serif'>WWWW</p></body>"));
    struct Case {
        float scale;
    } cases[] = {{1}, {2}};
    for (auto c : cases) {
        SCOPED_TRACE(c.scale);
        Screen::setScale(c.scale);
        web->setNeedsLayout();
        load("/draw.html");
        ASSERT_EQ(browser->log.back(), "finish");
        auto image = Renderer::renderView(*web, c.scale);
        ASSERT_TRUE(image);
        auto at = [&](float x, float y) { return image->pixelAt(int(x * c.scale), int(y * c.scale)); };
        auto box = at(60, 35), pic = at(180, 40), blank = at(300, 300);
        EXPECT_GT(box.r, 240);
        EXPECT_LT(box.g, 15);
        EXPECT_LT(pic.r, 15);
        EXPECT_GT(pic.g, 240);
        EXPECT_GT(blank.r, 240);
        EXPECT_GT(blank.b, 240);
        // Some pixel of the bold text is blue.
        bool blue = false;
        for (float x = 10; x < 120 && !blue; x += 0.5f)
            for (float y = 100; y < 145 && !blue; y += 0.5f) {
                auto p = at(x, y);
                blue = p.b > 200 && p.r < 60 && p.g < 60;
            }
        EXPECT_TRUE(blue) << "the styled text is drawn in blue";
    }
    Screen::setScale(1);
}

// A page whose text has come is drawn although a picture of it never
// finishes: shown as it arrives, while its load goes on.
TEST_F(WebViewTest, APageIsDrawnAsItArrives) {
    server.on("GET", "/never.png", [](const tests::RecordedRequest&) {
        tests::Answer a;
        a.hang = true;
        return a;
    });
    server.on("GET", "/slow.html",
              tests::Answer::html("<title>Slow</title><body style='margin:0;background:#fff'>"
                                  "<p style='margin:0;font:bold 40px sans-serif;color:#00f'>Arrived</p>"
                                  "<img src='/never.png' width=50 height=50></body>"));
    // The step's bound is the run loop's to shorten: the load never ends here.
    base::RunLoop::main().setWorkWaitCap(0.3);
    web->loadURL(server.url("/slow.html"));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(web->frameShown() && web->pageText().find("Arrived") != std::string::npos) &&
           std::chrono::steady_clock::now() < deadline) {
        advance(0.1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    base::RunLoop::main().setWorkWaitCap(30);
    EXPECT_TRUE(web->isLoading()) << "the picture never came";
    ASSERT_TRUE(web->frameShown());
    EXPECT_NE(web->pageText().find("Arrived"), std::string::npos);
    auto image = Renderer::renderView(*web);
    ASSERT_TRUE(image);
    bool blue = false;
    for (int x = 0; x < 200 && !blue; ++x)
        for (int y = 0; y < 45 && !blue; ++y) {
            auto p = image->pixelAt(x, y);
            blue = p.b > 200 && p.r < 60 && p.g < 60;
        }
    EXPECT_TRUE(blue) << "the text that came is drawn";
    web->stopLoading();
}

TEST_F(WebViewTest, ATapFollowsALinkAndTheHistoryMovesBackAndForward) {
    load("/a.html");
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /a.html type 5 from -", "start", "finish"}));
    EXPECT_EQ(web->pageTitle(), "Page A");
    EXPECT_NE(web->pageText().find("Hello there from a script"), std::string::npos) << "the page's script ran";
    EXPECT_FALSE(web->canGoBack());

    browser->log.clear();
    tapText("Season two");
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /b.html type 0 from /a.html", "start", "finish"}));
    EXPECT_EQ(web->pageTitle(), "Page B");
    ASSERT_TRUE(web->request());
    EXPECT_EQ(web->request()->url().path(), "/b.html");
    EXPECT_TRUE(web->canGoBack());
    EXPECT_FALSE(web->canGoForward());

    browser->log.clear();
    web->goBack();
    settle();
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /a.html type 2 from /b.html", "start", "finish"}));
    EXPECT_EQ(web->pageTitle(), "Page A");
    EXPECT_TRUE(web->canGoForward());
    web->goForward();
    settle();
    EXPECT_EQ(web->pageTitle(), "Page B");

    browser->log.clear();
    web->reload();
    settle();
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /b.html type 3 from /b.html", "start", "finish"}));
}

TEST_F(WebViewTest, ARefusedNavigationDoesNotLoadAndAFormSaysItWasSubmitted) {
    server.on("GET", "/links.html",
              tests::Answer::html("<title>Links</title><a href='/blocked.html' style='font-size:30px'>Refused</a>"
                                  "<form action='/sent.html' method='post'><input name=q value=v>"
                                  "<button style='font-size:30px'>Send it</button></form>"));
    server.on("POST", "/sent.html", tests::Answer::html("<title>Sent</title>"));
    load("/links.html");
    browser->log.clear();
    tapText("Refused");
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /blocked.html type 0 from /links.html"}));
    EXPECT_EQ(web->pageTitle(), "Links");
    EXPECT_FALSE(web->canGoBack());
    EXPECT_EQ(server.requests("GET", "/blocked.html").size(), 0u);

    browser->log.clear();
    tapText("Send it");
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /sent.html type 1 from /links.html", "start", "finish"}));
    EXPECT_EQ(web->pageTitle(), "Sent");
    ASSERT_EQ(server.requests("POST", "/sent.html").size(), 1u);
    EXPECT_EQ(server.requests("POST", "/sent.html")[0].body, "q=v");

    // A redirect of the load on its way to a refused address is not followed.
    server.on("GET", "/hop.html", tests::Answer::redirect("/blocked.html"));
    browser->log.clear();
    load("/hop.html");
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /hop.html type 5 from /sent.html", "start",
                                                      "should /blocked.html type 5 from /sent.html", "fail"}));
    EXPECT_EQ(server.requests("GET", "/hop.html").size(), 1u);
    EXPECT_EQ(server.requests("GET", "/blocked.html").size(), 0u);
    EXPECT_EQ(web->pageTitle(), "Sent");
}

// A tap on a link to a call, a mail or a message hands its address to the
// system, as the application's own such addresses are (its delegate asked
// first); a link to another program's address (a file, a scheme of its own)
// or a script's window for any of them reaches nothing. The page stays as it was.
TEST_F(WebViewTest, ALinkToAnotherProgramOpensNothingButCallsMailsAndMessagesGoToTheSystem) {
    server.on("GET", "/others.html",
              tests::Answer::html("<title>Others</title><a href='mailto:a@b.invalid' style='font-size:30px'>Mail</a>"
                                  "<p><a href='tel:+15551234' style='font-size:30px'>Call</a>"
                                  "<p><a href='sms:+15551234' style='font-size:30px'>Message</a>"
                                  "<p><a href='file:///etc/passwd' style='font-size:30px'>File</a>"
                                  "<p><a href='x-vorl-other:open' style='font-size:30px'>Other</a>"
                                  "<p><a href='x-vorl-other:new' target='_blank' style='font-size:30px'>Another</a>"
                                  "<p><a href='#' onclick=\"window.open('mailto:c@d.invalid'); return false\" "
                                  "style='font-size:30px'>Scripted</a>"
                                  "<p><a href='#' onclick=\"setTimeout(function(){ window.open('x-vorl-other:later'); }, 0);"
                                  " return false\" style='font-size:30px'>Later</a>"));
    load("/a.html");
    load("/others.html");
    const int windows = pages();
    struct Case {
        const char* link;
        const char* handedOn;  // nullptr: nothing
    } cases[] = {{"Mail", "mailto:a@b.invalid"}, {"Call", "tel:+15551234"}, {"Message", "sms:+15551234"},
                 {"File", nullptr}, {"Other", nullptr}, {"Another", nullptr}, {"Scripted", nullptr}, {"Later", nullptr}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.link);
        browser->log.clear();
        system::SystemUrls::clear();
        tapText(c.link);
        EXPECT_EQ(pagesSettledAt(windows), windows) << "a window stayed open out of sight";
        EXPECT_EQ(Application::shared().openedURLs(),
                  c.handedOn ? std::vector<std::string>{c.handedOn} : std::vector<std::string>{});
        EXPECT_EQ(browser->log.size(), c.handedOn ? 1u : 0u) << "only the delegate is asked, and no load starts";
        EXPECT_EQ(web->pageTitle(), "Others");
        EXPECT_EQ(web->request()->url().path(), "/others.html");
        EXPECT_FALSE(web->isLoading());
        EXPECT_TRUE(web->canGoBack());
        EXPECT_FALSE(web->canGoForward());
    }
}

TEST_F(WebViewTest, AScriptAnswersAPageValueAndNewWindowsAskFirst) {
    server.on("GET", "/blank.html",
              tests::Answer::html("<title>Blank</title><a href='/b.html' target='_blank' style='font-size:30px'>Elsewhere</a>"
                                  "<a href='/blocked.html' target='_blank' style='font-size:30px'>Not there</a>"));
    load("/blank.html");
    struct Case {
        const char* script;
        const char* answer;
    } cases[] = {{"document.title", "Blank"},     {"1 + 2", "3"},        {"document.links.length > 1", "true"},
                 {"undefined", ""},                {"null", ""},          {"nosuchname.x", ""},
                 {"'a' + 'b'", "ab"}};
    for (auto& c : cases) EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString(c.script), c.answer) << c.script;

    // A link for a new window asks the delegate and, refused, opens nothing.
    browser->log.clear();
    tapText("Not there");
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /blocked.html type 0 from /blank.html"}));
    EXPECT_EQ(web->pageTitle(), "Blank");
    // Allowed, it loads in this view.
    browser->log.clear();
    tapText("Elsewhere");
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /b.html type 0 from /blank.html", "start", "finish"}));
    EXPECT_EQ(web->pageTitle(), "Page B");
    EXPECT_TRUE(web->canGoBack());

    // window.open from the page's script the same way.
    web->goBack();
    settle();
    browser->log.clear();
    web->stringByEvaluatingJavaScriptFromString("window.open('/a.html')");
    settle();
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /a.html type 5 from /blank.html", "start", "finish"}));
    EXPECT_EQ(web->pageTitle(), "Page A");
}

// Windows a page opens past its script (a form for another window, a link
// whose click the page stops before anyone else sees it) open nowhere out of
// sight: each is closed in the engine and asked of the delegate as the
// navigation it is, which loads in this view when allowed.
TEST_F(WebViewTest, WindowsAPageOpensLoadInTheViewOrNowhere) {
    server.on("GET", "/popups.html",
              tests::Answer::html("<title>Popups</title><script>addEventListener('click', function(e){"
                                  " e.stopImmediatePropagation(); }, true);</script>"
                                  "<form action='/sent.html' method='post' target='_blank'><input name=q value=v>"
                                  "<button style='font-size:30px'>Send it</button></form>"
                                  "<p><a href='/b.html' target='_blank' style='font-size:30px'>Elsewhere</a>"
                                  "<p><a href='/blocked.html' target='_blank' style='font-size:30px'>Not there</a>"));
    server.on("POST", "/sent.html", tests::Answer::html("<title>Sent</title>"));
    struct Case {
        const char* tap;
        std::vector<std::string> log;
        const char* title;
    } cases[] = {
        {"Not there", {"should /blocked.html type 0 from /popups.html"}, "Popups"},
        {"Send it", {"should /sent.html type 1 from /popups.html", "start", "finish"}, "Sent"},
        {"Elsewhere", {"should /b.html type 0 from /popups.html", "start", "finish"}, "Page B"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.tap);
        load("/popups.html");
        const int before = pages();
        browser->log.clear();
        tapText(c.tap);
        EXPECT_EQ(browser->log, c.log);
        EXPECT_EQ(web->pageTitle(), c.title);
        EXPECT_EQ(pagesSettledAt(before), before) << "a window stayed open in the engine";
    }
    EXPECT_EQ(server.requests("GET", "/blocked.html").size(), 0u);
    ASSERT_EQ(server.requests("POST", "/sent.html").size(), 1u) << "sent once, by the view";
    EXPECT_EQ(server.requests("POST", "/sent.html")[0].body, "q=v");
}

// A script that never ends gives up within its bound of 5 seconds, and is
// stopped: the page goes on taking scripts and taps.
TEST_F(WebViewTest, AScriptThatNeverEndsReturnsWithinItsBound) {
    load("/a.html");
    auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("for (;;) {}"), "");
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    settle();
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "Page A");
    browser->log.clear();
    tapText("Season two");
    EXPECT_EQ(web->pageTitle(), "Page B");
}

TEST_F(WebViewTest, DialogsAreRefusedWithoutStoppingThePage) {
    server.on("GET", "/ask.html",
              tests::Answer::html("<title>Asking</title><script>alert('hi'); var c = confirm('ok?');"
                                  "var p = prompt('name?', 'x'); document.title = 'answered ' + c + ' ' + p;</script>"));
    load("/ask.html");
    EXPECT_EQ(browser->log.back(), "finish");
    EXPECT_EQ(web->pageTitle(), "answered false null");

    // A page that asks to stay when it is left is left all the same.
    server.on("GET", "/stay.html",
              tests::Answer::html("<title>Stay</title><a href='/b.html' style='font-size:30px'>Leave</a><script>"
                                  "addEventListener('beforeunload', function(e){ e.preventDefault(); e.returnValue = 'stay'; });"
                                  "</script>"));
    load("/stay.html");
    browser->log.clear();
    tapText("Leave");
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /b.html type 0 from /stay.html", "start", "finish"}));
    EXPECT_EQ(web->pageTitle(), "Page B");
}

// A link to a file, or one that asks to save what it links to, is a
// download, which the view refuses: the load is cancelled and the page
// stays, with no failure to show.
TEST_F(WebViewTest, ARefusedDownloadLeavesThePageAsItWas) {
    auto file = [](const char* type, const char* disposition) {
        return [=](const tests::RecordedRequest&) {
            tests::Answer a = tests::Answer::text("PK\x03\x04 not really");
            a.contentType = type;
            if (disposition) a.headers.emplace_back("Content-Disposition", disposition);
            return a;
        };
    };
    server.on("GET", "/file.zip", file("application/zip", "attachment; filename=file.zip"));
    server.on("GET", "/data.bin", file("application/octet-stream", nullptr));
    // A picture the engine would show, but the link asks to save it.
    server.on("GET", "/picture.png", file("image/png", nullptr));
    // A page the engine would show, but its answer asks to save it.
    server.on("GET", "/page.html", file("text/html", "attachment"));
    // Text the engine saves rather than shows.
    server.on("GET", "/table.csv", file("text/csv", nullptr));
    server.on("GET", "/files.html",
              tests::Answer::html("<title>Files</title><a href='/file.zip' style='font-size:30px'>Attached</a>"
                                  "<p><a href='/data.bin' style='font-size:30px'>Bytes</a>"
                                  "<p><a href='/picture.png' download style='font-size:30px'>Saved</a>"
                                  "<p><a href='/page.html' style='font-size:30px'>Page</a>"
                                  "<p><a href='/table.csv' style='font-size:30px'>Table</a>"));
    // The engine itself refuses downloads too: one it let through would be saved in the user's folder.
    const char* home = std::getenv("HOME");
    const std::filesystem::path downloads = std::filesystem::path(home ? home : "/nonexistent") / "Downloads";
    auto saved = [&] {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(downloads, ec)) names.push_back(e.path().filename());
        return names;
    };
    const auto savedBefore = saved();
    load("/a.html");
    load("/files.html");
    for (const char* link : {"Attached", "Bytes", "Saved", "Page", "Table"}) {
        SCOPED_TRACE(link);
        browser->log.clear();
        browser->reasons.clear();
        tapText(link);
        ASSERT_EQ(browser->log.size(), 3u);
        EXPECT_EQ(browser->log[1], "start");
        EXPECT_EQ(browser->log[2], "fail");
        EXPECT_EQ(browser->reasons, std::vector<std::string>{"the load was cancelled"});
        EXPECT_EQ(web->pageTitle(), "Files");
        EXPECT_EQ(web->request()->url().path(), "/files.html");
        EXPECT_TRUE(web->canGoBack());
    }
    EXPECT_EQ(server.requests("GET", "/file.zip").size(), 1u);
    EXPECT_EQ(saved(), savedBefore) << "the engine saved a download in " << downloads;
}

// A navigation that fails leaves the page that was shown and its history:
// no error page of the engine's, no address of its own, and Back still
// leads to the page before.
TEST_F(WebViewTest, AFailedNavigationKeepsThePageAndItsHistory) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(tests::refusedPort()) + "/gone.html";
    server.on("GET", "/away.html",
              tests::Answer::html("<title>Away</title><a href='" + closed + "' style='font-size:30px'>Nowhere</a>"));
    load("/a.html");
    load("/away.html");
    struct Case {
        const char* how;
        std::function<void()> go;
    } cases[] = {{"a tapped link", [&] { tapText("Nowhere"); }}, {"a load", [&] { web->loadURL(closed); settle(); }}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.how);
        browser->log.clear();
        browser->reasons.clear();
        c.go();
        ASSERT_EQ(browser->log.size(), 3u);
        EXPECT_EQ(browser->log[2], "fail");
        EXPECT_EQ(browser->reasons,
                  std::vector<std::string>{"the server refused the connection (net::ERR_CONNECTION_REFUSED)"});
        EXPECT_EQ(web->pageTitle(), "Away");
        EXPECT_EQ(web->request()->url().path(), "/away.html");
        EXPECT_EQ(web->pageText().find("reached"), std::string::npos) << web->pageText();
        EXPECT_TRUE(web->canGoBack());
        EXPECT_FALSE(web->canGoForward());
    }
    web->goBack();
    settle();
    EXPECT_EQ(web->pageTitle(), "Page A");
    EXPECT_TRUE(web->canGoForward());
}

TEST_F(WebViewTest, FailuresEndTheLoadWithTheEnginesReason) {
    load("/missing.html");
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /missing.html type 5 from -", "start", "finish"}))
        << "an error page is a page";
    EXPECT_EQ(web->pageTitle(), "Not here");

    // A port that nobody listens on.
    std::string closed = "http://127.0.0.1:" + std::to_string(tests::refusedPort()) + "/x.html";
    browser->log.clear();
    web->loadURL(closed);
    settle();
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /x.html type 5 from /missing.html", "start", "fail"}));
    ASSERT_FALSE(browser->reasons.empty());
    EXPECT_NE(browser->reasons.back().find("ERR_CONNECTION_REFUSED"), std::string::npos) << browser->reasons.back();
    EXPECT_EQ(web->pageTitle(), "Not here") << "the page shown stays";

    // Other schemes fail without reaching the engine.
    for (const char* address : {"file:///etc/passwd", "data:text/html,hello", "javascript:alert(1)",
                                "ftp://127.0.0.1/x"}) {
        SCOPED_TRACE(address);
        browser->log.clear();
        web->loadURL(address);
        settle();
        ASSERT_EQ(browser->log.size(), 3u);
        EXPECT_EQ(browser->log[1], "start");
        EXPECT_EQ(browser->log[2], "fail");
        EXPECT_EQ(web->pageTitle(), "Not here");
    }

    // A server that never answers: Stop ends the load at once.
    server.on("GET", "/stalled.html", [](const tests::RecordedRequest&) {
        tests::Answer a;
        a.hang = true;
        return a;
    });
    browser->log.clear();
    web->loadURL(server.url("/stalled.html"));
    EXPECT_TRUE(web->isLoading());
    web->stopLoading();
    EXPECT_FALSE(web->isLoading());
    advance(0.5);
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /stalled.html type 5 from /missing.html", "start", "fail"}));
}

TEST_F(WebViewTest, AnHttpsPageWhoseAuthorityTheSystemDoesNotTrustFails) {
    // The engine trusts the system's store only: the tests' own authority is not in it.
    tests::TestCertificateAuthority authority(_env.file("tls"));
    tests::FakeServer secure(authority.issue());
    secure.on("GET", "/s.html", tests::Answer::html("<title>Secure</title><p>Over TLS"));
    web->loadURL(secure.url("/s.html"));
    settle();
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /s.html type 5 from -", "start", "fail"}));
    ASSERT_FALSE(browser->reasons.empty());
    EXPECT_NE(browser->reasons.back().find("ERR_CERT_AUTHORITY_INVALID"), std::string::npos) << browser->reasons.back();
    EXPECT_TRUE(web->pageTitle().empty());
}

TEST_F(WebViewTest, AnEngineThatDiesFailsTheLoadAndTheNextLoadStartsAnother) {
    server.on("GET", "/stalled.html", [](const tests::RecordedRequest&) {
        tests::Answer a;
        a.hang = true;
        return a;
    });
    load("/a.html");
    auto first = web::Engine::shared().mainProcess();
    ASSERT_TRUE(first);
    auto processes = web::Engine::shared().processes();
    browser->log.clear();
    web->loadURL(server.url("/stalled.html"));
    ::kill(*first, SIGKILL);
    settle();
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /stalled.html type 5 from /a.html", "start", "fail"}));
    // None of its processes stays.
    for (int i = 0; i < 100; ++i) {
        bool any = false;
        for (pid_t p : processes) any |= ::kill(p, 0) == 0;
        if (!any) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (pid_t p : processes) EXPECT_NE(::kill(p, 0), 0) << "process " << p << " outlived its engine";

    browser->log.clear();
    load("/b.html");
    EXPECT_EQ(browser->log.back(), "finish") << (browser->reasons.empty() ? "" : browser->reasons.back());
    EXPECT_EQ(web->pageTitle(), "Page B");
    EXPECT_NE(web::Engine::shared().mainProcess(), first);
}

// An engine that answers nothing (a program that never speaks, or the real
// one stopped) fails the load waiting on it with words a person reads, and
// the next load starts a new engine.
TEST_F(WebViewTest, AHungEngineIsGivenUpAndTheNextLoadStartsAnother) {
    const std::string silent = _env.file("silent-engine");
    std::ofstream(silent) << "#!/bin/sh\nexec sleep 60\n";
    std::filesystem::permissions(silent, std::filesystem::perms::owner_all);
    // Short only while the engine hangs: a busy machine may keep a real one quiet that long as it starts.
    auto deadline = [](const char* seconds) { system::Settings::set("web.answerTimeout", seconds); };
    struct Case {
        const char* what;
        std::string program;  // empty: the real one, stopped after a first page
    } cases[] = {{"a program that never speaks", silent}, {"the real engine, stopped", ""}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        web::Engine::shared().stop();
        system::Settings::set("web.engine", c.program);
        if (c.program.empty()) {
            load("/a.html");
            ASSERT_EQ(web->pageTitle(), "Page A");
            ::kill(*web::Engine::shared().mainProcess(), SIGSTOP);
        }
        deadline("0.5");
        browser->log.clear();
        browser->reasons.clear();
        load("/b.html");
        EXPECT_EQ(browser->log, (std::vector<std::string>{"should /b.html type 5 from " +
                                                              std::string(c.program.empty() ? "/a.html" : "-"),
                                                          "start", "fail"}));
        EXPECT_EQ(browser->reasons, std::vector<std::string>{"the web engine did not answer"});
        deadline("10");
        system::Settings::set("web.engine", "");
        browser->log.clear();
        load("/b.html");
        EXPECT_EQ(browser->log.back(), "finish");
        EXPECT_EQ(web->pageTitle(), "Page B");
    }
}

// Many loads, in one view and in new ones, leave no thread, open file or
// engine process behind: the counts after 200 loads are those after the first.
TEST_F(WebViewTest, RoundsOfLoadsLeaveNoThreadFileOrProcessBehind) {
    auto count = [](const char* folder) {
        std::size_t n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++n;
        return n;
    };
    load("/a.html");
    load("/b.html");
    const std::size_t threads = count("/proc/self/task"), files = count("/proc/self/fd");
    const std::size_t processes = web::Engine::shared().processes().size();
    for (int i = 1; i <= 200; ++i) {
        if (i % 20 == 0) {
            web->removeFromSuperview();
            web = std::make_shared<WebView>(Rect{0, 0, 320, 436});
            window->addSubview(web);
            web->setDelegate(browser);
        }
        load(i % 2 ? "/a.html" : "/b.html");
        ASSERT_EQ(web->pageTitle(), i % 2 ? "Page A" : "Page B") << "load " << i;
    }
    // A thread that has just been joined may stay listed a moment.
    for (int i = 0; i < 100 && count("/proc/self/task") > threads; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf("after 2 loads: %zu threads, %zu open files, %zu engine processes; after 200 more: %zu, %zu, %zu\n",
                threads, files, processes, count("/proc/self/task"), count("/proc/self/fd"),
                web::Engine::shared().processes().size());
    // Fewer is fine: a connection of the first loads may still have been open.
    EXPECT_LE(count("/proc/self/task"), threads);
    EXPECT_LE(count("/proc/self/fd"), files);
    EXPECT_LE(web::Engine::shared().processes().size(), processes + 1) << "a window's renderer outlived it";
}

// Everything the engine writes goes into its own profile: a fresh home
// folder stays empty through a run that shows an http and an https page.
TEST_F(WebViewTest, TheEngineWritesNothingIntoTheUsersHome) {
    platform::system::TemporaryFolder home("vorl-web-home");
    const char* names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"};
    std::vector<std::optional<std::string>> saved;
    for (auto* name : names) {
        const char* value = std::getenv(name);
        saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        ::unsetenv(name);
    }
    ::setenv("HOME", home.path().c_str(), 1);
    web::Engine::shared().stop();
    tests::TestCertificateAuthority authority(_env.file("tls"));
    tests::FakeServer secure(authority.issue());
    secure.on("GET", "/s.html", tests::Answer::html("<title>Secure</title><p>Over TLS"));
    load("/a.html");
    EXPECT_EQ(web->pageTitle(), "Page A");
    web->loadURL(secure.url("/s.html"));
    settle();
    web::Engine::shared().stop();
    for (std::size_t i = 0; i < saved.size(); ++i)
        if (saved[i]) ::setenv(names[i], saved[i]->c_str(), 1);
        else ::unsetenv(names[i]);
    std::vector<std::string> written;
    for (auto& e : std::filesystem::recursive_directory_iterator(home.path()))
        written.push_back(e.path().string().substr(home.path().size()));
    EXPECT_EQ(written, std::vector<std::string>{}) << "the engine wrote into the user's home";
}

// A page stores no more than its origin's quota of a few megabytes (here
// through the cache a page's scripts keep): it cannot fill the disk with the
// session's profile.
TEST_F(WebViewTest, APageStoresNoMoreThanItsOriginsQuota) {
    server.on("GET", "/fill.html", tests::Answer::html(R"(<title>Filling</title><script>
      (async () => {
        let stored = 0, error = 'none';
        try {
          const cache = await caches.open('fill');
          const piece = new Uint8Array(1024 * 1024);
          for (let i = 0; i < 24; i++) { await cache.put('/piece' + i, new Response(piece)); stored++; }
        } catch (e) { error = e.name; }
        document.title = 'stored ' + stored + ' MB, ' + error;
      })();
    </script>)"));
    load("/fill.html");
    std::string title;
    for (int i = 0; i < 100; ++i) {
        title = web->stringByEvaluatingJavaScriptFromString("document.title");
        if (title.rfind("stored", 0) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Each megabyte takes a little more than itself: the fifth does not fit.
    EXPECT_EQ(title, "stored 4 MB, QuotaExceededError");
}

// What a page says reaches the screen safely: its address is shown without
// the user name and password it was opened with, and a title of a megabyte
// is cut to whole characters before anything lays it out.
TEST_F(WebViewTest, AnAddressIsShownWithoutItsPasswordAndAHugeTitleIsCut) {
    server.on("GET", "/untitled.html", tests::Answer::html("<p>No title here"));
    const std::string euro = "\u20ac", face = "\U0001F600";
    std::string euros, faces;
    for (int i = 0; i < 1000; ++i) euros += euro;
    for (int i = 0; i < 500; ++i) faces += face;
    server.on("GET", "/euros.html", tests::Answer::html("<meta charset=utf-8><script>document.title = '\u20ac'.repeat(400000)</script>"));
    server.on("GET", "/faces.html",
              tests::Answer::html("<script>document.title = 'x' + '\\u{1F600}'.repeat(300000)</script>"));
    std::string address = server.url("/untitled.html");
    address.insert(address.find("//") + 2, "user:secret@");
    web->loadURL(address);
    settle();
    EXPECT_NE(web->pageText().find("No title here"), std::string::npos);
    layOut();
    std::string dump = Inspector::dump();
    EXPECT_EQ(dump.find("secret"), std::string::npos) << dump;
    EXPECT_NE(dump.find("WebAddress (0 0 320 436) alpha=1 \"" + server.url("/untitled.html") + "\""), std::string::npos)
        << dump;
    EXPECT_EQ(WebView::addressShown("https://a:b@c.example:8/d?e@f#g@h"), "https://c.example:8/d?e@f#g@h");
    EXPECT_EQ(WebView::addressShown("http://host/p@q"), "http://host/p@q");
    load("/euros.html");
    EXPECT_EQ(web->pageTitle(), euros);
    load("/faces.html");
    EXPECT_EQ(web->pageTitle(), "x" + faces.substr(0, faces.size() - face.size())) << "whole characters only";
}

// The view always shows the engine's page. A page that sends itself to an
// address that is no web page (a call, the application's own scheme) stays as
// it was and takes taps as before, and the step after it waits for no load;
// one the engine loads (about:blank) is shown as it is, and left by Back. One
// view goes through all of them.
TEST_F(WebViewTest, TheViewShowsThePageTheEngineShows) {
    server.on("GET", "/next.html", tests::Answer::html("<title>Next</title><p>Arrived"));
    auto page = [](const std::string& go) {
        return "<title>Here</title><p>" + go + "<p><a href='/next.html' style='font-size:30px'>Onwards</a>";
    };
    auto scripted = [&](const char* address) {
        return page(std::string("<a href='#' onclick=\"location.href='") + address +
                    "'; return false\" style='font-size:30px'>Go</a>");
    };
    struct Case {
        const char* what;
        std::string html;
        bool blank;  // the engine shows an empty page
    } cases[] = {
        {"a script sends it to a call", scripted("tel:+15551234"), false},
        {"a script sends it to the application's scheme", scripted("tt://catalog"), false},
        {"a link to a call, which goes to the system", page("<a href='tel:+15551234' style='font-size:30px'>Go</a>"), false},
        {"a script sends it to about:blank", scripted("about:blank"), true},
        {"a link to about:blank", page("<a href='about:blank' style='font-size:30px'>Go</a>"), true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        load("/a.html");
        server.on("GET", "/here.html", tests::Answer::html(c.html));
        for (int round = 0; round < 2; ++round) {
            load("/here.html");
            ASSERT_EQ(web->pageTitle(), "Here");
            base::Log::clear();
            tapText("Go");
            EXPECT_FALSE(base::Log::contains("not settled")) << "the tap's step waited for a load that never came";
            EXPECT_FALSE(web->isLoading());
            if (c.blank) {
                ASSERT_TRUE(web->request());
                EXPECT_EQ(web->request()->url().absoluteString(), "about:blank");
                EXPECT_TRUE(web->pageTitle().empty());
                EXPECT_TRUE(web->pageTexts().empty()) << "the old page's links are no longer there to tap";
                EXPECT_TRUE(web->canGoBack());
                web->goBack();
                settle();
                EXPECT_EQ(web->pageTitle(), "Here");
                tapText("Onwards");
                EXPECT_EQ(web->pageTitle(), "Next") << "the page takes taps again";
            } else {
                EXPECT_EQ(web->pageTitle(), "Here");
                EXPECT_EQ(web->request()->url().path(), "/here.html");
                EXPECT_TRUE(web->canGoBack());
                tapText("Onwards");
                EXPECT_EQ(web->pageTitle(), "Next") << "the page takes taps again";
            }
        }
    }
}

// A frame of another program's address loads nothing, and the page around it
// takes every tap, as it does with a frame of a web page. Each tap must land.
TEST_F(WebViewTest, AFrameOfAnotherProgramsAddressLeavesThePageTakingTaps) {
    server.on("GET", "/next.html", tests::Answer::html("<title>Next</title><p>Arrived"));
    server.on("GET", "/framed.html", tests::Answer::html("<title>Framed</title><p>Inside"));
    struct Case {
        const char* frame;
        const char* inside;  // the title of the frame's document
    } cases[] = {{"foo://bar", ""}, {"tel:+15551234", ""}, {"tt://catalog", ""}, {"/framed.html", "Framed"}};
    load("/a.html");
    for (auto& c : cases) {
        SCOPED_TRACE(c.frame);
        server.on("GET", "/framing.html",
                  tests::Answer::html(std::string("<title>Framing</title><iframe src='") + c.frame +
                                      "' width=100 height=40></iframe><p><a href='/next.html' "
                                      "style='font-size:30px'>Onwards</a>"));
        for (int tap = 0; tap < 5; ++tap) {
            load("/framing.html");
            ASSERT_EQ(web->pageTitle(), "Framing");
            EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("frames[0].document.title"), c.inside);
            tapText("Onwards");
            EXPECT_EQ(web->pageTitle(), "Next") << "tap " << tap << " was lost";
        }
    }
}

// The page's own back on the first page the user opened leaves it where it
// is: the engine's empty first entry is never shown.
TEST_F(WebViewTest, APagesOwnBackNeverLeavesThePagesTheUserOpened) {
    server.on("GET", "/first.html",
              tests::Answer::html("<title>First</title><a href='#' onclick='history.back(); return false' "
                                  "style='font-size:30px'>Back</a><p><a href='/b.html' style='font-size:30px'>On</a>"));
    load("/first.html");
    ASSERT_EQ(web->pageTitle(), "First");
    EXPECT_FALSE(web->canGoBack());
    tapText("Back");
    EXPECT_EQ(web->pageTitle(), "First");
    EXPECT_EQ(web->request()->url().path(), "/first.html");
    EXPECT_NE(web->pageText().find("Back"), std::string::npos);
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("location.pathname"), "/first.html");
    tapText("On");
    EXPECT_EQ(web->pageTitle(), "Page B");
    web->goBack();
    settle();
    EXPECT_EQ(web->pageTitle(), "First");
}

// A link from a page shown whose load fails leaves that page shown, with its
// history, and says why in words that are true; a 204 is no failure at all,
// and a PDF, which this engine does not show here, is said to be one.
TEST_F(WebViewTest, AFailedLinkFromAShownPageKeepsItAndSaysWhy) {
    server.on("GET", "/empty", [](const tests::RecordedRequest&) { return tests::Answer::text("", 204); });
    server.on("GET", "/signin", [](const tests::RecordedRequest&) {
        auto a = tests::Answer::html("<title>Denied</title>Who are you?", 401);
        a.headers.emplace_back("WWW-Authenticate", "Basic realm=\"members\"");
        return a;
    });
    server.on("GET", "/paper.pdf", [](const tests::RecordedRequest&) {
        auto a = tests::Answer::text("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF");
        a.contentType = "application/pdf";
        return a;
    });
    struct Case {
        const char* path;
        const char* reason;  // nullptr: no failure but a stopped load
    } cases[] = {
        {"/empty", nullptr},
        {"/signin", "the page needs a sign-in, which this view does not offer (HTTP 401)"},
        {"/paper.pdf", "the document cannot be shown here (a PDF document)"},
    };
    load("/a.html");
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        server.on("GET", "/links.html",
                  tests::Answer::html(std::string("<title>Links</title><a href='") + c.path +
                                      "' style='font-size:30px'>Follow</a><p><a href='/b.html' "
                                      "style='font-size:30px'>Onwards</a>"));
        load("/links.html");
        browser->log.clear();
        browser->reasons.clear();
        tapText("Follow");
        ASSERT_EQ(browser->log.size(), 3u);
        EXPECT_EQ(browser->log[2], "fail");
        EXPECT_EQ(browser->reasons, std::vector<std::string>{c.reason ? c.reason : "the load was cancelled"});
        EXPECT_EQ(web->pageTitle(), "Links");
        EXPECT_EQ(web->request()->url().path(), "/links.html") << "the engine's error page is not shown";
        EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("location.pathname"), "/links.html");
        EXPECT_TRUE(web->canGoBack());
        tapText("Onwards");
        EXPECT_EQ(web->pageTitle(), "Page B") << "the page takes taps as before";
    }
}

// The engine's renderer processes: one for each site whose pages are open.
std::size_t renderers() {
    std::size_t n = 0;
    for (pid_t pid : web::Engine::shared().processes()) {
        // A process the engine's zygote made writes its command line as one text.
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
        std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (line.find("--type=renderer") != std::string::npos) ++n;
    }
    return n;
}

// A page whose body is cut off (its length announced, chunked, or the
// connection reset) is shown as far as it came, and the screen that showed
// it takes its renderer with it: after several such screens, one renderer
// stays for the screen shown.
TEST_F(WebViewTest, APageWhoseBodyIsCutOffLeavesNoRendererBehind) {
    const std::string body = "<title>Cut</title><p>The first part" + std::string(20000, ' ') + "<p>never comes";
    using Cut = tests::Answer::Cut;
    for (auto [path, cut] : {std::pair{"/cut.html", Cut::Length}, {"/cut-chunked.html", Cut::Chunked},
                             {"/cut-reset.html", Cut::Reset}})
        server.on("GET", path, tests::Answer::cutHtml(body, 2000, cut));
    // A screen of its own that shows the page and goes, as a pushed web screen does.
    auto visit = [&](const std::string& page) {
        auto screen = std::make_shared<WebView>(Rect{0, 0, 320, 436});
        window->addSubview(screen);
        screen->loadURL(server.url(page));
        for (int i = 0; i < 100 && screen->isLoading(); ++i) advance(0.1);
        EXPECT_FALSE(screen->isLoading());
        EXPECT_EQ(screen->pageTitle(), page == "/a.html" ? "Page A" : "Cut");
        screen->removeFromSuperview();
    };
    load("/a.html");
    // The first screen's round: the engine keeps a window ready for the next screen from then on.
    visit("/a.html");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::size_t shown = renderers();
    ASSERT_GE(shown, 1u);
    for (const char* page : {"/cut.html", "/cut-chunked.html", "/cut-reset.html"}) {
        SCOPED_TRACE(page);
        for (int round = 0; round < 2; ++round) visit(page);
        std::size_t now = renderers();
        for (int i = 0; i < 100 && now > shown; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            now = renderers();
        }
        // Fewer is no fault: a renderer counted for the first round may have been on its way out.
        EXPECT_LE(now, shown) << "a cut-off page's renderer outlived its screen";
    }
}

}  // namespace
}  // namespace platform::ui
