/*
 * Puts a web page into the view tree: load calls go down to a page made on first need, and the
 * page's callbacks come back as redraws and delegate messages. Loads asked of the view pass
 * mayStart, which asks the delegate and records the address; navigations the page begins pass the
 * address check first and mayStart second. A refused address never reaches the page, so _failing
 * stands in for its load until the failure is told. Touches turn into scrolls or a click on the
 * page.
 */
#include "platform/ui/WebView.h"

#include <cmath>

#include "platform/base/BindWeak.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

namespace {

// The top frame shows the web only: nothing of this machine's files or other programs.
bool loadsInTopFrame(const std::string& url) {
    auto parsed = net::Url::parse(url);
    if (!parsed) return false;
    return parsed->isWebUrl() || url == "about:blank";
}

// The addresses of the phone's other applications that a page's link hands to the system.
bool opensElsewhere(const net::Url& url) {
    auto scheme = url.scheme();
    return scheme && (*scheme == "tel" || *scheme == "mailto" || *scheme == "sms");
}

WebViewNavigationType typeOf(web::NavigationKind kind) {
    switch (kind) {
    case web::NavigationKind::Link: return WebViewNavigationType::LinkClicked;
    case web::NavigationKind::Form: return WebViewNavigationType::FormSubmitted;
    case web::NavigationKind::BackForward: return WebViewNavigationType::BackForward;
    case web::NavigationKind::Reload: return WebViewNavigationType::Reload;
    case web::NavigationKind::Other: break;
    }
    // Reached for Other and for a value outside the enumerators, so a result is returned in each
    // case.
    return WebViewNavigationType::Other;
}

Error errorOf(const web::WebError& error) {
    using Code = web::WebError::Code;
    // Engine errors without a code of their own keep this one; the delegate then has only the
    // message to tell them apart.
    int code = kWebViewErrorLoadFailed;
    switch (error.code) {
    case Code::Cancelled: code = kWebViewErrorCancelled; break;
    case Code::BadUrl: code = kWebViewErrorBadURL; break;
    case Code::UnsupportedUrl: code = kWebViewErrorUnsupportedURL; break;
    default: break;
    }
    return Error{"WebView", code, error.message};
}

}  // namespace

WebView::WebView() : WebView(Rect{}) {}

WebView::WebView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::white());
    setClipsToBounds(true);
}

WebView::~WebView() = default;

// The view must already be owned by a shared_ptr here: otherwise the lock gives an empty owner,
// and a weak reference made from the client is expired from the start. That rules out calling this
// from a constructor.
web::Page& WebView::page() {
    if (!_page) {
        // The page holds the view weakly, as its client.
        std::shared_ptr<web::PageClient> client(weak_from_this().lock(), static_cast<web::PageClient*>(this));
        _page = web::Page::make(client);
        // Has to come after _page is set, because updateViewport returns at once without a page.
        updateViewport();
    }
    return *_page;
}

void WebView::updateViewport() {
    // Nothing is lost by returning: page() calls this again once there is a page to size.
    if (!_page) return;
    // With scalesPageToFit the page is laid out as a phone lays it out and zoomed to the view.
    _page->setViewport(bounds().size, Screen::scale(), _scalesPageToFit);
}

void WebView::layoutSubviews() {
    View::layoutSubviews();
    // Also picks up a changed screen scale, which boundsSizeChanged would not notice when the size
    // stays the same.
    updateViewport();
}

void WebView::boundsSizeChanged(Size oldSize) {
    View::boundsSizeChanged(oldSize);
    updateViewport();
}

void WebView::setScalesPageToFit(bool on) {
    _scalesPageToFit = on;
    updateViewport();
}

bool WebView::isLoading() const { return _failing || (_page && _page->isLoading()); }

std::optional<WebRequest> WebView::request() const {
    // Built from the page's current address, not from _lastRequest, so a load that was started and
    // failed does not change the answer while the old page stays.
    if (!_page || _page->url().empty()) return std::nullopt;
    auto url = net::Url::parse(_page->url());
    if (!url) return std::nullopt;
    return WebRequest(*url);
}

std::string WebView::addressShown(const std::string& url) {
    auto scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    std::size_t host = scheme + 3;
    std::size_t end = url.find_first_of("/?#", host);
    std::size_t at = url.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
    if (at == std::string::npos || at < host) return url;
    return url.substr(0, host) + url.substr(at + 1);
}

bool WebView::canGoBack() const { return _page && _page->canGoBack(); }
bool WebView::canGoForward() const { return _page && _page->canGoForward(); }

std::string WebView::pageTitle() const { return _page ? _page->title() : std::string(); }
std::string WebView::pageText() const { return _page ? _page->text() : std::string(); }
std::vector<web::PageText> WebView::pageTexts() const { return _page ? _page->texts() : std::vector<web::PageText>{}; }

bool WebView::mayStart(const WebRequest& request, WebViewNavigationType type) {
    // With no delegate the load is allowed. A refusal returns before the two records below, so
    // reload() cannot pick up a refused request.
    if (auto d = _delegate.lock(); d && !d->webViewShouldStartLoadWithRequestNavigationType(*this, request, type))
        return false;
    _loadedURLs.push_back(request.url().absoluteString());
    _lastRequest = request;
    return true;
}

void WebView::failUnsupported(const std::string&) {
    // Started and failed like any load, but the engine never sees the address.
    if (_page) _page->stop();
    // Set before the delegate hears of the start, so that isLoading() is true inside that callback
    // and a stopLoading() made there ends this load.
    _failing = true;
    if (auto d = _delegate.lock()) d->webViewDidStartLoad(*this);
    base::RunLoop::main().post(base::bindWeak(this, &WebView::unsupportedFailed));
}

void WebView::unsupportedFailed() {
    // The flag is already clear when stopLoading() has reported the load as cancelled or a newer
    // load has taken over; the posted task then stays silent.
    if (!_failing) return;
    _failing = false;
    fail(web::WebError::of(web::WebError::Code::UnsupportedUrl));
}

void WebView::fail(const web::WebError& error) {
    if (auto d = _delegate.lock()) d->webViewDidFailLoadWithError(*this, errorOf(error));
}

void WebView::loadRequest(const WebRequest& request) {
    // The delegate comes first: if it refuses a file address, it hears neither a start nor a
    // failure.
    if (!mayStart(request, WebViewNavigationType::Other)) return;
    std::string url = request.url().absoluteString();
    if (!loadsInTopFrame(url)) return failUnsupported(url);
    _failing = false;
    web::Navigation nav{url, request.method()};
    nav.body = request.body();
    for (auto& [name, value] : request.headers().fields()) nav.headers.emplace_back(name, value);
    page().load(nav);
}

void WebView::loadURL(const std::string& url) {
    auto parsed = net::Url::parse(url);
    if (!parsed) {
        // There is no request to ask the delegate about, so mayStart is skipped, the text is
        // recorded here, and the failure comes at once with no start before it.
        _loadedURLs.push_back(url);
        return fail(web::WebError::of(web::WebError::Code::BadUrl));
    }
    loadRequest(WebRequest(*parsed));
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    _failing = false;
    web::Navigation nav{"about:blank"};
    nav.html = baseURL.empty() || !loadsInTopFrame(baseURL) ? html : "<base href=\"" + baseURL + "\">" + html;
    page().load(nav);
}

void WebView::reload() {
    if (_page && !_page->url().empty() && _page->url() != "about:blank" && request()) {
        if (!mayStart(*request(), WebViewNavigationType::Reload)) return;
        _failing = false;
        _page->reload();
    } else if (_lastRequest) {
        // No page yet (the first one failed or was stopped): try that one again.
        auto again = *_lastRequest;
        // Works on a copy because mayStart assigns _lastRequest, and the delegate may start
        // another load while it is being asked.
        if (!mayStart(again, WebViewNavigationType::Reload)) return;
        std::string url = again.url().absoluteString();
        if (!loadsInTopFrame(url)) return failUnsupported(url);
        page().load(web::Navigation{url, again.method()});
    }
}

void WebView::goBack() {
    // A true answer also proves that _page is set, which the lines below rely on.
    if (!canGoBack()) return;
    auto url = _page->historyUrl(-1);
    auto parsed = url ? net::Url::parse(*url) : std::nullopt;
    // An entry whose address does not parse gives the delegate nothing to judge, so the move goes
    // ahead unasked.
    if (parsed && !mayStart(WebRequest(*parsed), WebViewNavigationType::BackForward)) return;
    _failing = false;
    _page->goBack();
}

void WebView::goForward() {
    if (!canGoForward()) return;
    auto url = _page->historyUrl(1);
    auto parsed = url ? net::Url::parse(*url) : std::nullopt;
    if (parsed && !mayStart(WebRequest(*parsed), WebViewNavigationType::BackForward)) return;
    _failing = false;
    _page->goForward();
}

void WebView::stopLoading() {
    // The page was stopped when the address was refused, so only the flag is left to clear. The
    // delegate hears Cancelled instead of UnsupportedUrl.
    if (_failing) {
        _failing = false;
        return fail(web::WebError::of(web::WebError::Code::Cancelled));
    }
    if (_page) _page->stop();
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    _scripts.push_back(script);
    // Does not call page(), so a script alone never starts the engine; it is still listed in
    // _scripts.
    if (!_page) return {};
    auto answer = _page->evaluate(script).text;
    // What the script changed shows in the next frame.
    _page->refreshFrameSoon();
    return answer;
}

// --- What the page tells us ------------------------------------------------------------

bool WebView::pageShouldNavigate(const web::Navigation& navigation, web::NavigationKind kind) {
    auto url = net::Url::parse(navigation.url);
    if (url && kind == web::NavigationKind::Link && opensElsewhere(*url)) {
        // A call, a mail or a message: the system's, as the application's own such addresses are.
        auto d = _delegate.lock();
        // Asks the delegate directly instead of through mayStart, which keeps a "tel:" address out
        // of _loadedURLs and out of what reload() would try again.
        if (!d || d->webViewShouldStartLoadWithRequestNavigationType(*this, WebRequest(*url), WebViewNavigationType::LinkClicked))
            Application::shared().openURL(navigation.url);
        return false;
    }
    // Refused without a word to the delegate, unlike loadRequest. A script that sends the page to
    // "tel:" ends here too, since only links are handed to the system.
    if (!url || !loadsInTopFrame(navigation.url)) return false;
    WebRequest request(*url);
    request.setMethod(navigation.method);
    return mayStart(request, typeOf(kind));
}

void WebView::pageDidStartLoad() {
    // Keeps the view alive to the end of the call, even if the delegate drops the last other
    // reference to it.
    auto keep = weak_from_this().lock();
    setNeedsDisplay();
    if (auto d = _delegate.lock()) d->webViewDidStartLoad(*this);
}

void WebView::pageDidFinishLoad() {
    auto keep = weak_from_this().lock();
    setNeedsDisplay();
    if (auto d = _delegate.lock()) d->webViewDidFinishLoad(*this);
}

void WebView::pageDidFailLoad(const web::WebError& error) {
    auto keep = weak_from_this().lock();
    setNeedsDisplay();
    fail(error);
}

void WebView::pageDidChange() { setNeedsDisplay(); }

// --- Drawing and touches ----------------------------------------------------------------

std::string WebView::visibleText() const { return pageTitle(); }

void WebView::drawRect(const Rect&) {
    auto* ctx = graphics::DrawingContext::current();
    if (!ctx || !_page) return;
    auto frame = _page->frame();
    if (!frame) return;
    // The frame was taken at the viewport's size and scale: one pixel per pixel.
    float scale = _page->frameScale() > 0 ? _page->frameScale() : 1;
    // Divides by the frame's own scale, not the screen's: 640 x 872 pixels at scale 2 cover 320 x
    // 436 points. A scale of 0 counts as 1.
    ctx->drawImage(*frame, Rect(0, 0, float(frame->pixelWidth()) / scale, float(frame->pixelHeight()) / scale));
}

void WebView::touchesBeganWithEvent(const TouchSet& touches, const Event&) {
    // A set _touchStart means a finger is being followed, so a second one cannot move the starting
    // point.
    if (touches.empty() || _touchStart) return;
    _touchStart = touches.front()->locationInView(this);
    _touchLast = *_touchStart;
    _dragging = false;
}

void WebView::touchesMovedWithEvent(const TouchSet& touches, const Event&) {
    if (touches.empty() || !_touchStart) return;
    Point p = touches.front()->locationInView(this);
    // Once set, this holds until the touch ends: a finger that returns to where it began is no
    // longer a tap.
    if (!_dragging && std::hypot(p.x - _touchStart->x, p.y - _touchStart->y) > kTapSlop) _dragging = true;
    // _touchLast is still the starting point when a drag begins, so the first scroll makes up the
    // slop distance. A finger going from y 200 to 180 scrolls by +20.
    if (_dragging && _page) {
        // The page follows the finger.
        _page->scroll(_touchLast.x - p.x, _touchLast.y - p.y);
        _touchLast = p;
    }
}

void WebView::touchesEndedWithEvent(const TouchSet& touches, const Event&) {
    if (touches.empty() || !_touchStart) return;
    Point p = touches.front()->locationInView(this);
    // Measures the distance again, since a touch can end far away with no move reported before it.
    bool tap = !_dragging && std::hypot(p.x - _touchStart->x, p.y - _touchStart->y) <= kTapSlop;
    if (!tap && _page && (p.x != _touchLast.x || p.y != _touchLast.y)) _page->scroll(_touchLast.x - p.x, _touchLast.y - p.y);
    _touchStart.reset();
    _dragging = false;
    if (tap && _page) _page->click(p);
}

void WebView::touchesCancelledWithEvent(const TouchSet&, const Event&) {
    // Whatever has been scrolled stays scrolled, and no click is sent.
    _touchStart.reset();
    _dragging = false;
}

}  // namespace platform::ui
