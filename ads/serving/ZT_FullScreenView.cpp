/*
 * Fills the screen with a web browser view, slides it in when an address is opened, and on closing
 * tells the delegate wrapper before closing the window that holds it. Views are made through the
 * factory, which creates the browser that the other methods use.
 */
#include "ads/serving/ZT_FullScreenView.h"

#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_Settings.h"
#include "ads/serving/ZT_WebBrowserView.h"
#include "ads/serving/ZT_Window.h"
#include "ads/serving/ZT_ZentrelDelegateWrapper.h"
#include "platform/base/Log.h"
#include "platform/ui/Screen.h"

namespace {
constexpr float kSlideDistance = 480;
}

ZT_FullScreenView::ZT_FullScreenView() = default;

std::shared_ptr<ZT_FullScreenView> ZT_FullScreenView::initWithZentrelDelegateWrapper(
    const std::shared_ptr<ZT_ZentrelDelegateWrapper>& wrapper) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(wrapper, "zentrelDelegateWrapper");
    auto view = std::make_shared<ZT_FullScreenView>();
    view->_zentrelDelegateWrapper = wrapper;
    view->setFrame(platform::ui::Screen::bounds());
    // The browser is given the view itself, so the view must already be owned by a shared_ptr.
    view->_webBrowserView = ZT_WebBrowserView::initWithFrameAndFullScreenView(view->bounds(), view);
    view->addSubview(view->_webBrowserView);
    return view;
}

void ZT_FullScreenView::close() {
    if (_closed) return;
    // Set before the calls below, so a delegate that calls close again returns at once.
    _closed = true;
    if (auto wrapper = _zentrelDelegateWrapper.lock()) wrapper->callDidDismissFullScreenView();
    // Without a ZT_Window as direct parent, nothing more is closed.
    if (auto window = std::dynamic_pointer_cast<ZT_Window>(superview())) window->close();
}

void ZT_FullScreenView::resize(int orientation) {
    platform::base::logf("RESIZE WEB!");
    _webBrowserView->resize(orientation);
}

void ZT_FullScreenView::openUrl(const std::string& url) {
    auto target = _webBrowserView->frame();
    // The browser first jumps 480 down, then the animation returns it to its resting frame.
    auto below = target;
    below.origin.y += kSlideDistance;
    _webBrowserView->setFrame(below);
    View::animateWithDuration(ZT_Settings::current()->webBrowserAnimationDuration(),
                              [&] { _webBrowserView->setFrame(target); });
    _webBrowserView->openUrl(url);
}
