#pragma once
// The fixture of this layer's tests: a virtual clock, an empty application,
// a fresh home folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/Text.h"
#include "platform/system/Home.h"
#include "platform/system/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui::testing {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::Log::setEcho(false);
        base::Clock::useVirtual();
        base::RunLoop::main().bindToCurrentThread();
        base::RunLoop::main().reset();
        system::Settings::resetToDefaults();
        _home = std::filesystem::temp_directory_path() /
                ("vorl-ui-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(_home);
        std::filesystem::create_directories(_home);
        system::Home::setRoot(_home.string());
        Application::shared().reset();
    }
    void TearDown() override {
        View::finishAllAnimations();
        Application::shared().reset();
        base::RunLoop::main().reset();
        graphics::TextMetrics::setCurrent(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(_home, ec);
    }

    // A key window filling the screen.
    std::shared_ptr<Window> showWindow() {
        auto w = std::make_shared<Window>();
        w->setBackgroundColor(Color::white());
        w->makeKeyAndVisible();
        return w;
    }

    void advance(double seconds) { base::RunLoop::main().advance(seconds); }
    void turn() { base::RunLoop::main().runOnce(); }

    std::filesystem::path _home;
};

}  // namespace platform::ui::testing
