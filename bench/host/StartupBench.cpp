// Start-up of `vorl --headless` to its first rendered frame, the whole
// process: start, launch the application, draw the screen once, write it, exit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

int runVorl(const std::vector<std::string>& args) {
    std::vector<std::string> store = args;
    std::vector<char*> argv;
    for (auto& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_HeadlessStartToFirstFrame(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "vorl-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    fs::path dir = pattern;
    {
        std::ofstream(dir / "first-frame.vorl") << "snapshot " << (dir / "frame.png").string() << "\n";
    }
    std::vector<std::string> args = {VORL_EXE, "--headless", "--script", (dir / "first-frame.vorl").string(),
                                     "--data-dir", (dir / "home").string(), "--resources", VORL_BUNDLE};
    if (runVorl(args) != 0) {
        state.SkipWithError("vorl --headless failed; are the resources generated?");
        fs::remove_all(dir);
        return;
    }
    for (auto _ : state) {
        if (runVorl(args) != 0) {
            state.SkipWithError("vorl --headless failed");
            break;
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_HeadlessStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
