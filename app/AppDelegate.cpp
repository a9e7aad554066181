/*
 * Runs the application's start and answers the system's calls to it. Launch sets up the shared
 * navigator, fills its route table, opens the home menu and then asks the gallery server for news,
 * which may put up an alert. A tap on that alert comes back here and is told apart by the alert's
 * title. URLs from the system and from the news go through the same navigator, so the route table
 * decides which screen they open. Reachability notices end in one flag, quit_sign.
 */
#include "app/AppDelegate.h"

#include "app/CatalogController.h"
#include "app/GalleryServer.h"
#include "app/NavigatorHook.h"
#include "app/PhotoSeason1Controller.h"
#include "app/PhotoSeason2Controller.h"
#include "app/PhotoSeason3Controller.h"
#include "app/PhotoSeason4Controller.h"
#include "app/PhotoSeason5Controller.h"
#include "app/UploadController.h"
#include "app/VideoController.h"
#include "platform/base/AssertionHandler.h"
#include "platform/base/Log.h"
#include "platform/base/Value.h"
#include "platform/toolkit/Navigator.h"
#include "platform/toolkit/WebViewController.h"

using platform::base::logf;
using platform::toolkit::Navigator;

namespace {

// Shared by both reachability handlers, which make the same check under their own names.
constexpr const char* kNotAMonitor = "Invalid parameter not satisfying: curReach is a Reachability monitor";

// The announcement and, as piece 1, the link of a news answer.
std::vector<std::string> newsPieces(const std::optional<std::string>& answer) {
    auto text = GalleryServer::text(answer);
    if (!text) return {};
    return GalleryServer::pieces(*text, GalleryServer::kNewsSeparator);
}

}  // namespace

bool AppDelegate::applicationHandleOpenURL(platform::ui::Application&, const std::string& url) {
    Navigator::shared()->openURLAnimated(url, true);
    return true;
}

// The title is the sole mark of which alert was tapped, so an alert raised elsewhere must use the
// same title constant to be handled here. An unknown title does nothing. The offline alert opens
// its page whichever button was tapped.
void AppDelegate::alertViewClickedButtonAtIndex(platform::ui::AlertView& alertView, int buttonIndex) {
    if (alertView.title() == kNewsTitle) {
        // The index follows the button list given at launch: 0 is "Read more", 1 is "Ignore".
        if (buttonIndex == 1) return;  // Ignore
        // Read more: the link comes from a fresh answer.
        auto answer = GalleryServer::news();
        if (!GalleryServer::hasBytes(answer)) return;
        auto pieces = newsPieces(answer);
        // News without a separator has one piece and therefore no link; the tap then just closes
        // the alert.
        if (pieces.size() > 1) Navigator::shared()->openURLAnimated(pieces[1], true);
    } else if (alertView.title() == kOfflineTitle) {
        platform::ui::Application::shared().openURL(GalleryServer::baseAddress() + "/offline.html");
    }
}

void AppDelegate::registerRoutes() {
    auto& map = Navigator::shared()->urlMap();
    map.from<platform::toolkit::WebViewController>("*");
    map.from<CatalogController>("tt://catalog");
    map.from<PhotoSeason1Controller>("tt://photoTest1");
    map.from<PhotoSeason2Controller>("tt://photoTest2");
    map.from<PhotoSeason3Controller>("tt://photoTest3");
    map.from<PhotoSeason4Controller>("tt://photoTest4");
    map.from<PhotoSeason5Controller>("tt://photoTest5");
    map.from<UploadController>("tt://upload");
    map.from<VideoController>("tt://video");
}

void AppDelegate::applicationDidFinishLaunching(platform::ui::Application&) {
    auto navigator = Navigator::shared();
    navigator->window();
    navigator->setSupportsShakeToReload(true);
    navigator->setPersistenceMode(2);
    NavigatorHook::install();
    registerRoutes();
    navigator->openURLAnimated("tt://catalog", false);

    auto answer = GalleryServer::news();
    if (!GalleryServer::hasBytes(answer)) return;
    auto pieces = newsPieces(answer);
    // Bytes that are not UTF-8 carry no announcement to show.
    if (pieces.empty()) return;
    // weak_from_this gives a usable pointer only while a shared_ptr owns this delegate; otherwise
    // it is empty and taps on the alert would not arrive here.
    auto alert = platform::ui::make<platform::ui::AlertView>(kNewsTitle, pieces[0], weak_from_this(), std::nullopt,
                                                           std::vector<std::string>{"Read more", "Ignore"});
    alert->show();
}

void AppDelegate::reachabilityChanged(const std::any& note) {
    // The pointer form of any_cast returns null for another type instead of throwing, so a wrong
    // note reaches the check below, as does an empty shared_ptr.
    const auto* curReach = std::any_cast<std::shared_ptr<platform::system::Reachability>>(&note);
    if (!curReach || !*curReach)
        platform::base::AssertionHandler::current().handleFailure(
            "reachabilityChanged:", this, __FILE__, __LINE__, kNotAMonitor);
    updateInterfaceWithReachability(note);
}

void AppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(platform::ui::Application&,
                                                                              const platform::ui::Error& error) {
    logf("Error in registration. Error: %@", error.description);
}

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(
    platform::ui::Application&, const std::vector<std::uint8_t>& deviceToken) {
    // The token is sent in the printed form of the data, brackets and space included: the bytes 0a
    // 1b 2c 3d 4e become "<0a1b2c3d 4e>".
    std::string token = platform::base::Value(platform::base::Data(deviceToken.begin(), deviceToken.end())).description();
    logf("devToken=%@", token);
    GalleryServer::pushToken(token);
}

void AppDelegate::updateInterfaceWithReachability(const std::any& curReach) {
    const auto* reach = std::any_cast<std::shared_ptr<platform::system::Reachability>>(&curReach);
    if (!reach || !*reach) {
        platform::base::AssertionHandler::current().handleFailure(
            "updateInterfaceWithReachability:", this, __FILE__, __LINE__, kNotAMonitor);
        // Reached if the assertion handler returns instead of throwing; it keeps the null monitor
        // from being dereferenced below.
        return;
    }
    // A mobile connection counts the same as none: only Wi-Fi clears quit_sign.
    switch ((*reach)->currentStatus()) {
        case platform::system::NotReachable:
        case platform::system::ReachableViaMobile:
            platform::base::log("either unavailable or 3G");
            quit_sign = true;
            break;
        case platform::system::ReachableViaWiFi:
            platform::base::log("wifi is available");
            quit_sign = false;
            break;
    }
}
