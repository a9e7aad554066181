#include "platform/toolkit/WebViewController.h"

#include "platform/toolkit/Localization.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Screen.h"

namespace platform::toolkit {

WebViewController::WebViewController() { setTitle(localizedString("Loading...")); }

std::shared_ptr<ui::WebView> WebViewController::webView() {
    if (!_webView) view();
    return _webView;
}

void WebViewController::openURL(const std::string& url) {
    _URL = url;
    if (_webView) _webView->loadURL(url);
}

void WebViewController::loadView() {
    auto root = std::make_shared<ui::View>(ui::Screen::applicationFrame());
    root->setBackgroundColor(graphics::Color::white());
    root->setAutoresizesSubviews(true);
    _webView = std::make_shared<ui::WebView>(root->bounds());
    _webView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    _webView->setScalesPageToFit(true);
    _webView->setDelegate(ui::delegateRef<ui::WebViewDelegate>(this));  // the screen owns the web view
    root->addSubview(_webView);
    // A page that fails says why instead of leaving a blank screen.
    _failure = std::make_shared<ui::Label>(root->bounds().insetBy(20, 20));
    _failure->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    _failure->setNumberOfLines(0);
    _failure->setTextAlignment(ui::TextAlignment::Center);
    _failure->setTextColor(graphics::Color::darkGray());
    _failure->setHidden(true);
    root->addSubview(_failure);
    setView(root);
    if (_URL) _webView->loadURL(*_URL);
}

void WebViewController::viewDidUnload() {
    BaseViewController::viewDidUnload();
    if (_webView) _webView->setDelegate(nullptr);
    _webView.reset();
    _pageShown = false;
    _failure.reset();
}

bool WebViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) {
    return orientation != ui::InterfaceOrientation::PortraitUpsideDown;
}

void WebViewController::webViewDidStartLoad(ui::WebView&) { setTitle(localizedString("Loading...")); }

std::string WebViewController::titleOf(ui::WebView& webView) const {
    // An untitled page goes by its address, without a user name and password.
    return webView.pageTitle().empty() ? ui::WebView::addressShown(_URL.value_or("")) : webView.pageTitle();
}

void WebViewController::webViewDidFinishLoad(ui::WebView& webView) {
    _pageShown = true;
    if (_failure) _failure->setHidden(true);
    webView.setHidden(false);
    setTitle(titleOf(webView));
}

void WebViewController::webViewDidFailLoadWithError(ui::WebView& webView, const ui::Error& error) {
    bool cancelled = error.code == ui::kWebViewErrorCancelled;
    if (_pageShown) {
        // The page shown stays, and takes taps; a failure is told over it until the user dismisses it.
        setTitle(titleOf(webView));
        if (!cancelled)
            ui::make<ui::AlertView>(localizedString("The page could not be opened"), error.description,
                                    ui::WeakRef<ui::AlertViewDelegate>(), std::nullopt,
                                    std::vector<std::string>{localizedString("OK")})
                ->show();
        return;
    }
    // A stopped load leaves the page it was replacing, and its title.
    if (cancelled && !webView.pageTitle().empty()) return setTitle(webView.pageTitle());
    setTitle(ui::WebView::addressShown(_URL.value_or("")));
    if (cancelled || !_failure) return;
    // No page was shown yet: the failure is said in its place.
    _failure->setText("The page could not be opened: " + error.description);
    _failure->setHidden(false);
    webView.setHidden(true);
}

}  // namespace platform::toolkit
