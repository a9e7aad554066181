// Paging through the gallery's 210 generated photos in the scroller, and the
// image cache's decode and hit.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/system/Bundle.h"
#include "platform/system/Home.h"
#include "platform/toolkit/ImageCache.h"
#include "platform/toolkit/Photo.h"
#include "platform/toolkit/PhotoScrollView.h"
#include "platform/toolkit/PhotoView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

using namespace platform;
using namespace platform::toolkit;
namespace fs = std::filesystem;

// The peak is the high-water mark of the whole process since it started and never falls, so a
// benchmark's figure includes what the ones before it in the same run reached. For example 204800
// kilobytes come out as 200.
double peakResidentMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

// The setup runs in the initializer of a static, so it happens once however many benchmarks ask,
// and its answer is kept, a false one too. The clock, the home folder, the bundle path and the
// image folders are all set before the first true is returned, so a benchmark must call this
// before it touches the cache or a view.
bool bundleReady() {
    static bool ready = [] {
        fs::path dir = VORL_BUNDLE_DIR;
        // Only the first picture is looked for; a folder that holds it is taken as complete.
        if (!fs::exists(dir / "10001.jpg")) return false;
        base::Clock::useVirtual();
        system::Home::setRoot((fs::temp_directory_path() / "bench-toolkit-home").string());
        system::Bundle::setMainPath(dir.string());
        ImageCache::setBundleFolders({dir, dir / "Toolkit.bundle" / "images"});
        return true;
    }();
    return ready;
}

// A photo that makes its URLs from its number and keeps nothing but its index. The setters for
// caption, size and source do nothing, and each page is 320 by 480, the same size the viewer
// reports to the scroller.
struct BenchPhoto : Photo {
    int number;
    int _index;
    explicit BenchPhoto(int n, int i) : number(n), _index(i) {}
    std::optional<std::string> URLForVersion(int v) const override {
        if (v == PhotoVersionLarge || v == PhotoVersionMedium) return "bundle://" + std::to_string(number) + ".jpg";
        if (v == PhotoVersionSmall || v == PhotoVersionThumbnail)
            return "bundle://" + std::to_string(number) + ".small.jpg";
        return std::nullopt;
    }
    std::optional<std::string> caption() const override { return std::nullopt; }
    void setCaption(const std::optional<std::string>&) override {}
    int index() const override { return _index; }
    void setIndex(int i) override { _index = i; }
    graphics::Size size() const override { return {320, 480}; }
    void setSize(graphics::Size) override {}
    std::shared_ptr<PhotoSource> photoSource() const override { return nullptr; }
    void setPhotoSource(const std::shared_ptr<PhotoSource>&) override {}
};

// What the photo viewer does with the scroller: pages are photo views, the
// neighbours show previews, the centre its large picture.
struct Viewer : PhotoScrollViewDataSource, PhotoScrollViewDelegate {
    // A photo's position here is its page index, and the length is the page count.
    std::vector<std::shared_ptr<Photo>> photos;
    PhotoScrollView* scroller = nullptr;
    int numberOfPagesInScrollView(PhotoScrollView&) override { return static_cast<int>(photos.size()); }
    std::shared_ptr<ui::View> scrollViewPageAtIndex(PhotoScrollView& s, int index) override {
        // The cast gives null both when there is no page to reuse and when the page is of another
        // type; either way a new one is made.
        auto page = std::dynamic_pointer_cast<PhotoView>(s.dequeueReusablePage());
        if (!page) page = platform::ui::make<PhotoView>();
        // A reused page still has the photo of its earlier index, so the photo is set on both
        // paths.
        page->setPhoto(photos[index]);
        return page;
    }
    graphics::Size scrollViewSizeOfPageAtIndex(PhotoScrollView&, int) override { return {320, 480}; }
    // Goes by the scroller's own centre, not by the index passed in, and visits each visible page,
    // so a page that has just left the centre is handled as a neighbour again. The static cast
    // holds because scrollViewPageAtIndex hands out nothing but PhotoViews.
    void scrollViewDidMoveToPageAtIndex(PhotoScrollView& s, int) override {
        for (auto& [index, view] : s.visiblePages()) {
            auto page = std::static_pointer_cast<PhotoView>(view);
            if (index == s.centerPageIndex()) {
                page->loadPreview(false);
                page->loadImage();
            } else {
                page->loadPreview(true);
            }
        }
    }
};

void BM_PageThrough210Photos(benchmark::State& state) {
    if (!bundleReady()) {
        state.SkipWithError("generated resources missing (build the resources_bundle target)");
        return;
    }
    auto& app = ui::Application::shared();
    auto window = std::make_shared<ui::Window>(ui::Screen::bounds());
    window->makeKeyAndVisible();
    auto viewer = std::make_shared<Viewer>();
    // Photo numbers run from 10001 to 10210 for the indexes 0 to 209.
    for (int i = 0; i < 210; ++i) viewer->photos.push_back(std::make_shared<BenchPhoto>(10001 + i, i));
    auto scroller = std::make_shared<PhotoScrollView>(ui::Screen::bounds());
    scroller->setDataSource(std::shared_ptr<PhotoScrollViewDataSource>(viewer));
    scroller->setDelegate(std::shared_ptr<PhotoScrollViewDelegate>(viewer));
    window->addSubview(scroller);
    auto& loop = base::RunLoop::main();
    long moves = 0;
    for (auto _ : state) {
        // Emptied in each iteration, so every pass starts without the pictures the last one left
        // in the cache.
        ImageCache::shared().removeAll();
        scroller->setCenterPageIndex(0);
        // Called by hand so that the first page's loads are asked for whether or not setting the
        // centre reports a move.
        viewer->scrollViewDidMoveToPageAtIndex(*scroller, 0);
        for (int i = 1; i < 210; ++i) {
            // One drag to the next page, as a finger does it, then rest.
            app.sendTouch(ui::TouchPhase::Began, {300, 240});
            // The finger goes from x 300 to 100 in two steps of 0.1 s, 200 of the page's 320
            // points.
            loop.advance(0.1);
            app.sendTouch(ui::TouchPhase::Moved, {200, 240});
            loop.advance(0.1);
            app.sendTouch(ui::TouchPhase::Moved, {100, 240});
            app.sendTouch(ui::TouchPhase::Ended, {100, 240});
            // The rest lets the scroller come to a stop before the next touch begins.
            loop.advance(0.4);
            ++moves;
        }
        // The 209 drags start at page 0, so a drag that did not turn its page leaves the centre
        // short of 209.
        if (scroller->centerPageIndex() != 209) state.SkipWithError("the scroller did not reach the last page");
    }
    // Seconds of real time per page move (the benchmark's time / moves).
    state.counters["per_move"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_MB"] = peakResidentMB();
    state.SetItemsProcessed(moves);
    window->setHidden(true);
}
// The count is fixed at three passes, 627 page moves in all.
BENCHMARK(BM_PageThrough210Photos)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImageCacheDecodeJPEG(benchmark::State& state) {
    if (!bundleReady()) {
        state.SkipWithError("generated resources missing");
        return;
    }
    auto& cache = ImageCache::shared();
    const std::string url = "bundle://10001.jpg";
    for (auto _ : state) {
        // Without the removal every pass after the first would be a hit; its own cost is part of
        // the time.
        cache.removeURL(url);
        benchmark::DoNotOptimize(cache.imageForURL(url));
    }
    state.counters["peak_rss_MB"] = peakResidentMB();
}
BENCHMARK(BM_ImageCacheDecodeJPEG)->Unit(benchmark::kMicrosecond);

void BM_ImageCacheHit(benchmark::State& state) {
    if (!bundleReady()) {
        state.SkipWithError("generated resources missing");
        return;
    }
    auto& cache = ImageCache::shared();
    const std::string url = "bundle://10001.jpg";
    // Fills the cache before the timing starts, so the loop measures hits alone.
    cache.imageForURL(url);
    for (auto _ : state) benchmark::DoNotOptimize(cache.imageForURL(url));
}
BENCHMARK(BM_ImageCacheHit)->Unit(benchmark::kNanosecond);

}  // namespace
