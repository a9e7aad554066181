// Playback on the real clock against a loopback server: how soon the first
// frame of a small WebM is there after start, the CPU that a second of
// playback costs at 1x and 2x, the memory a playing video holds, and what
// 200 previews and 200 plays of the demo's first video leave open.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/media/Playback.h"
#include "platform/media/test/MediaTestSupport.h"
#include "platform/toolkit/EmbeddedVideoView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/MoviePlayerController.h"
#include "platform/ui/Window.h"
#include "tests/support/FakeServer.h"

using namespace platform;
using Steady = std::chrono::steady_clock;

namespace {

struct Served {
    tests::FakeServer server;
    std::string url;
    Served() {
        base::Clock::useReal();
        base::RunLoop::main().bindToCurrentThread();
        tests::Clip small;  // 2 s at 320 x 240, 30 frames a second, with sound
        small.width = 320, small.height = 240, small.fps = 30, small.sound = true;
        server.on("GET", "/small.webm", tests::Answer::text(tests::makeWebm(small)));
        tests::Clip longer = small;  // moving bars, as costly to decode as a real picture
        longer.seconds = 12;
        longer.pattern = "smpte";
        server.on("GET", "/long.webm", tests::Answer::text(tests::makeWebm(longer)));
        std::ifstream demo(VORL_DEMO_VIDEO, std::ios::binary);
        server.on("GET", "/demo.webm", tests::Answer::text(std::string(std::istreambuf_iterator<char>(demo), {})));
        url = server.url("/");
    }
};
Served& served() {
    static Served s;
    return s;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double residentMB() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Waits (for at most five seconds, so that a leak shows in the counters
// rather than as a hang) until no pipeline is left.
void drain() {
    auto until = Steady::now() + std::chrono::seconds(5);
    while (media::Playback::livePipelines() > 0 && Steady::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

int openFiles() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// Turns the loop until `done`, for at most ten seconds.
template <typename Done>
bool turnUntil(Done done) {
    auto until = Steady::now() + std::chrono::seconds(10);
    while (!done()) {
        if (Steady::now() > until) return false;
        base::RunLoop::main().advance(0.001);
    }
    return true;
}

void FirstFrameAfterStart(benchmark::State& state) {
    auto& s = served();
    for (auto _ : state) {
        bool ready = false;
        media::Playback::Listener listener;
        listener.ready = [&] { ready = true; };
        listener.failed = [&](const media::MediaError&) { ready = true; };
        auto start = Steady::now();
        auto p = media::Playback::start(s.url + "small.webm", 0, listener);
        while (!ready) base::RunLoop::main().advance(0.001);
        state.SetIterationTime(std::chrono::duration<double>(Steady::now() - start).count());
        if (!p->frame()) state.SkipWithError("no first frame");
        p->stop();
        state.PauseTiming();
        drain();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstFrameAfterStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Arg: the rate in tenths. Counters: CPU seconds per second of the clock and
// the resident memory while the video plays.
void PlaybackCost(benchmark::State& state) {
    auto& s = served();
    double rate = double(state.range(0)) / 10;
    for (auto _ : state) {
        int frames = 0;
        double before = residentMB();
        media::Playback::Listener listener;
        listener.frameChanged = [&] { ++frames; };
        auto p = media::Playback::start(s.url + "long.webm", 0, listener);
        p->setRate(rate);
        base::RunLoop::main().advance(0.5);  // past the start
        double cpu = cpuSeconds();
        auto from = Steady::now();
        int framesBefore = frames;
        base::RunLoop::main().advance(4);
        double wall = std::chrono::duration<double>(Steady::now() - from).count();
        state.counters["cpu_per_s"] = (cpuSeconds() - cpu) / wall;
        state.counters["frames_per_s"] = double(frames - framesBefore) / wall;
        state.counters["rss_MB"] = residentMB();
        state.counters["rss_growth_MB"] = residentMB() - before;
        p->stop();
        drain();
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_rss_MB"] = double(u.ru_maxrss) / 1024.0;
}
BENCHMARK(PlaybackCost)->Arg(10)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond);

// kB of a field of /proc/self/status ("VmHWM", "VmRSS").
double statusMB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return 0;
}

// A WebM of two 64 x 48 frames whose VP8 key frame claims 16383 x 16383.
// Counters: the process's peak resident memory while it is refused (the peak
// is reset first), against the memory resident before.
void HostileFrameSize(benchmark::State& state) {
    tests::Clip two;
    two.seconds = 0.2;
    auto& s = served();
    std::string hostile = tests::withKeyframeSize(tests::makeWebm(two), 16383, 16383);
    s.server.on("GET", "/hostile.webm", tests::Answer::text(hostile));
    for (auto _ : state) {
        drain();
        double before = statusMB("VmRSS");
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        std::string reason;
        media::Playback::Listener listener;
        listener.failed = [&](const media::MediaError& e) { reason = e.message; };
        listener.ready = [&] { reason = "played"; };
        auto p = media::Playback::start(s.url + "hostile.webm", 0, listener);
        turnUntil([&] { return !reason.empty(); });
        drain();
        state.counters["file_bytes"] = double(hostile.size());
        state.counters["rss_before_MB"] = before;
        state.counters["peak_MB"] = statusMB("VmHWM");
        if (reason.find("larger than the picture limit") == std::string::npos) state.SkipWithError(reason.c_str());
    }
}
BENCHMARK(HostileFrameSize)->Iterations(1)->Unit(benchmark::kMillisecond);

// The demo's first video as the video list uses it: Arg 0 previews it in a
// row that then scrolls away, Arg 1 also plays it full screen and taps Done. Counters: open files and resident memory after the first round and
// after the 200th, and the growth between them (the aim is none).
void RoundsOfTheDemoVideo(benchmark::State& state) {
    auto& s = served();
    bool plays = state.range(0) == 1;
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    for (auto _ : state) {
        int firstFiles = 0;
        double firstResident = 0, hundredthResident = 0;
        for (int round = 0; round < 200; ++round) {
            auto row = std::make_shared<toolkit::EmbeddedVideoView>(s.url + "demo.webm");
            window->addSubview(row);
            if (!turnUntil([&] { return row->firstFrame() || row->isUnavailable(); }) || !row->firstFrame())
                return state.SkipWithError("no first frame");
            row->removeFromSuperview();
            if (plays) {
                row->play();
                auto player = row->player();
                if (!player || !turnUntil([&] { return player->currentFrame() != nullptr; }))
                    return state.SkipWithError("the player shows nothing");
                if (!ui::Inspector::tapText("Done")) return state.SkipWithError("no Done");
            }
            if (round == 0 || round == 99 || round == 199) drain();
            if (round == 0) firstFiles = openFiles(), firstResident = residentMB();
            if (round == 99) hundredthResident = residentMB();
        }
        base::RunLoop::main().advance(0.05);
        state.counters["files_first"] = firstFiles;
        state.counters["files_200"] = openFiles();
        state.counters["files_growth"] = openFiles() - firstFiles;
        state.counters["rss_MB_first"] = firstResident;
        state.counters["rss_MB_200"] = residentMB();
        state.counters["rss_growth_MB"] = residentMB() - firstResident;
        state.counters["rss_growth_last100_MB"] = residentMB() - hundredthResident;
    }
    window->setHidden(true);
}
BENCHMARK(RoundsOfTheDemoVideo)->ArgName("plays")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
