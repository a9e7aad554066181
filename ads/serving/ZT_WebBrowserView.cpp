/*
 * Shows web pages over a toolbar and keeps the buttons, the spinner and the remembered address in
 * step with loading. The factory makes the view and then builds its parts, which must happen
 * before any other method runs, since they use those parts unchecked. openUrl starts a load; the
 * web view then reports back through the delegate methods, which switch the toolbar between its
 * Stop and Refresh sets. ZT_DestinationRules decides both which requests may load here and which
 * address may go to the system browser.
 */
#include "ads/serving/ZT_WebBrowserView.h"

#include "ads/serving/ZT_DestinationRules.h"
#include "ads/serving/ZT_FullScreenView.h"
#include "ads/serving/ZT_ResourcesManager.h"
#include "ads/serving/ZT_ZentrelManager.h"
#include "platform/base/BindWeak.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Layer.h"

using platform::graphics::Color;
using platform::ui::BarButtonItem;
using platform::ui::BarButtonItemStyle;
using platform::ui::BarButtonSystemItem;

// Changes the links present when it runs; links that a page adds later keep their own target.
const char* ZT_WebBrowserView::kLinksInPlaceScript =
    "var links = document.getElementsByTagName(\"a\"); "
    "for (var i = 0; i < links.length; i++) { links[i].target = \"_self\"; }";

namespace {
constexpr unsigned kFlexibleSize = platform::ui::AutoresizingFlexibleWidth | platform::ui::AutoresizingFlexibleHeight;
}

ZT_WebBrowserView::ZT_WebBrowserView(const Rect& frame) : View(frame) {}

// Building is a second step because build calls shared_from_this, which works only once a shared
// pointer owns the view; the constructor is too early for that.
std::shared_ptr<ZT_WebBrowserView> ZT_WebBrowserView::initWithFrameAndFullScreenView(
    const Rect& frame, const std::shared_ptr<ZT_FullScreenView>& parent) {
    auto browser = std::make_shared<ZT_WebBrowserView>(frame);
    browser->build(parent);
    return browser;
}

ZT_WebBrowserView::~ZT_WebBrowserView() {
    // A caller of webView() may keep the web view longer than this browser, so it is detached
    // here. It is null when build never ran.
    if (_webView) _webView->setDelegate(nullptr);
}

void ZT_WebBrowserView::build(const std::shared_ptr<ZT_FullScreenView>& parent) {
    // Held weakly, so the browser does not keep its parent alive.
    _parent = parent;
    setBackgroundColor(std::nullopt);
    setAutoresizesSubviews(true);
    setAutoresizingMask(kFlexibleSize);
    Rect b = bounds();

    _toolbar = std::make_shared<platform::ui::Toolbar>();
    _toolbar->setBarStyle(platform::ui::BarStyle::Default);
    _toolbar->setAutoresizingMask(kFlexibleSize);
    _toolbar->sizeToFit();
    // Read after sizeToFit, which gives the bar its height. In bounds of 320 by 480 with a bar 44
    // high, the toolbar starts at y = 436 and the web view takes the 436 above it.
    float barHeight = _toolbar->frame().height();
    _toolbar->setFrame({b.x(), b.y() + b.height() - barHeight, b.width(), barHeight});
    addSubview(_toolbar);

    auto self = std::static_pointer_cast<ZT_WebBrowserView>(shared_from_this());
    // The browser owns the items and the items own their actions, so a strong reference in an
    // action would form a cycle and keep the browser alive. The lambda captures by reference and
    // must not be used after build returns.
    auto action = [&](void (ZT_WebBrowserView::*method)()) { return platform::base::bindWeak(self, method); };
    auto done = std::make_shared<BarButtonItem>(BarButtonSystemItem::Done, action(&ZT_WebBrowserView::done));
    done->setStyle(BarButtonItemStyle::Done);
    auto space = std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace);
    // The arrows come from the icon server; the items stand until they arrive.
    _backwardButton = std::make_shared<BarButtonItem>(platform::ui::ImageRef{}, BarButtonItemStyle::Plain,
                                                      action(&ZT_WebBrowserView::goBackward));
    _forwardButton = std::make_shared<BarButtonItem>(platform::ui::ImageRef{}, BarButtonItemStyle::Plain,
                                                     action(&ZT_WebBrowserView::goForward));
    auto icons = ZT_ZentrelManager::current()->resourcesManager();
    // The image callbacks hold the items weakly: an icon that arrives after the browser has gone
    // is dropped. A null image leaves the item as it was.
    std::weak_ptr<BarButtonItem> back = _backwardButton, forward = _forwardButton;
    icons->imageInBackground(&ZT_ResourcesManager::backwardButtonImage, [back](ZT_ResourcesManager::ImagePtr image) {
        if (auto item = back.lock(); item && image) item->setImage(std::move(image));
    });
    icons->imageInBackground(&ZT_ResourcesManager::forwardButtonImage, [forward](ZT_ResourcesManager::ImagePtr image) {
        if (auto item = forward.lock(); item && image) item->setImage(std::move(image));
    });
    auto refresh = std::make_shared<BarButtonItem>(BarButtonSystemItem::Refresh, action(&ZT_WebBrowserView::refresh));
    auto stop = std::make_shared<BarButtonItem>(BarButtonSystemItem::Stop, action(&ZT_WebBrowserView::stopRefresh));
    auto actionItem =
        std::make_shared<BarButtonItem>(BarButtonSystemItem::Action, action(&ZT_WebBrowserView::openActionView));
    // Both sets share the same item objects and differ only at index 5, refresh or stop. An icon
    // or enabled state set on an arrow therefore shows in either set.
    _refreshItems = {done, space, _backwardButton, _forwardButton, space, refresh, space, actionItem};
    _stopItems = {done, space, _backwardButton, _forwardButton, space, stop, space, actionItem};
    _toolbar->setItems(_stopItems);

    _webView = std::make_shared<platform::ui::WebView>(Rect{b.x(), b.y(), b.width(), b.height() - barHeight});
    _webView->setScalesPageToFit(true);
    _webView->setAutoresizingMask(kFlexibleSize);
    addSubview(_webView);
    _webView->setDelegate(platform::ui::WeakRef<platform::ui::WebViewDelegate>(self));

    // The spinner and its square share one centre. For a web view of 320 by 436 that is (160,
    // 218), which puts the spinner at (135, 193) and the square at (110, 168).
    Rect web = _webView->frame();
    _spinner = std::make_shared<platform::ui::ActivityIndicatorView>(
        platform::ui::ActivityIndicatorViewStyle::WhiteLarge,
        Rect{web.width() * 0.5f - 25, web.height() * 0.5f - 25, 50, 50});
    _spinner->setHidesWhenStopped(true);

    _spinnerBG = std::make_shared<platform::ui::Layer>();
    _spinnerBG->setFrame({web.width() * 0.5f - 50, web.height() * 0.5f - 50, 100, 100});
    _spinnerBG->setBackgroundColor(Color::fromWhite(0, 0.75f));
    _spinnerBG->setCornerRadius(12);
    _spinnerBG->setHidden(true);
    // Added after the web view and before the spinner, so that the square lies over the page and
    // under the spinner.
    layer().addSublayer(_spinnerBG);
    addSubview(_spinner);
}

// The Stop items alone prove nothing, since build installs them before any page is asked for; the
// spinner must be showing too.
bool ZT_WebBrowserView::isLoading() const { return _toolbar->items() == _stopItems && !_spinner->isHidden(); }

// --- Toolbar --------------------------------------------------------------------------

void ZT_WebBrowserView::done() {
    // Closing is the parent's work; once the parent has gone, Done does nothing.
    if (auto parent = _parent.lock()) parent->close();
}

void ZT_WebBrowserView::refresh() { _webView->reload(); }

void ZT_WebBrowserView::goBackward() { _webView->goBack(); }

void ZT_WebBrowserView::goForward() { _webView->goForward(); }

void ZT_WebBrowserView::refreshButtons() {
    _backwardButton->setEnabled(_webView->canGoBack());
    _forwardButton->setEnabled(_webView->canGoForward());
}

// The common end of a stopped and a failed load. It only sets fixed states, so running it twice
// does no harm. webViewDidFinishLoad takes the same steps itself, with the link script in between.
void ZT_WebBrowserView::showIdle() {
    _toolbar->setItems(_refreshItems);
    refreshButtons();
    _spinner->stopAnimating();
    _spinnerBG->setHidden(true);
}

void ZT_WebBrowserView::stopRefresh() {
    showIdle();
    _webView->stopLoading();
}

void ZT_WebBrowserView::openActionView() {
    auto self = std::static_pointer_cast<ZT_WebBrowserView>(shared_from_this());
    auto sheet = std::make_shared<platform::ui::ActionSheet>(
        std::nullopt, platform::ui::WeakRef<platform::ui::ActionSheetDelegate>(self), std::string("Cancel"),
        std::nullopt, std::vector<std::string>{"Open in Safari"});
    sheet->setActionSheetStyle(platform::ui::ActionSheetStyle::Default);
    sheet->showInView(self);
}

void ZT_WebBrowserView::actionSheetClickedButtonAtIndex(platform::ui::ActionSheet&, int buttonIndex) {
    // With no destructive button, index 0 is "Open in Safari"; Cancel has another index and needs
    // no action.
    if (buttonIndex == 0) openInSafari();
}

void ZT_WebBrowserView::openInSafari() {
    // openUrl stores its address without a check, so the rules are applied here, just before the
    // address leaves the application.
    if (_currentURL && ZT_DestinationRules::mayOpenInBrowser(*_currentURL))
        platform::ui::Application::shared().openURL(*_currentURL);
}

// --- Loading ----------------------------------------------------------------------------

void ZT_WebBrowserView::openUrl(const std::string& url) {
    // Remembered before loading, so that "Open in Safari" has an address while the first page is
    // still on its way. webViewDidFinishLoad later replaces it with the address really reached,
    // such as after a redirect.
    _currentURL = url;
    _webView->loadURL(url);
}

bool ZT_WebBrowserView::webViewShouldStartLoadWithRequestNavigationType(platform::ui::WebView&,
                                                                         const platform::ui::WebRequest& request,
                                                                         platform::ui::WebViewNavigationType) {
    // Links of an ad's page lead to other web pages only.
    return ZT_DestinationRules::mayLoadInBrowser(request.url().absoluteString());
}

// Undoes the idle state, so a reload or a followed link shows Stop and the spinner again.
void ZT_WebBrowserView::webViewDidStartLoad(platform::ui::WebView&) {
    _toolbar->setItems(_stopItems);
    refreshButtons();
    _spinner->startAnimating();
    _spinnerBG->setHidden(false);
}

// A missing request or an empty address leaves the remembered address unchanged.
void ZT_WebBrowserView::webViewDidFinishLoad(platform::ui::WebView& webView) {
    // The page on screen is what "Open in Safari" opens.
    if (auto shown = webView.request(); shown && !shown->url().absoluteString().empty())
        _currentURL = shown->url().absoluteString();
    _toolbar->setItems(_refreshItems);
    // Run after each finished load, because a new page brings links of its own.
    webView.stringByEvaluatingJavaScriptFromString(kLinksInPlaceScript);
    refreshButtons();
    _spinner->stopAnimating();
    _spinnerBG->setHidden(true);
}

void ZT_WebBrowserView::webViewDidFailLoadWithError(platform::ui::WebView&, const platform::ui::Error&) { showIdle(); }

// The frames are fixed numbers, not taken from bounds(): the bar ends at y = 300 for orientations
// 3 and 4, and at 460 for 1 and 2. Other values leave it where it is.
void ZT_WebBrowserView::resize(int orientation) {
    if (orientation == 3 || orientation == 4)
        _toolbar->setFrame({0, 256, 480, 44});
    else if (orientation == 1 || orientation == 2)
        _toolbar->setFrame({0, 416, 320, 44});
}
