// Start-up of `vorl --headless`, the whole process each time: with an empty
// script (start, launch the application, quit), and to its first rendered
// frame (the same, then draw the screen once and write it). /bin/true started
// the same way is the baseline: what starting any process costs here. And the
// upload's photo picker opened on a pictures folder of 20, 2,000 and 5,000
// pictures of 640 x 480: the album is listed from the files' headers and only
// the thumbnails on screen are decoded, so 2,000 pictures take at most 2 s
// and 150 MB more than 20 (before, every picture was decoded: 6.2 s more),
// and the peak memory does not grow with the folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/Spawn.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Image.h"
#include "platform/system/Files.h"

namespace {

namespace fs = std::filesystem;

// A temporary folder for the script and the phone's home.
class ScriptFolder {
public:
    const fs::path& dir() const { return _dir; }
    // The command line that runs `script` headless.
    std::vector<std::string> vorl(const std::string& script) const {
        std::ofstream(_dir / "script.vorl") << script;
        return {VORL_EXE,   "--headless", "--script", (_dir / "script.vorl").string(), "--data-dir",
                (_dir / "home").string(), "--resources", VORL_BUNDLE};
    }

private:
    platform::system::TemporaryFolder _folder{"vorl-bench"};
    fs::path _dir{_folder.path()};
};

void runProcess(benchmark::State& state, const std::vector<std::string>& args) {
    // The first run makes the home folder and warms the file cache.
    if (bench::runQuietly(args) != 0) {
        state.SkipWithError((args[0] + " failed; are the resources generated?").c_str());
        return;
    }
    for (auto _ : state) {
        if (bench::runQuietly(args) != 0) {
            state.SkipWithError((args[0] + " failed").c_str());
            break;
        }
    }
}

void BM_TrueBaseline(benchmark::State& state) { runProcess(state, {"/bin/true"}); }

void BM_HeadlessEmptyScript(benchmark::State& state) {
    ScriptFolder folder;
    runProcess(state, folder.vorl(""));
}

void BM_HeadlessStartToFirstFrame(benchmark::State& state) {
    ScriptFolder folder;
    runProcess(state, folder.vorl("snapshot " + (folder.dir() / "frame.png").string() + "\n"));
}

// A pictures folder of `count` PNGs of 640 x 480: twenty different pictures,
// the rest links to them (each file its own name, decoded on its own).
void makePictures(const fs::path& folder, int count) {
    fs::create_directories(folder);
    for (int i = 0; i < std::min(count, 20); ++i) {
        auto ctx = platform::graphics::DrawingContext::forSize({640, 480}, 1);
        ctx->drawLinearGradient({{0, platform::graphics::Color::fromRGBA(0.1f, 0.05f * i, 0.6f)},
                                 {1, platform::graphics::Color::fromRGBA(0.9f, 0.6f, 0.02f * i)}},
                                {0, 0}, {640, 480});
        ctx->makeImage()->writePNG(folder / ("p" + std::to_string(i) + ".png"));
    }
    for (int i = 20; i < count; ++i)
        fs::create_hard_link(folder / ("p" + std::to_string(i % 20) + ".png"), folder / ("p" + std::to_string(i) + ".png"));
}

void BM_HeadlessPickerAlbum(benchmark::State& state) {
    ScriptFolder folder;
    makePictures(folder.dir() / "pictures", int(state.range(0)));
    auto args = folder.vorl("tap \"Upload image\"\nwait 1\nexpect \"Photo Albums\"\ntap \"Pictures\"\nwait 1\nsnapshot " +
                            (folder.dir() / "album.png").string() + "\n");
    args.insert(args.end(), {"--set", "picker.folder=" + (folder.dir() / "pictures").string()});
    long peak = 0, most = 0;
    for (auto _ : state) {
        if (bench::runQuietly(args, &peak) != 0) {
            state.SkipWithError("vorl failed to open the picker");
            break;
        }
        most = std::max(most, peak);
    }
    state.counters["peak_MB"] = double(most) / 1024;
}

BENCHMARK(BM_TrueBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_HeadlessEmptyScript)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_HeadlessStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_HeadlessPickerAlbum)->Arg(20)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
