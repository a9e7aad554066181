#include "platform/ui/WebView.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Text.h"
#include "platform/net/HttpFetcher.h"
#include "platform/ui/Draw.h"

namespace platform::ui {

namespace {

bool isBlock(const char* name) {
    static const char* blocks[] = {"p", "div", "br", "li", "ul", "ol", "h1", "h2", "h3", "h4", "h5", "h6", "tr",
                                   "table", "section", "article", "header", "footer", "blockquote", "pre", "hr"};
    for (auto* b : blocks)
        if (std::strcmp(name, b) == 0) return true;
    return false;
}

std::string resolve(const std::string& href, const std::string& base) {
    if (href.empty()) return {};
    if (auto u = net::Url::parse(href); u && u->scheme()) return href;
    auto b = net::Url::parse(base);
    if (!b || !b->scheme() || !b->host()) return href;
    std::string root = *b->scheme() + "://" + *b->host() + (b->port() ? ":" + std::to_string(*b->port()) : "");
    if (href.rfind("//", 0) == 0) return *b->scheme() + ":" + href;
    if (href[0] == '/') return root + href;
    if (href[0] == '#' || href[0] == '?') {
        std::string s = base;
        auto cut = s.find(href[0] == '#' ? '#' : '?');
        return (cut == std::string::npos ? s : s.substr(0, cut)) + href;
    }
    std::string path = b->path();
    auto slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "/" : path.substr(0, slash + 1);
    return root + dir + href;
}

struct Extractor {
    std::string base;
    WebView::Page page;
    std::string text;

    void add(const std::string& s) {
        for (char c : s) {
            bool space = std::isspace(static_cast<unsigned char>(c));
            if (space) {
                if (!text.empty() && text.back() != ' ' && text.back() != '\n') text += ' ';
            } else {
                text += c;
            }
        }
    }
    void breakLine() {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (!text.empty() && text.back() != '\n') text += '\n';
    }
    static std::string content(xmlNode* n) {
        xmlChar* c = xmlNodeGetContent(n);
        std::string s = c ? reinterpret_cast<const char*>(c) : "";
        xmlFree(c);
        return s;
    }
    void walk(xmlNode* n) {
        for (; n; n = n->next) {
            if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
                if (n->content) add(reinterpret_cast<const char*>(n->content));
                continue;
            }
            if (n->type != XML_ELEMENT_NODE) continue;
            const char* name = reinterpret_cast<const char*>(n->name);
            if (std::strcmp(name, "title") == 0) {
                if (page.title.empty()) {
                    Extractor t;
                    t.add(content(n));
                    page.title = t.text;
                    while (!page.title.empty() && page.title.back() == ' ') page.title.pop_back();
                }
                continue;
            }
            if (std::strcmp(name, "script") == 0 || std::strcmp(name, "style") == 0 || std::strcmp(name, "head") == 0) {
                if (std::strcmp(name, "head") == 0) walkHead(n->children);
                continue;
            }
            if (std::strcmp(name, "a") == 0) {
                if (xmlChar* href = xmlGetProp(n, BAD_CAST "href")) {
                    page.links.push_back(resolve(reinterpret_cast<const char*>(href), base));
                    xmlFree(href);
                }
            }
            bool block = isBlock(name);
            if (block) breakLine();
            walk(n->children);
            if (block) breakLine();
        }
    }
    void walkHead(xmlNode* n) {
        for (; n; n = n->next)
            if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), "title") == 0 &&
                page.title.empty()) {
                Extractor t;
                t.add(content(n));
                page.title = t.text;
                while (!page.title.empty() && page.title.back() == ' ') page.title.pop_back();
            }
    }
};

}  // namespace

WebView::Page WebView::parseHTML(const std::string& html, const std::string& baseURL) {
    Extractor ex;
    ex.base = baseURL;
    if (html.empty()) return {};
    htmlDocPtr doc = htmlReadMemory(html.data(), int(html.size()), baseURL.empty() ? nullptr : baseURL.c_str(), "UTF-8",
                                    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!doc) return {};
    ex.walk(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    while (!ex.text.empty() && (ex.text.back() == ' ' || ex.text.back() == '\n')) ex.text.pop_back();
    std::size_t start = ex.text.find_first_not_of(" \n");
    ex.page.text = start == std::string::npos ? std::string() : ex.text.substr(start);
    return ex.page;
}

WebView::WebView() : WebView(Rect{}) {}

WebView::WebView(const Rect& frame) : View(frame), _alive(std::make_shared<bool>(true)) {
    setBackgroundColor(Color::white());
    setClipsToBounds(true);
}

WebView::~WebView() { *_alive = false; }

std::optional<WebRequest> WebView::request() const {
    if (_historyIndex < 0 || _historyIndex >= int(_history.size())) return std::nullopt;
    return _history[_historyIndex];
}

bool WebView::canGoBack() const { return _historyIndex > 0; }
bool WebView::canGoForward() const { return _historyIndex >= 0 && _historyIndex + 1 < int(_history.size()); }

void WebView::loadRequest(const WebRequest& request) { start(request, WebViewNavigationType::Other, true); }

void WebView::loadURL(const std::string& url) {
    auto parsed = net::Url::parse(url);
    if (!parsed) {
        _loadedURLs.push_back(url);
        Error e{"WebView", -1000, "The address is not a valid URL."};
        if (auto d = _delegate.lock()) d->webViewDidFailLoadWithError(*this, e);
        return;
    }
    loadRequest(WebRequest(*parsed));
}

void WebView::reload() {
    if (auto r = request()) {
        start(*r, WebViewNavigationType::Reload, false);
    } else if (_lastRequest) {
        // No page yet (the first one failed or was stopped): try that one again.
        start(*_lastRequest, WebViewNavigationType::Reload, true);
    }
}

void WebView::goBack() {
    if (!canGoBack()) return;
    start(_history[_historyIndex - 1], WebViewNavigationType::BackForward, false, _historyIndex - 1);
}

void WebView::goForward() {
    if (!canGoForward()) return;
    start(_history[_historyIndex + 1], WebViewNavigationType::BackForward, false, _historyIndex + 1);
}

bool WebView::followLink(const std::string& url) {
    auto base = request();
    std::string absolute = resolve(url, base ? base->url().absoluteString() : std::string());
    auto parsed = net::Url::parse(absolute);
    if (!parsed) return false;
    start(WebRequest(*parsed), WebViewNavigationType::LinkClicked, true);
    return true;
}

void WebView::stopLoading() {
    if (!_loading) return;
    ++_generation;
    _loading = false;
    _pending.reset();
    Error e{"WebView", -999, "The load was cancelled."};
    if (auto d = _delegate.lock()) d->webViewDidFailLoadWithError(*this, e);
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    _scripts.push_back(script);
    return {};
}

void WebView::start(const WebRequest& request, WebViewNavigationType type, bool addToHistory, int targetIndex) {
    auto d = _delegate.lock();
    // A refused load leaves the one in flight, and where it lands in the history, alone.
    if (d && !d->webViewShouldStartLoadWithRequestNavigationType(*this, request, type)) return;
    std::string url = request.url().absoluteString();
    _loadedURLs.push_back(url);
    _lastRequest = request;
    std::uint64_t generation = ++_generation;
    _pending = request;
    _pendingAddsHistory = addToHistory;
    _targetIndex = targetIndex;
    _loading = true;
    setNeedsDisplay();
    if (auto dd = _delegate.lock()) dd->webViewDidStartLoad(*this);
    if (!request.url().isWebUrl()) {
        // Only the web: nothing of this machine's files is shown.
        base::RunLoop::main().post([weak = std::weak_ptr<bool>(_alive), this, generation] {
            if (auto alive = weak.lock(); alive && *alive) finished(generation, 0, {}, "Only http and https addresses load.");
        });
        return;
    }
    auto fetcher = net::HttpFetcher::fetcherWithRequest(request);
    std::weak_ptr<bool> weak = _alive;
    net::HttpFetcher::Callbacks cb;
    cb.finished = [weak, this, generation](net::HttpFetcher& f, const std::string& data) {
        if (auto alive = weak.lock(); alive && *alive) finished(generation, f.statusCode(), data, {});
    };
    cb.failedWithStatus = [weak, this, generation](net::HttpFetcher&, int status, const std::string& data) {
        if (auto alive = weak.lock(); alive && *alive) finished(generation, status, data, {});
    };
    cb.failedWithNetworkError = [weak, this, generation](net::HttpFetcher&, const net::NetError& error) {
        if (auto alive = weak.lock(); alive && *alive) finished(generation, 0, {}, error.message.empty() ? "The page could not be loaded." : error.message);
    };
    fetcher->beginFetch(std::move(cb));
}

void WebView::finished(std::uint64_t generation, int, std::string body, std::string error) {
    if (generation != _generation || !_pending) return;
    auto request = *_pending;
    _pending.reset();
    _loading = false;
    auto keep = weak_from_this().lock();
    if (!error.empty()) {
        setNeedsDisplay();
        if (auto d = _delegate.lock()) d->webViewDidFailLoadWithError(*this, Error{"WebView", -1, error});
        return;
    }
    auto page = parseHTML(body, request.url().absoluteString());
    _pageTitle = page.title;
    _pageText = page.text;
    _links = page.links;
    if (_targetIndex >= 0 && _targetIndex < int(_history.size())) {
        _historyIndex = _targetIndex;
    } else if (_pendingAddsHistory) {
        if (_historyIndex + 1 < int(_history.size())) _history.erase(_history.begin() + _historyIndex + 1, _history.end());
        _history.push_back(request);
        _historyIndex = int(_history.size()) - 1;
    }
    _targetIndex = -1;
    setNeedsDisplay();
    if (auto d = _delegate.lock()) d->webViewDidFinishLoad(*this);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    ++_generation;
    _pending.reset();
    _loading = false;
    auto page = parseHTML(html, baseURL);
    _pageTitle = page.title;
    _pageText = page.text;
    _links = page.links;
    setNeedsDisplay();
    if (auto d = _delegate.lock()) {
        d->webViewDidStartLoad(*this);
        d->webViewDidFinishLoad(*this);
    }
}

std::string WebView::visibleText() const {
    std::string s = _pageTitle;
    if (!_pageText.empty()) s += (s.empty() ? "" : "\n") + _pageText.substr(0, 2000);
    return s;
}

void WebView::drawRect(const Rect&) {
    auto* ctx = graphics::DrawingContext::current();
    if (!ctx) return;
    Rect b = bounds().insetBy(10, 10);
    float y = b.y();
    graphics::TextStyle style;
    style.numberOfLines = 0;
    style.lineBreakMode = LineBreakMode::WordWrap;
    // No page engine: the address heads the page so that a person knows what is shown.
    std::string address = _pending ? _pending->url().absoluteString()
                                   : (request() ? request()->url().absoluteString() : std::string());
    if (!address.empty()) {
        style.font = graphics::Font::systemFont(11);
        style.color = draw::hex(0x808080);
        Size s = graphics::measureText(address, style.font, b.width(), 0, LineBreakMode::WordWrap);
        graphics::drawText(*ctx, address, {b.x(), y, b.width(), s.height}, style);
        y += s.height + 6;
    }
    if (!_pageTitle.empty()) {
        style.font = graphics::Font::boldSystemFont(18);
        style.color = Color::black();
        Size s = graphics::measureText(_pageTitle, style.font, b.width(), 0, LineBreakMode::WordWrap);
        graphics::drawText(*ctx, _pageTitle, {b.x(), y, b.width(), s.height}, style);
        y += s.height + 8;
    }
    if (!_pageText.empty() && y < b.maxY()) {
        style.font = graphics::Font::systemFont(14);
        style.color = draw::hex(0x303030);
        graphics::drawText(*ctx, _pageText, {b.x(), y, b.width(), b.maxY() - y}, style);
    }
}

}  // namespace platform::ui
