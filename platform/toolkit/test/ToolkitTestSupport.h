#pragma once
// Shared set-up of the toolkit's tests: a fresh process (virtual clock, clean
// navigator and caches, a home folder of its own) with a resources folder of
// real pictures in the home folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/system/Bundle.h"
#include "platform/system/test/TestEnvironment.h"
#include "platform/toolkit/ImageCache.h"
#include "platform/toolkit/Navigator.h"
#include "platform/toolkit/RequestQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/View.h"
#include "tests/support/FakeServer.h"

namespace tests {

namespace fs = std::filesystem;

// A picture of the given size filled with one grey level, so that tests can
// tell pictures apart by a pixel.
inline std::shared_ptr<platform::graphics::Image> solidImage(int w, int h, uint8_t level) {
    auto image = std::make_shared<platform::graphics::Image>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->setPixel(x, y, {level, level, level, 255});
    return image;
}

inline Answer answer(int status, std::string body, std::string contentType) {
    Answer a;
    a.status = status;
    a.body = std::move(body);
    a.contentType = std::move(contentType);
    return a;
}

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        using platform::toolkit::ImageCache;
        using platform::toolkit::kToolkitBundleName;
        fs::create_directories(root / "resources" / kToolkitBundleName / "images");
        platform::system::Bundle::setMainPath((root / "resources").string());
        // Layout after every turn, as in the running application.
        platform::base::RunLoop::main().setTurnHook(&platform::ui::Application::turnHook);
        ImageCache::shared().setDiskCachePath(root / "cache");
        ImageCache::setBundleFolders({root / "resources", root / "resources" / kToolkitBundleName / "images"});
        ImageCache::setDocumentsFolder(root / "Documents");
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

    // As UiTest's: moves the virtual clock and runs what falls due on the way;
    // laying out is layOut's.
    void advance(double seconds) { platform::base::RunLoop::main().advance(seconds); }
    void layOut() { platform::ui::Application::shared().layoutIfNeeded(); }

    tests::TestEnvironment env{"toolkit"};
    const fs::path root{env.home()};
};

}  // namespace tests
