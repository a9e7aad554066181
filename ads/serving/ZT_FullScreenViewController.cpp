/*
 * Puts a full-screen view into a controller at creation, then forwards addresses and rotations to
 * it. The view is fetched back through a cast each time, so both calls do nothing when the
 * controller holds no view of that type.
 */
#include "ads/serving/ZT_FullScreenViewController.h"

#include "ads/serving/ZT_FullScreenView.h"

std::shared_ptr<ZT_FullScreenViewController> ZT_FullScreenViewController::initWithZentrelDelegateWrapper(
    const std::shared_ptr<ZT_ZentrelDelegateWrapper>& wrapper) {
    auto view = ZT_FullScreenView::initWithZentrelDelegateWrapper(wrapper);
    auto controller = std::make_shared<ZT_FullScreenViewController>();
    controller->setView(view);
    return controller;
}

std::shared_ptr<ZT_FullScreenView> ZT_FullScreenViewController::fullScreenView() {
    return std::dynamic_pointer_cast<ZT_FullScreenView>(view());
}

void ZT_FullScreenViewController::openUrl(const std::string& url) {
    if (auto v = fullScreenView()) v->openUrl(url);
}

// The old orientation is ignored; the view is sized for the current one.
void ZT_FullScreenViewController::didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation) {
    if (auto v = fullScreenView()) v->resize(static_cast<int>(interfaceOrientation()));
}
