#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

// The application delegate: sets up the navigator and its routes, opens the
// home menu, shows the gallery server's news, and hands URLs from the system
// to the navigator.
class AppDelegate : public platform::ui::ApplicationDelegate,
                    public platform::ui::AlertViewDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    static constexpr const char* kNewsTitle = "News & Announcements";
    static constexpr const char* kOfflineTitle = "WiFi access required";

    // Reachability monitors: nothing creates them.
    std::shared_ptr<platform::system::Reachability> hostReach;
    std::shared_ptr<platform::system::Reachability> internetReach;
    std::shared_ptr<platform::system::Reachability> wifiReach;
    bool quit_sign = false;

    bool applicationHandleOpenURL(platform::ui::Application& application, const std::string& url) override;
    void alertViewClickedButtonAtIndex(platform::ui::AlertView& alertView, int buttonIndex) override;
    void applicationDidFinishLaunching(platform::ui::Application& application) override;
    // Handlers of a reachability monitor's change notice; never registered.
    void reachabilityChanged(const std::any& note);
    void applicationDidFailToRegisterForRemoteNotificationsWithError(platform::ui::Application& application,
                                                                     const platform::ui::Error& error) override;
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(
        platform::ui::Application& application, const std::vector<std::uint8_t>& deviceToken) override;
    void updateInterfaceWithReachability(const std::any& curReach);

    // The route table, in registration order.
    static void registerRoutes();
};
