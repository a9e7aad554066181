#pragma once
// The fixture of the UI layer's tests: a fresh process (virtual clock, empty
// application, a home folder of its own).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/system/test/TestEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace tests {

class UiTest : public ::testing::Test {
protected:
    UiTest() { platform::base::Log::setEcho(false); }

    // A key window filling the screen.
    std::shared_ptr<platform::ui::Window> showWindow() {
        auto w = std::make_shared<platform::ui::Window>();
        w->setBackgroundColor(platform::ui::Color::white());
        w->makeKeyAndVisible();
        return w;
    }

    // Moves the virtual clock and runs what falls due on the way; laying out
    // is layOut's (every fixture's advance means this).
    void advance(double seconds) { platform::base::RunLoop::main().advance(seconds); }
    void layOut() { platform::ui::Application::shared().layoutIfNeeded(); }
    void turn() { platform::base::RunLoop::main().runOnce(); }

    tests::TestEnvironment _env{"vorl-ui"};
    const std::filesystem::path _home{_env.home()};
};

}  // namespace tests
