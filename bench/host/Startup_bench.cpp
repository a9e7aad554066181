// Start-up of `vorl --headless`, the whole process each time: with an empty
// script (start, launch the application, quit), and to its first rendered
// frame (the same, then draw the screen once and write it). /bin/true started
// the same way is the baseline: what starting any process costs here.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/Spawn.h"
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

BENCHMARK(BM_TrueBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_HeadlessEmptyScript)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_HeadlessStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
