// Launch of the gallery to the home menu's first frame, the whole process:
// start vorl headless, launch, ask a loopback gallery server for the news,
// show the menu with the news alert over it, draw the screen once, exit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/Spawn.h"
#include "platform/system/Files.h"

#include "tests/support/FakeGalleryServer.h"

namespace {

namespace fs = std::filesystem;

void BM_LaunchToHomeMenuWithNews(benchmark::State& state) {
    tests::FakeGalleryServer server;
    server.answer(tests::FakeGalleryServer::kNews, "Welcome back, fans! New pictures are in._____tt://photoTest1");
    platform::system::TemporaryFolder folder("vorl-app-bench");
    fs::path dir = folder.path();
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before vorl is started.
    std::ofstream(dir / "launch.vorl") << "expect \"Upload image\"\n"
                                          "snapshot "
                                       << (dir / "frame.png").string() << "\n";
    std::vector<std::string> args = {VORL_EXE,     "--headless",  "--script",
                                     (dir / "launch.vorl").string(), "--data-dir", (dir / "home").string(),
                                     "--resources", VORL_BUNDLE,   "--set",
                                     "gallery.base=" + server.baseUrl()};
    // One untimed run first: it stops early if vorl cannot run, and the timed runs then reuse its
    // data folder.
    if (bench::runQuietly(args) != 0) {
        state.SkipWithError("vorl --headless failed; are the resources generated?");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (bench::runQuietly(args) != 0) {
            state.SkipWithError("vorl --headless failed");
            // SkipWithError does not leave a range-for loop by itself.
            break;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // Without a finished run there is no element to index.
    if (!ms.empty()) {
        std::sort(ms.begin(), ms.end());
        // With an even count this is the upper of the two middle values: of 4 runs, the third.
        state.counters["median_ms"] = ms[ms.size() / 2];
        // Up to 100 runs this is the slowest one; of 200 it is index 198, the second slowest.
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    }
    // Counts the requests of the untimed run too.
    state.counters["news_requests"] = static_cast<double>(server.count(tests::FakeGalleryServer::kNews));
}
// Real time, because the work is done in a child process whose processor time is not this one's.
BENCHMARK(BM_LaunchToHomeMenuWithNews)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
