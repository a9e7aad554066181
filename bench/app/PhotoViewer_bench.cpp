// Flicking through the 210 photos of the first collection in the viewer of
// the running application: the real time from the flick to its drawn frame,
// and the process's peak resident memory afterwards; with no ad server to
// reach (0), and with the banner live (1): a loopback ad server whose answers
// alternate between the firm's text ad and an outside network's ad.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/PhotoViewController.h"
#include "bench/app/GalleryInViewer.h"
#include "platform/toolkit/Navigator.h"
#include "platform/ui/Renderer.h"
#include "tests/ads/FakeAdServer.h"

namespace {

double peakResidentMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

void BM_FlickThroughTheFirstCollection(benchmark::State& state) {
    const bool live = state.range(0) == 1;
    tests::FakeAdServer ads;
    tests::FakeServer network;
    network.on("GET", "/ad", tests::Answer::json(R"({"text":"Vorl figures, hand painted","link":"http://x.invalid/"})"));
    for (int i = 0; i < 64; ++i)
        ads.enqueue(tests::FakeAdServer::kAdRequest,
                    i % 2 ? tests::FakeAdServer::adAnswer({tests::FakeAd::custom("admob?{}", 10 + i)})
                          : tests::FakeAdServer::adAnswer({tests::FakeAd::text("Vorl trading cards", 10 + i)}));
    std::vector<std::string> settings;
    if (live) settings = {"ads.server=" + ads.base(), "adnetworks.admob.server=" + network.url("/ad")};
    // Both variants run in one process: each device starts without a viewer or a banner.
    bench::GalleryInViewer gallery(settings);
    auto& device = gallery.device();
    auto viewer =
        std::dynamic_pointer_cast<PhotoViewController>(platform::toolkit::Navigator::shared()->topViewController());
    if (!viewer || !viewer->photoSource() || viewer->photoSource()->numberOfPhotos() != 210) {
        state.SkipWithError("the first collection did not open; are the resources generated?");
        return;
    }

    std::vector<double> ms;
    for (auto _ : state) {
        if (viewer->centerPhotoIndex() == 209) {
            state.PauseTiming();
            viewer->scrollView()->setCenterPageIndex(0);
            device.wait(1);
            state.ResumeTiming();
        }
        auto t0 = std::chrono::steady_clock::now();
        device.flick(260, 240, 60, 240);
        auto frame = platform::ui::Renderer::renderScreen();
        benchmark::DoNotOptimize(frame);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        // Let the page settle and its large picture arrive, as a person would.
        state.PauseTiming();
        device.wait(1);
        state.ResumeTiming();
    }
    if (viewer->centerPhotoIndex() < 1) state.SkipWithError("the flicks did not turn the pages");
    if (!ms.empty()) {
        std::sort(ms.begin(), ms.end());
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        state.counters["max_ms"] = ms.back();
    }
    state.counters["peak_rss_mb"] = peakResidentMB();
    if (live) state.counters["ad_requests"] = static_cast<double>(ads.count(tests::FakeAdServer::kAdRequest));
}
// One pass through the collection, then a second one from photo 1.
BENCHMARK(BM_FlickThroughTheFirstCollection)->Arg(0)->Arg(1)->Iterations(2 * 209)->Unit(benchmark::kMillisecond);

}  // namespace
