#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

namespace platform::ui {
class Toolbar;
class WebView;
class Window;
}  // namespace platform::ui

namespace platform::adnetworks {

// An ad's landing page: its link in a web view under a bar with a Done
// button. Done runs the page's done action, once.
class LandingPage : public ui::ViewController {
public:
    LandingPage(std::string link, std::function<void()> done);
    std::string className() const override { return "LandingPage"; }

    void loadView() override;
    const std::string& link() const { return _link; }
    std::shared_ptr<ui::WebView> webView();
    void done();

private:
    std::string _link;
    std::function<void()> _done;
    std::shared_ptr<ui::Toolbar> _toolbar;
    std::shared_ptr<ui::WebView> _webView;
};

// A landing page in a window of its own over the application, for the
// networks that show their pages themselves: the window takes the key while
// it shows and hands it back to the window that had it when Done closes it.
// The holder keeps the window alive.
class LandingWindow {
public:
    // Shows the link's page at once; `dismissed` runs after Done closed it.
    static std::shared_ptr<LandingWindow> present(const std::string& link, std::function<void()> dismissed);
    ~LandingWindow();

    const std::shared_ptr<LandingPage>& page() const { return _page; }
    bool isOpen() const { return _window != nullptr; }
    void close();

private:
    LandingWindow() = default;
    std::shared_ptr<ui::Window> _window;
    std::weak_ptr<ui::Window> _previousKey;
    std::shared_ptr<LandingPage> _page;
    std::function<void()> _dismissed;
};

}  // namespace platform::adnetworks
