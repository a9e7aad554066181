#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/net/Request.h"
#include "platform/ui/View.h"
#include "platform/web/Page.h"

namespace platform::ui {

class WebView;

enum class WebViewNavigationType : int {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

using WebRequest = net::Request;

// The codes of the errors a web view's delegate hears (domain "WebView").
inline constexpr int kWebViewErrorLoadFailed = -1;  // the reason (the engine's, when it gave one) in the description
inline constexpr int kWebViewErrorCancelled = -999;  // stopped, refused on its way, or replaced by another load
inline constexpr int kWebViewErrorBadURL = -1000;
inline constexpr int kWebViewErrorUnsupportedURL = -1002;  // not http, https or about:blank

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Asked before every top-level load; the default allows it.
    virtual bool webViewShouldStartLoadWithRequestNavigationType(WebView&, const WebRequest&, WebViewNavigationType) {
        return true;
    }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void webViewDidFailLoadWithError(WebView&, const Error&) {}
};

// A browser view over the web engine: pages drawn as the engine draws them,
// taps that click and drags that scroll, scripts that run, and a history
// with back and forward. Only http, https and about:blank load in it; any
// other address fails without touching the machine. The engine starts at
// the first load.
class WebView : public View, private web::PageClient {
public:
    WebView();
    explicit WebView(const Rect& frame);
    ~WebView() override;
    std::string className() const override { return "WebView"; }

    void setDelegate(WeakRef<WebViewDelegate> delegate) { _delegate = std::move(delegate); }
    std::shared_ptr<WebViewDelegate> delegate() const { return _delegate.lock(); }

    void loadRequest(const WebRequest& request);
    // A request for the address; a text that is no URL fails the load.
    void loadURL(const std::string& url);
    // Shows the text as a page at about:blank (links resolve against `baseURL`).
    void loadHTMLString(const std::string& html, const std::string& baseURL = {});
    void reload();
    void stopLoading();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const;
    // The request of the page shown (or being replaced), none before the first load.
    std::optional<WebRequest> request() const;
    // The address as it is shown to a person: without a user name and password.
    static std::string addressShown(const std::string& url);

    bool scalesPageToFit() const { return _scalesPageToFit; }
    void setScalesPageToFit(bool on);
    // Runs the script in the page and answers its result as text (empty for
    // none, an error, or no answer within 5 seconds).
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    const std::vector<std::string>& scriptsRun() const { return _scripts; }

    // What the page shows.
    std::string pageTitle() const;
    std::string pageText() const;
    // The page's texts and links where they are in the view.
    std::vector<web::PageText> pageTexts() const;
    // Whether a frame of the page has come to be drawn.
    bool frameShown() const { return _page && _page->frame(); }
    // Every address that a load was started for, in order.
    const std::vector<std::string>& loadedURLs() const { return _loadedURLs; }

    void drawRect(const Rect& rect) override;
    std::string visibleText() const override;
    void layoutSubviews() override;
    void boundsSizeChanged(Size oldSize) override;

    void touchesBeganWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesMovedWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesEndedWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesCancelledWithEvent(const TouchSet& touches, const Event& event) override;

private:
    web::Page& page();
    bool mayStart(const WebRequest& request, WebViewNavigationType type);
    void failUnsupported(const std::string& url);
    void unsupportedFailed();
    void fail(const web::WebError& error);
    void updateViewport();

    bool pageShouldNavigate(const web::Navigation& navigation, web::NavigationKind kind) override;
    void pageDidStartLoad() override;
    void pageDidFinishLoad() override;
    void pageDidFailLoad(const web::WebError& error) override;
    void pageDidChange() override;

    WeakRef<WebViewDelegate> _delegate;
    std::shared_ptr<web::Page> _page;
    std::optional<WebRequest> _lastRequest;  // the latest load started
    bool _failing = false;                   // a refused address's load, until its failure
    bool _scalesPageToFit = false;
    std::vector<std::string> _scripts;
    std::vector<std::string> _loadedURLs;
    // The touch being followed: where it began and where it is.
    std::optional<Point> _touchStart;
    Point _touchLast;
    bool _dragging = false;
};

}  // namespace platform::ui
