// Start-up of `vorl --headless` to its first rendered frame, the whole
// process: start, launch the application, draw the screen once, write it, exit.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/Spawn.h"

namespace {

namespace fs = std::filesystem;

void BM_HeadlessStartToFirstFrame(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "vorl-bench-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's in the string itself, so the path may be
    // taken from it only afterwards.
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    fs::path dir = pattern;
    {
        // The unnamed stream closes at the end of the statement, so the script is completely
        // written before a process reads it.
        std::ofstream(dir / "first-frame.vorl") << "snapshot " << (dir / "frame.png").string() << "\n";
    }
    std::vector<std::string> args = {VORL_EXE, "--headless", "--script", (dir / "first-frame.vorl").string(),
                                     "--data-dir", (dir / "home").string(), "--resources", VORL_BUNDLE};
    // An untimed run comes first: it reports a broken set-up before measuring starts and leaves
    // the first-run work out of the times.
    if (bench::runQuietly(args) != 0) {
        state.SkipWithError("vorl --headless failed; are the resources generated?");
        fs::remove_all(dir);
        return;
    }
    for (auto _ : state) {
        if (bench::runQuietly(args) != 0) {
            state.SkipWithError("vorl --headless failed");
            break;
        }
    }
    // A failed run leaves the loop with break, so the folder is removed then too.
    fs::remove_all(dir);
}
BENCHMARK(BM_HeadlessStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
