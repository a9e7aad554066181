#pragma once
// The fixture of the gallery application's screen tests: a fresh process, a
// fake gallery server and a device running AppDelegate on the virtual clock
// (each device starts from a fresh process too).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "platform/base/Log.h"
#include "platform/host/Device.h"
#include "platform/system/test/TestEnvironment.h"
#include "platform/toolkit/Navigator.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "tests/support/FakeGalleryServer.h"

namespace tests {

struct GalleryAppTest : ::testing::Test {
    static constexpr const char* kDeviceId = "dev-0123abcd";
    static constexpr const char* kDeviceName = "Bob's \"Phone\" & Co=1";

    GalleryAppTest() { platform::base::Log::setEcho(false); }

    // Starts the application against the fake server; extra settings last.
    void start(std::vector<std::string> settings = {}, bool launch = true) {
        std::vector<std::string> all = {
            "gallery.base=" + server.baseUrl(), std::string("device.id=") + kDeviceId,
            std::string("device.name=") + kDeviceName, "net.timeout=5",
            // The viewer's banner asks where nothing listens unless a test names a server.
            "ads.server=http://127.0.0.1:9/", "ads.icons=http://127.0.0.1:9/icons/"};
        all.insert(all.end(), settings.begin(), settings.end());
        platform::host::DeviceOptions options;
        options.settings = all;
        options.delegate = [] { return std::make_shared<AppDelegate>(); };
        device = std::make_unique<platform::host::Device>(options);
        if (launch) device->launch();
    }

    static std::shared_ptr<platform::ui::NavigationController> navigation() {
        return platform::toolkit::Navigator::shared()->rootViewController();
    }
    static std::shared_ptr<platform::ui::ViewController> top() {
        return platform::toolkit::Navigator::shared()->topViewController();
    }
    static std::size_t stackSize() {
        auto nav = navigation();
        return nav ? nav->viewControllers().size() : 0;
    }
    // Pushes a screen that no route opens.
    template <typename T>
    std::shared_ptr<T> pushScreen() {
        auto screen = std::make_shared<T>();
        navigation()->pushViewControllerAnimated(screen, false);
        device->wait(0);
        return screen;
    }
    static std::shared_ptr<platform::ui::AlertPanel> alert() {
        return platform::ui::Application::shared().visibleAlert();
    }

    tests::TestEnvironment env{"vorl-app"};
    FakeGalleryServer server;
    std::unique_ptr<platform::host::Device> device;
};

}  // namespace tests
