/*
 * Builds a web page under a Done bar and, when asked, shows it in a window of its own.
 * LandingWindow::present notes the current key window and gives the page a done action that leads
 * to close. Done then runs LandingPage::done and LandingWindow::close, which hides the window,
 * returns the key and runs the dismissed callback last. A LandingPage can also be used alone, with
 * any other done action.
 */
#include "platform/adnetworks/LandingPage.h"

#include "platform/base/BindWeak.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace platform::adnetworks {

using ui::BarButtonItem;
using ui::BarButtonSystemItem;

LandingPage::LandingPage(std::string link, std::function<void()> done) : _link(std::move(link)), _done(std::move(done)) {}

void LandingPage::loadView() {
    auto frame = ui::Screen::applicationFrame();
    auto root = std::make_shared<ui::View>(frame);
    root->setBackgroundColor(graphics::Color::white());
    _toolbar = std::make_shared<ui::Toolbar>(graphics::Rect(0, 0, frame.width(), ui::kBarHeight));
    _toolbar->setBarStyle(ui::BarStyle::Black);
    auto doneItem =
        std::make_shared<BarButtonItem>(BarButtonSystemItem::Done, base::bindWeak(this, &LandingPage::done));
    _toolbar->setItems({std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace), doneItem});
    root->addSubview(_toolbar);
    _webView = std::make_shared<ui::WebView>(
        graphics::Rect(0, ui::kBarHeight, frame.width(), frame.height() - ui::kBarHeight));
    root->addSubview(_webView);
    setView(root);
    _webView->loadURL(_link);
}

std::shared_ptr<ui::WebView> LandingPage::webView() {
    // Asked for first because _webView is null until loadView has run.
    view();
    return _webView;
}

void LandingPage::done() {
    // Emptied before the call, so a second Done, or one from inside the action, does nothing. The
    // local keeps the function alive while it runs.
    auto done = std::move(_done);
    _done = nullptr;
    if (done) done();
}

std::shared_ptr<LandingWindow> LandingWindow::present(const std::string& link, std::function<void()> dismissed) {
    std::shared_ptr<LandingWindow> landing(new LandingWindow());
    landing->_dismissed = std::move(dismissed);
    landing->_previousKey = ui::Application::shared().keyWindow();
    // A strong pointer in the action would close a cycle of window, page and action, and none
    // would be freed.
    std::weak_ptr<LandingWindow> weak = landing;
    landing->_page = std::make_shared<LandingPage>(link, [weak] {
        if (auto self = weak.lock()) self->close();
    });
    landing->_window = std::make_shared<ui::Window>(ui::Screen::bounds());
    landing->_window->setBackgroundColor(graphics::Color::black());
    landing->_window->setRootViewController(landing->_page);
    landing->_window->makeKeyAndVisible();
    return landing;
}

LandingWindow::~LandingWindow() {
    // Covers a holder that lets go without Done; dismissed does not run then.
    if (_window) _window->setHidden(true);
}

void LandingWindow::close() {
    if (!_window) return;
    // Taking the window out makes isOpen false before dismissed runs and turns a second close into
    // a no-op.
    auto window = std::move(_window);
    _window = nullptr;
    window->setHidden(true);
    if (auto previous = _previousKey.lock()) previous->makeKeyWindow();
    // Done is still being handled inside the window: it goes on a later turn.
    base::RunLoop::main().post([window] {});
    auto dismissed = std::move(_dismissed);
    _dismissed = nullptr;
    if (dismissed) dismissed();
}

}  // namespace platform::adnetworks
