// Playback on the real clock against a loopback server: how soon the first
// frame of a small WebM is there after start, the CPU that a second of
// playback costs at 1x and 2x, and the memory a playing video holds.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/media/Playback.h"
#include "platform/media/MediaTestSupport.h"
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

void drain() {
    while (media::Playback::livePipelines() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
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

}  // namespace
