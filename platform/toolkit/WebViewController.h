#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/BaseViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/WebView.h"

namespace platform::toolkit {

// The web page screen: a web view showing the URL it was opened with; its
// title follows the page. It turns with the device into portrait and both
// landscape orientations, never upside down.
class WebViewController : public BaseViewController, public ui::WebViewDelegate {
public:
    WebViewController();
    std::string className() const override { return "WebViewController"; }

    // The address to show (loaded at once when the view exists).
    void openURL(const std::string& url);
    const std::optional<std::string>& URL() const { return _URL; }
    std::shared_ptr<ui::WebView> webView();
    // The message shown in place of a first page that failed; hidden otherwise.
    // A failure after a page was shown leaves the page and says why in an alert.
    std::shared_ptr<ui::Label> failureLabel() const { return _failure; }

    void loadView() override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;

    void webViewDidStartLoad(ui::WebView& webView) override;
    void webViewDidFinishLoad(ui::WebView& webView) override;
    void webViewDidFailLoadWithError(ui::WebView& webView, const ui::Error& error) override;

private:
    std::string titleOf(ui::WebView& webView) const;

    std::optional<std::string> _URL;
    // A page has been shown: a later failure leaves it shown.
    bool _pageShown = false;
    std::shared_ptr<ui::WebView> _webView;
    std::shared_ptr<ui::Label> _failure;
};

}  // namespace platform::toolkit
