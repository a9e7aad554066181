#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/net/Request.h"
#include "platform/ui/View.h"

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

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Asked before every load; the default allows it.
    virtual bool webViewShouldStartLoadWithRequestNavigationType(WebView&, const WebRequest&, WebViewNavigationType) {
        return true;
    }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void webViewDidFailLoadWithError(WebView&, const Error&) {}
};

// A stand-in for a browser view: loads pages over HTTP(S) and shows each
// page's title and text (no styles, no scripts), keeps a history with back
// and forward, and tells its delegate about each load. Only http and https
// addresses load; any other fails without touching the machine's files.
class WebView : public View {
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
    // Shows the text as a page with no address.
    void loadHTMLString(const std::string& html, const std::string& baseURL = {});
    void reload();
    void stopLoading();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const { return _loading; }
    // The request of the page shown (or being replaced), none before the first load.
    std::optional<WebRequest> request() const;

    bool scalesPageToFit() const { return _scalesPageToFit; }
    void setScalesPageToFit(bool on) { _scalesPageToFit = on; }
    // Scripts are recorded, not run; the answer is empty.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    const std::vector<std::string>& scriptsRun() const { return _scripts; }

    // What the page shows.
    const std::string& pageTitle() const { return _pageTitle; }
    const std::string& pageText() const { return _pageText; }
    // Link targets of the page, in page order (absolute addresses).
    const std::vector<std::string>& pageLinks() const { return _links; }
    // Follows a link of the page as a tap would (navigation type link clicked).
    bool followLink(const std::string& url);
    // Every address loaded or asked for, in order.
    const std::vector<std::string>& loadedURLs() const { return _loadedURLs; }

    // Reads an HTML document's title, visible text and links (for the page and tests).
    struct Page {
        std::string title;
        std::string text;
        std::vector<std::string> links;
    };
    static Page parseHTML(const std::string& html, const std::string& baseURL);

    void drawRect(const Rect& rect) override;
    std::string visibleText() const override;

private:
    // `targetIndex`: the history entry a back or forward move lands on; -1 for others.
    void start(const WebRequest& request, WebViewNavigationType type, bool addToHistory, int targetIndex = -1);
    void finished(std::uint64_t generation, int status, std::string body, std::string error);
    WeakRef<WebViewDelegate> _delegate;
    std::vector<WebRequest> _history;
    int _historyIndex = -1;
    int _targetIndex = -1;
    std::optional<WebRequest> _pending;
    std::optional<WebRequest> _lastRequest;  // the latest load started
    bool _pendingAddsHistory = false;
    bool _loading = false;
    bool _scalesPageToFit = false;
    std::uint64_t _generation = 0;
    std::string _pageTitle;
    std::string _pageText;
    std::vector<std::string> _links;
    std::vector<std::string> _scripts;
    std::vector<std::string> _loadedURLs;
    std::shared_ptr<bool> _alive;
};

}  // namespace platform::ui
