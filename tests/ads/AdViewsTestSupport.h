#pragma once
// The fixture of the banner tests: a device on the virtual clock showing a
// test screen of its own, a fake ad and icon server, a fake web server for
// the browser's pages and a banner delegate that records what it hears.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/serving/ZT_ColorManager.h"
#include "ads/serving/ZT_Window.h"
#include "ads/serving/ZT_ZentrelViewPropertiesHolder.h"
#include "ads/serving/ZentrelView.h"
#include "platform/base/Format.h"
#include "platform/host/Device.h"
#include "platform/system/Settings.h"
#include "tests/ads/AdsTestSupport.h"
#include "tests/support/OneScreenApp.h"
#include "tests/support/Snapshots.h"

namespace tests {

// A banner's delegate that answers the two required getters (and the close
// button, when told) and records every notice, in order, as a word.
struct RecordingBannerDelegate : ZentrelDelegate {
    std::optional<bool> closeButton;
    std::optional<std::string> targeting;
    std::vector<std::string> notices;  // main thread only

    std::optional<std::string> getZone() override { return "zone-7"; }
    std::optional<std::string> publisherId() override { return "pub-7"; }
    std::optional<bool> isCloseButtonVisible() override { return closeButton; }
    std::optional<std::string> pubTargeting() override { return targeting; }

    void requestWasThrottled() override { notices.push_back("throttled"); }
    void showCustomAd(const std::optional<std::string>& i) override { notices.push_back("custom " + i.value_or("")); }
    void adSizeChanged(platform::graphics::Size s) override {
        notices.push_back(platform::base::format("size %gx%g", s.width, s.height));
    }
    void didDismissFullScreenView() override { notices.push_back("dismissed"); }
    void willDisplayFullScreenView() override { notices.push_back("will display"); }
    void didFailToReceiveAd(const std::shared_ptr<ZentrelView>&) override { notices.push_back("failed"); }
    void didReceiveAd(const std::shared_ptr<ZentrelView>&) override { notices.push_back("received"); }

    // How often a word was heard.
    std::size_t count(const std::string& notice) const {
        return static_cast<std::size_t>(std::count(notices.begin(), notices.end(), notice));
    }
};

struct AdViewsTest : AdServerTest {
    // In the test screen's view, which starts below the status bar: the
    // banner lies at the foot of the screen.
    inline static const platform::graphics::Rect kSlot{0, 410, 320, 50};

    FakeServer web;
    std::unique_ptr<platform::host::Device> device;
    std::shared_ptr<OneScreenApp> app;
    std::shared_ptr<RecordingBannerDelegate> delegate = std::make_shared<RecordingBannerDelegate>();

    // The device starts from a fresh process (every registered reset), then
    // the client is pointed at this test's servers.
    void SetUp() override {
        platform::host::DeviceOptions options;
        options.settings = extraSettings();
        options.scale = snapshotScale();
        options.delegate = [this] {
            app = std::make_shared<OneScreenApp>("Banner test screen");
            return app;
        };
        device = std::make_unique<platform::host::Device>(options);
        AdServerTest::SetUp();
        // Made now, so that it hears the application's activity from the start.
        ZT_ZentrelManager::current()->handleApplicationDidBecomeActive();
        device->launch();
        server.serveStandardIcons();
    }
    void TearDown() override {
        device->wait(0);
        app.reset();
        device.reset();
    }
    virtual std::vector<std::string> extraSettings() const { return {}; }
    virtual float snapshotScale() const { return 1; }

    // A banner asking for its first ad, in the slot of the test screen.
    std::shared_ptr<ZentrelView> showBanner(std::shared_ptr<ZentrelDelegate> d = nullptr) {
        auto banner = ZentrelView::requestAdWithDelegate(d ? d : delegate);
        banner->setFrame(kSlot);
        app->screen->view()->addSubview(banner);
        return banner;
    }

    void wait(double seconds = 0) { device->wait(seconds); }
    // A real tap on the view: its centre, or the point of it given.
    void tap(const std::shared_ptr<platform::ui::View>& view, std::optional<platform::graphics::Point> at = {}) {
        auto f = view->screenFrame();
        auto p = at.value_or(platform::graphics::Point{f.width() / 2, f.height() / 2});
        device->tap(f.x() + p.x, f.y() + p.y);
    }

    std::vector<FakeAdServer::Received> adRequests() const { return server.received(FakeAdServer::kAdRequest); }
    std::vector<FakeAdServer::Received> shows() const { return server.received(FakeAdServer::kTrack); }
    std::vector<FakeAdServer::Received> clicks() const { return server.received(FakeAdServer::kClick); }
    static std::string member(const FakeAdServer::Received& r, const std::string& key) {
        const auto* v = r.member(key);
        return v && v->string() ? *v->string() : std::string("(absent)");
    }

    std::filesystem::path snapshotPath(const std::string& name) const {
        return tests::snapshotPath(device->dataDir(), name);
    }
};

}  // namespace tests
