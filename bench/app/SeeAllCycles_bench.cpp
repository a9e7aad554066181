// Going from the photo viewer to all its pictures as thumbnails and back, as
// a person would, 2,000 times in one run of the application: See All, a
// thumbnail (another one each time), a tap that hides the bars and one that
// brings them back. The resident memory and the real time a cycle takes after
// 100 cycles and after 2,000 stay flat when nothing is kept of what is gone.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "bench/app/GalleryInViewer.h"
#include "platform/ui/Renderer.h"

namespace {

double residentMB() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// What the program's allocations hold now: unlike the resident size, not
// blurred by memory the allocator keeps after it was freed.
double heapInUseMB() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

void BM_ViewerSeeAllAndBack(benchmark::State& state) {
    bench::GalleryInViewer gallery;
    auto& device = gallery.device();
    if (!device.isShowing("See All")) {
        state.SkipWithError("the photo viewer did not open; are the resources generated?");
        return;
    }
    // Each step is waited for and its screen drawn, as it would be seen.
    auto step = [&](auto action) {
        action();
        device.wait(1);
        benchmark::DoNotOptimize(platform::ui::Renderer::renderScreen());
    };
    constexpr int kFirst = 100, kLast = 2000;
    for (auto _ : state) {
        double msFirst = 0, msLast = 0, rssFirst = 0, heapFirst = 0;
        for (int cycle = 1; cycle <= kLast; ++cycle) {
            auto t0 = std::chrono::steady_clock::now();
            step([&] { device.tap("See All"); });
            bool thumbnails = device.isShowing("Vorl Pictures");
            // The first four rows of thumbnails, 79 points apart.
            int k = cycle % 16;
            step([&] { device.tap(41.0f + 79 * (k % 4), 105.0f + 79 * (k / 4)); });
            step([&] { device.tap(160, 240); });
            step([&] { device.tap(160, 240); });
            if (!thumbnails || !device.isShowing("See All")) {
                state.SkipWithError("a cycle did not reach its screens");
                return;
            }
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (cycle <= kFirst) msFirst += ms;
            if (cycle > kLast - kFirst) msLast += ms;
            if (cycle == kFirst) rssFirst = residentMB(), heapFirst = heapInUseMB();
        }
        state.counters["rss_mb_at_100"] = rssFirst;
        state.counters["rss_mb_at_2000"] = residentMB();
        state.counters["heap_mb_at_100"] = heapFirst;
        state.counters["heap_mb_at_2000"] = heapInUseMB();
        state.counters["ms_per_cycle_1_to_100"] = msFirst / kFirst;
        state.counters["ms_per_cycle_1901_to_2000"] = msLast / kFirst;
    }
}
BENCHMARK(BM_ViewerSeeAllAndBack)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
