#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"

class ZT_FullScreenView;
namespace platform::ui {
class ActivityIndicatorView;
class Layer;
class Toolbar;
}  // namespace platform::ui

// The in-app browser: a web view over a toolbar (Done, Back, Forward,
// Refresh or Stop, Action), a spinner over a dark rounded square while a page
// loads, and an action sheet that opens the page in the system browser.
// Only web pages load in it.
class ZT_WebBrowserView : public platform::ui::View,
                          public platform::ui::WebViewDelegate,
                          public platform::ui::ActionSheetDelegate {
public:
    using Rect = platform::graphics::Rect;
    using BarButtonItemRef = platform::ui::BarButtonItemRef;

    static std::shared_ptr<ZT_WebBrowserView> initWithFrameAndFullScreenView(
        const Rect& frame, const std::shared_ptr<ZT_FullScreenView>& parent);
    ~ZT_WebBrowserView() override;
    std::string className() const override { return "ZT_WebBrowserView"; }

    void actionSheetClickedButtonAtIndex(platform::ui::ActionSheet& sheet, int buttonIndex) override;
    void webViewDidFinishLoad(platform::ui::WebView& webView) override;
    void webViewDidStartLoad(platform::ui::WebView& webView) override;
    // A page that fails leaves the browser idle, as Stop does.
    void webViewDidFailLoadWithError(platform::ui::WebView& webView, const platform::ui::Error& error) override;
    bool webViewShouldStartLoadWithRequestNavigationType(platform::ui::WebView& webView,
                                                         const platform::ui::WebRequest& request,
                                                         platform::ui::WebViewNavigationType type) override;

    void stopRefresh();
    void refresh();
    void goBackward();
    void goForward();
    void openInSafari();
    void openActionView();
    void done();
    void refreshButtons();
    void openUrl(const std::string& url);
    void resize(int orientation);

    // The address "Open in Safari" opens: the page on screen.
    const std::optional<std::string>& currentURL() const { return _currentURL; }
    const std::shared_ptr<platform::ui::WebView>& webView() const { return _webView; }
    const std::shared_ptr<platform::ui::Toolbar>& toolbar() const { return _toolbar; }
    const BarButtonItemRef& backwardButton() const { return _backwardButton; }
    const BarButtonItemRef& forwardButton() const { return _forwardButton; }
    const std::vector<BarButtonItemRef>& refreshItems() const { return _refreshItems; }
    const std::vector<BarButtonItemRef>& stopItems() const { return _stopItems; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& spinner() const { return _spinner; }
    const std::shared_ptr<platform::ui::Layer>& spinnerBG() const { return _spinnerBG; }
    // Loading: the Stop item shows, with the spinner and its square.
    bool isLoading() const;
    // The script that makes links meant for a new window open in the browser.
    static const char* kLinksInPlaceScript;

    explicit ZT_WebBrowserView(const Rect& frame);

private:
    void build(const std::shared_ptr<ZT_FullScreenView>& parent);
    void showIdle();

    std::shared_ptr<platform::ui::WebView> _webView;
    std::shared_ptr<platform::ui::Toolbar> _toolbar;
    std::weak_ptr<ZT_FullScreenView> _parent;
    std::optional<std::string> _currentURL;
    BarButtonItemRef _backwardButton;
    BarButtonItemRef _forwardButton;
    std::vector<BarButtonItemRef> _refreshItems;
    std::vector<BarButtonItemRef> _stopItems;
    std::shared_ptr<platform::ui::ActivityIndicatorView> _spinner;
    std::shared_ptr<platform::ui::Layer> _spinnerBG;
};
