// The photo viewer's banner in the running application, on loopback: the
// real time from the viewer's first frame (drawn before any answer is in) to
// its banner drawn with the firm's own ad (0) or with an outside network's
// ad that the ad server's custom candidate brought in (1), the cross-fade's
// virtual 0.35 s included; each time with a manager made afresh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ads/mediation/Controllers/TXAAdManager.h"
#include "app/AppDelegate.h"
#include "app/PhotoViewController.h"
#include "platform/base/Log.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/host/Device.h"
#include "platform/toolkit/Navigator.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "tests/ads/FakeAdServer.h"
#include "tests/support/FakeGalleryServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// The view the banner shows on top, once its fade is over.
std::shared_ptr<platform::ui::View> shownAd() {
    auto am = PhotoViewController::adManager();
    if (!am || am->view()->subviews().empty()) return nullptr;
    auto top = am->view()->subviews().back();
    return top->presentationAlpha() == 1.0f && am->view()->frame().width() > 0 ? top : nullptr;
}

void BM_ViewerFirstFrameToBannerDrawn(benchmark::State& state) {
    const bool outside = state.range(0) == 1;
    tests::FakeGalleryServer gallery;
    gallery.answer(tests::FakeGalleryServer::kNews, "");
    tests::FakeAdServer ads;
    ads.serveStandardIcons();
    tests::FakeServer network;
    network.on("GET", "/ad", tests::Answer::json(R"({"text":"Vorl figures, hand painted","link":"http://x.invalid/"})"));
    ads.answer(tests::FakeAdServer::kAdRequest,
               outside ? tests::FakeAdServer::adAnswer({tests::FakeAd::custom("admob?{\"pubID\":\"a14\"}", 10)})
                       : tests::FakeAdServer::adAnswer({tests::FakeAd::text("Vorl trading cards: the new season", 5)}));
    platform::base::Log::setEcho(false);
    platform::host::DeviceOptions options;
    options.resources = VORL_BUNDLE;
    options.settings = {"gallery.base=" + gallery.baseUrl(), "ads.server=" + ads.base(), "ads.icons=" + ads.iconsBase(),
                        "adnetworks.admob.server=" + network.url("/ad")};
    options.delegate = [] { return std::make_shared<AppDelegate>(); };
    platform::host::Device device(options);
    device.launch();
    device.wait(1);
    auto navigation = platform::toolkit::Navigator::shared();

    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        navigation->rootViewController()->popToRootViewControllerAnimated(false);
        device.wait(1);
        // Every round starts without an ad manager or banner, as at the first viewer.
        platform::base::ResetRegistry::resetLayer(platform::base::ResetLayer::Subsystem);
        state.ResumeTiming();

        // The viewer is built and drawn before anything has come back.
        auto& app = platform::ui::Application::shared();
        app.handOpenURL("tt://photoTest1");
        app.layoutIfNeeded();
        benchmark::DoNotOptimize(platform::ui::Renderer::renderScreen());
        auto t0 = Clock::now();
        std::shared_ptr<platform::ui::View> ad;
        for (int step = 0; step < 100 && !ad; ++step) {
            platform::base::RunLoop::main().advance(0.05);
            app.layoutIfNeeded();
            ad = shownAd();
            if (ad && outside && ad->className() == "ZentrelView") ad.reset();
        }
        benchmark::DoNotOptimize(platform::ui::Renderer::renderScreen());
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!ad) {
            state.SkipWithError("the banner did not show its ad");
            break;
        }
    }
    if (!ms.empty()) {
        std::sort(ms.begin(), ms.end());
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["max_ms"] = ms.back();
    }
}
BENCHMARK(BM_ViewerFirstFrameToBannerDrawn)->Arg(0)->Arg(1)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
