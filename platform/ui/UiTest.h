#pragma once
// The fixture of this layer's tests: a fresh process (virtual clock, empty
// application, a home folder of its own).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/system/TestEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui::testing {

class UiTest : public ::testing::Test {
protected:
    UiTest() { base::Log::setEcho(false); }

    // A key window filling the screen.
    std::shared_ptr<Window> showWindow() {
        auto w = std::make_shared<Window>();
        w->setBackgroundColor(Color::white());
        w->makeKeyAndVisible();
        return w;
    }

    void advance(double seconds) { base::RunLoop::main().advance(seconds); }
    void turn() { base::RunLoop::main().runOnce(); }

    system::TestEnvironment _env{"vorl-ui"};
    const std::filesystem::path _home{_env.home()};
};

}  // namespace platform::ui::testing
