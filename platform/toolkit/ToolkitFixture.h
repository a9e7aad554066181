#pragma once
// Shared set-up of the toolkit's tests: a virtual clock, a fresh data folder
// and a resources folder with real pictures, and a clean navigator.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/system/Bundle.h"
#include "platform/system/Home.h"
#include "platform/system/SystemUrls.h"
#include "platform/system/UserDefaults.h"
#include "platform/toolkit/ImageCache.h"
#include "platform/toolkit/Navigator.h"
#include "platform/toolkit/RequestQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/View.h"
#include "tests/support/FakeServer.h"

namespace platform::toolkit::testing {

namespace fs = std::filesystem;

// A picture of the given size filled with one grey level, so that tests can
// tell pictures apart by a pixel.
inline std::shared_ptr<graphics::Image> solidImage(int w, int h, uint8_t level) {
    auto image = std::make_shared<graphics::Image>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->setPixel(x, y, {level, level, level, 255});
    return image;
}

inline tests::Answer answer(int status, std::string body, std::string contentType) {
    tests::Answer a;
    a.status = status;
    a.body = std::move(body);
    a.contentType = std::move(contentType);
    return a;
}

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::Clock::useVirtual();
        base::RunLoop::main().reset();
        root = fs::temp_directory_path() /
               ("toolkit-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "resources" / kToolkitBundleName / "images");
        system::Home::setRoot((root / "home").string());
        system::UserDefaults::resetStandard();
        system::Bundle::setMainPath((root / "resources").string());
        system::SystemUrls::clear();
        ui::Application::shared().reset();
        // Layout after every turn, as in the running application.
        base::RunLoop::main().setTurnHook(&ui::Application::turnHook);
        Navigator::shared()->reset();
        ImageCache::shared().removeAll(false);
        ImageCache::shared().setMaxBytes(24u << 20);
        ImageCache::shared().setDiskCachePath(root / "home" / "cache");
        ImageCache::setBundleFolders({root / "resources", root / "resources" / kToolkitBundleName / "images"});
        ImageCache::setDocumentsFolder(root / "home" / "Documents");
        RequestQueue::main().reset();
        ui::View::setAnimationsEnabled(true);
    }

    void TearDown() override {
        ui::View::finishAllAnimations();
        Navigator::shared()->reset();
        ui::Application::shared().reset();
        RequestQueue::main().reset();
        ImageCache::shared().removeAll(false);
        base::RunLoop::main().reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // A resource picture "NAME" of the application (JPEG or PNG by extension).
    void writeResource(const std::string& name, int w, int h, uint8_t level) {
        auto image = solidImage(w, h, level);
        auto path = root / "resources" / name;
        fs::create_directories(path.parent_path());
        if (path.extension() == ".png")
            ASSERT_TRUE(image->writePNG(path));
        else
            ASSERT_TRUE(image->writeJPEG(path));
    }

    void advance(double seconds) {
        base::RunLoop::main().advance(seconds);
        ui::Application::shared().layoutIfNeeded();
    }

    fs::path root;
};

}  // namespace platform::toolkit::testing
