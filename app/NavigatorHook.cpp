/*
 * Fits the app's own behaviour into the toolkit through the toolkit's static setters. install()
 * puts openProLink() ahead of the navigator's handling of a URL and gives the screens, the
 * thumbnail grid and the photo scroller answers that hold them in portrait. A marked URL is only a
 * trigger: the address opened comes from the settings.
 */
#include "app/NavigatorHook.h"

#include "platform/base/Log.h"
#include "platform/system/Settings.h"
#include "platform/toolkit/BaseViewController.h"
#include "platform/toolkit/Navigator.h"
#include "platform/toolkit/PhotoScrollView.h"
#include "platform/toolkit/ThumbsViewController.h"
#include "platform/ui/Application.h"

std::string NavigatorHook::fullEditionURL() { return platform::system::Settings::get("app.fullEditionUrl"); }

bool NavigatorHook::openProLink(const std::string& url) {
    if (url.find(kMarker) == std::string::npos) return false;
    // The setting is looked up at each call, so a changed value applies without another install().
    platform::ui::Application::shared().openURL(fullEditionURL());
    return true;
}

void NavigatorHook::install() {
    platform::toolkit::Navigator::shared()->setFirstStep(&NavigatorHook::openProLink);
    // Portrait is accepted, so a screen that comes back over a turned
    // interface turns it upright again.
    auto portraitOnly = [](platform::ui::InterfaceOrientation o) { return o == platform::ui::InterfaceOrientation::Portrait; };
    platform::toolkit::BaseViewController::setRotationAnswer(portraitOnly);
    platform::toolkit::ThumbsViewController::setRotationAnswer(portraitOnly);
    platform::toolkit::ThumbsViewController::setIgnoresRotationEnd(true);
    platform::toolkit::PhotoScrollView::setFollowsDeviceOrientation([](int) { return false; });
}
