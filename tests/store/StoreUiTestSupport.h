#pragma once
// The fixture of the store's views and screens: a device on the virtual
// clock showing a host screen of its own, the store's entry installed as the
// `vorl` host installs it, and a fake store server.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Image.h"
#include "platform/host/Device.h"
#include "platform/host/StoreEntry.h"
#include "programs/vorl/StoreAdapter.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/OneScreenApp.h"
#include "tests/support/Snapshots.h"

namespace tests {

struct StoreUiTest : StoreTest {
    std::unique_ptr<platform::host::Device> device;
    std::shared_ptr<OneScreenApp> app;

    // The device starts from a fresh process; then the store is pointed at
    // this test's server.
    void SetUp() override {
        platform::host::DeviceOptions options;
        options.scale = snapshotScale();
        options.delegate = [this] {
            app = std::make_shared<OneScreenApp>("The host's own screen");
            return app;
        };
        device = std::make_unique<platform::host::Device>(options);
        StoreTest::SetUp();
        platform::host::setStoreEntry(vorl::storeEntry());
        device->launch();
    }
    void TearDown() override {
        device->wait(0);
        platform::host::setStoreEntry({});
        app.reset();
        device.reset();
    }
    virtual float snapshotScale() const { return 1; }

    void wait(double seconds = 0) { device->wait(seconds); }
    static double now() { return platform::base::Clock::monotonicSeconds(); }
    // A real tap at the centre of the view.
    void tap(const platform::ui::View& view) {
        auto f = view.screenFrame();
        device->tap(f.midX(), f.midY());
    }

    std::filesystem::path snapshotPath(const std::string& name) const {
        return tests::snapshotPath(device->dataDir(), name);
    }
    std::shared_ptr<platform::graphics::Image> shot(const std::string& name) {
        EXPECT_TRUE(device->snapshot(snapshotPath(name)));
        return device->screenshot();
    }
};

// A picture of one colour with a lighter square in its middle, as PNG bytes.
inline std::string pngOf(int width, int height, platform::graphics::Color color) {
    auto ctx = platform::graphics::DrawingContext::forSize({float(width), float(height)});
    ctx->setFillColor(color);
    ctx->fillRect({0, 0, float(width), float(height)});
    ctx->setFillColor(platform::graphics::Color::fromWhite(1, 0.5f));
    ctx->fillRect({width / 4.0f, height / 4.0f, width / 2.0f, height / 2.0f});
    auto bytes = ctx->makeImage()->encodePNG();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace tests
