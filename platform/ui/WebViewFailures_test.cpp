#include <gtest/gtest.h>

#include "platform/ui/test/UiTestSupport.h"
#include "platform/ui/WebView.h"
#include "platform/web/Engine.h"

// Loads that fail before they reach the web engine: no browser runs here.
namespace platform::ui {
namespace {

class Recorder : public WebViewDelegate {
public:
    void webViewDidStartLoad(WebView&) override { log.push_back("start"); }
    void webViewDidFinishLoad(WebView&) override { log.push_back("finish"); }
    void webViewDidFailLoadWithError(WebView&, const Error& e) override {
        log.push_back("fail");
        errors.push_back(e);
    }
    std::vector<std::string> log;
    std::vector<Error> errors;
};

struct WebViewFailureTest : tests::UiTest {
    std::shared_ptr<WebView> web = std::make_shared<WebView>(Rect{0, 0, 320, 436});
    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
    WebViewFailureTest() { web->setDelegate(delegate); }
};

// The code tells a delegate which failure it is: a stopped load (which a
// screen does not show as a failure), an address that is no URL, or one the
// view does not load.
TEST_F(WebViewFailureTest, EachFailureCarriesTheCodeADelegateTellsApart) {
    struct Case {
        const char* address;
        bool stopped;
        std::vector<std::string> log;
        int code;
    } cases[] = {
        {"file:///etc/passwd", false, {"start", "fail"}, kWebViewErrorUnsupportedURL},
        {"data:text/html,hello", false, {"start", "fail"}, kWebViewErrorUnsupportedURL},
        {"http://a b/", false, {"fail"}, kWebViewErrorBadURL},
        {"file:///etc/passwd", true, {"start", "fail"}, kWebViewErrorCancelled},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.address);
        delegate->log.clear();
        delegate->errors.clear();
        web->loadURL(c.address);
        if (c.stopped) web->stopLoading();
        advance(0.1);
        EXPECT_EQ(delegate->log, c.log);
        ASSERT_EQ(delegate->errors.size(), 1u);
        EXPECT_EQ(delegate->errors[0].domain, "WebView");
        EXPECT_EQ(delegate->errors[0].code, c.code);
        EXPECT_FALSE(web->isLoading());
    }
    EXPECT_FALSE(web::Engine::shared().isRunning()) << "none of them reached the engine";
}

}  // namespace
}  // namespace platform::ui
