#include "platform/ui/WebView.h"

#include "platform/system/Settings.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/UiTestSupport.h"
#include "tests/support/FakeServer.h"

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
    void webViewDidFinishLoad(WebView&) override { log.push_back("finish"); }
    void webViewDidFailLoadWithError(WebView&, const Error&) override { log.push_back("fail"); }
    std::vector<std::string> log;
    bool refuseBackForward = false;
};

class WebViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        server.on("GET", "/a.html",
                  tests::Answer::text("<html><head><title>Page A</title><script>x()</script></head>"
                                      "<body><p>Hello   there</p><a href=\"/b.html\" target=\"_blank\">B</a></body></html>"));
        server.on("GET", "/b.html", tests::Answer::text("<title>Page B</title><div>Second</div><a href='c.html'>C</a>"));
        server.on("GET", "/missing.html", tests::Answer::text("<title>Not here</title>", 404));
        web->setDelegate(browser);
    }
    void load(const std::string& path) {
        web->loadURL(server.url(path));
        settle();
    }
    void settle() {
        for (int i = 0; i < 50 && web->isLoading(); ++i) advance(0.1);
    }
    tests::FakeServer server;
    std::shared_ptr<WebView> web = make<WebView>(Rect{0, 0, 320, 436});
    std::shared_ptr<Browser> browser = std::make_shared<Browser>();
};

TEST_F(WebViewTest, APageShowsItsTitleAndText) {
    load("/a.html");
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /a.html type 5 from -", "start", "finish"}));
    EXPECT_EQ(web->pageTitle(), "Page A");
    EXPECT_EQ(web->pageText(), "Hello there\nB") << "no script, spaces collapsed";
    EXPECT_EQ(web->pageLinks(), (std::vector<std::string>{server.url("/b.html")}));
    ASSERT_TRUE(web->request());
    EXPECT_EQ(web->request()->url().path(), "/a.html");
    EXPECT_FALSE(web->canGoBack());

    // Drawn for a person: the address line in grey on top, the title in black below it.
    auto image = Renderer::renderView(*web);
    ASSERT_TRUE(image);
    auto darkest = [&](int fromRow, int toRow) {
        int least = 255;
        for (int y = fromRow; y < toRow; ++y)
            for (int x = 0; x < image->pixelWidth(); ++x) least = std::min(least, int(image->pixelAt(x, y).r));
        return least;
    };
    int address = darkest(10, 22), title = darkest(28, 50);
    EXPECT_LT(address, 200) << "the address is drawn";
    EXPECT_GT(address, 60) << "in grey";
    EXPECT_LT(title, 60) << "the title is drawn in black";
}

TEST_F(WebViewTest, HistoryGoesBackAndForward) {
    load("/a.html");
    browser->log.clear();
    ASSERT_TRUE(web->followLink(web->pageLinks()[0]));
    settle();
    EXPECT_EQ(browser->log.front(), "should /b.html type 0 from /a.html") << "the old page is current while asked";
    EXPECT_EQ(web->pageTitle(), "Page B");
    EXPECT_EQ(web->pageLinks(), (std::vector<std::string>{server.url("/c.html")})) << "relative links resolve";
    EXPECT_TRUE(web->canGoBack());
    EXPECT_FALSE(web->canGoForward());
    web->goBack();
    settle();
    EXPECT_EQ(web->pageTitle(), "Page A");
    EXPECT_TRUE(web->canGoForward());
    web->goForward();
    settle();
    EXPECT_EQ(web->pageTitle(), "Page B");
    EXPECT_EQ(server.requests().size(), 4u);
}

TEST_F(WebViewTest, RefusedAndNonWebLoadsShowNothing) {
    load("/blocked.html");
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /blocked.html type 5 from -"}));
    EXPECT_TRUE(server.requests().empty());

    browser->log.clear();
    web->loadURL("file:///etc/passwd");
    settle();
    EXPECT_EQ(browser->log.back(), "fail");
    EXPECT_EQ(web->pageText(), "");
    EXPECT_FALSE(web->isLoading());
}

TEST_F(WebViewTest, AnErrorPageStillShowsAndStopEndsALoad) {
    load("/missing.html");
    EXPECT_EQ(web->pageTitle(), "Not here");
    EXPECT_EQ(browser->log.back(), "finish");

    server.on("GET", "/slow.html", [](const tests::RecordedRequest&) {
        tests::Answer a = tests::Answer::text("<title>Slow</title>");
        a.delaySeconds = 0.05;
        return a;
    });
    browser->log.clear();
    web->loadURL(server.url("/slow.html"));
    EXPECT_TRUE(web->isLoading());
    web->stopLoading();
    EXPECT_FALSE(web->isLoading());
    advance(1);
    EXPECT_EQ(web->pageTitle(), "Not here") << "a stopped load changes nothing when its answer comes";
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /slow.html type 5 from /missing.html", "start", "fail"}));
}

TEST_F(WebViewTest, ARefusedMoveOrAPageFromTextLeavesTheLoadInFlightAlone) {
    server.on("GET", "/slow.html", [](const tests::RecordedRequest&) {
        tests::Answer a = tests::Answer::text("<title>Slow</title>");
        a.delaySeconds = 0.05;
        return a;
    });
    load("/a.html");
    ASSERT_TRUE(web->followLink(web->pageLinks()[0]));
    settle();

    // A back move refused while a new page loads: that page lands on top of the history.
    web->loadURL(server.url("/slow.html"));
    browser->refuseBackForward = true;
    web->goBack();
    settle();
    EXPECT_EQ(web->pageTitle(), "Slow");
    ASSERT_TRUE(web->request());
    EXPECT_EQ(web->request()->url().path(), "/slow.html");
    EXPECT_TRUE(web->canGoBack());
    EXPECT_FALSE(web->canGoForward());

    // A page from text replaces a load in flight, which then neither loads nor shows.
    web->loadURL(server.url("/slow.html?again"));
    ASSERT_TRUE(web->isLoading());
    web->loadHTMLString("<title>Local</title><p>Made here</p>");
    EXPECT_FALSE(web->isLoading());
    advance(1);
    EXPECT_EQ(web->pageTitle(), "Local");
    EXPECT_EQ(web->pageText(), "Made here");
}

TEST_F(WebViewTest, ReloadRetriesAFirstPageThatFailed) {
    int asked = 0;
    server.on("GET", "/flaky.html", [&](const tests::RecordedRequest&) {
        tests::Answer a = tests::Answer::text("<title>Flaky</title>");
        a.drop = ++asked == 1;
        return a;
    });
    load("/flaky.html");
    EXPECT_EQ(browser->log.back(), "fail");
    EXPECT_FALSE(web->request());
    browser->log.clear();
    web->reload();
    settle();
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /flaky.html type 3 from -", "start", "finish"}));
    EXPECT_EQ(web->pageTitle(), "Flaky");
    ASSERT_TRUE(web->request());
    EXPECT_EQ(web->request()->url().path(), "/flaky.html");
    EXPECT_FALSE(web->canGoBack());
}

TEST_F(WebViewTest, AnHttpsPageShowsAndOneWhoseCertificateFailsIsALoadFailure) {
    tests::TestCertificateAuthority authority(_env.file("tls"));
    system::Settings::set("net.extraCaFile", authority.certificateFile());
    tests::FakeServer secure(authority.issue());
    tests::FakeServer untrusted(tests::TestCertificateAuthority::selfSigned(_env.file("tls-self")));
    for (auto* s : {&secure, &untrusted})
        s->on("GET", "/s.html", tests::Answer::text("<title>Secure</title><p>Over TLS</p>"));

    web->loadURL(secure.url("/s.html"));
    settle();
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /s.html type 5 from -", "start", "finish"}));
    EXPECT_EQ(web->pageTitle(), "Secure");
    EXPECT_EQ(web->pageText(), "Over TLS");

    browser->log.clear();
    web->loadURL(untrusted.url("/s.html"));
    settle();
    EXPECT_EQ(browser->log, (std::vector<std::string>{"should /s.html type 5 from /s.html", "start", "fail"}));
    EXPECT_FALSE(web->isLoading());
    EXPECT_TRUE(untrusted.requests().empty());
}

TEST_F(WebViewTest, ScriptsAreRecordedNotRun) {
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "");
    EXPECT_EQ(web->scriptsRun(), (std::vector<std::string>{"document.title"}));
}

}  // namespace
}  // namespace platform::ui
