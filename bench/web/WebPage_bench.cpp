// The first page a new web view shows, from loadURL to its first frame, with
// the engine cold (started by the load) and warm (already running, with the
// window it keeps ready once a page is shown), for a small page on loopback;
// and the memory of the engine's processes (PSS, summed from
// /proc/PID/smaps_rollup) with one page shown.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/WebView.h"
#include "platform/web/Engine.h"
#include "tests/support/FakeServer.h"

namespace {

using platform::ui::WebView;

const char* const kPage =
    "<title>Small</title><body style='margin:0'><h1>Season two</h1><p>A small page.</p>"
    "<div style='width:100px;height:50px;background:#c00'></div></body>";

// Real time, so that waiting for the engine is what is measured.
void shownOnce(tests::FakeServer& server) {
    auto web = std::make_shared<WebView>(platform::graphics::Rect{0, 0, 320, 436});
    web->loadURL(server.url("/small.html"));
    auto& loop = platform::base::RunLoop::main();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((web->isLoading() || !web->frameShown()) && std::chrono::steady_clock::now() < deadline) loop.runOnce();
}

struct Fixture {
    Fixture() {
        platform::base::Clock::useReal();
        platform::base::RunLoop::main().bindToCurrentThread();
        server.on("GET", "/small.html", tests::Answer::html(kPage));
    }
    tests::FakeServer server;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_FirstPageColdEngine(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        platform::web::Engine::shared().stop();
        state.ResumeTiming();
        shownOnce(f.server);
    }
}
BENCHMARK(BM_FirstPageColdEngine)->Unit(benchmark::kMillisecond)->Iterations(5);

// A person opens the next view a while after the last: the run loop turns
// meanwhile, untimed, as the program's would.
void idle(double seconds) {
    auto& loop = platform::base::RunLoop::main();
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        loop.runOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void BM_FirstPageWarmEngine(benchmark::State& state) {
    auto& f = fixture();
    shownOnce(f.server);
    for (auto _ : state) {
        state.PauseTiming();
        idle(0.5);
        state.ResumeTiming();
        shownOnce(f.server);
    }
}
BENCHMARK(BM_FirstPageWarmEngine)->Unit(benchmark::kMillisecond)->Iterations(20);

long pssKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == "Pss:") {
            in >> value;
            return value;
        }
        in.ignore(1 << 20, '\n');
    }
    return 0;
}

void BM_EngineMemoryOnePage(benchmark::State& state) {
    auto& f = fixture();
    auto web = std::make_shared<WebView>(platform::graphics::Rect{0, 0, 320, 436});
    web->loadURL(f.server.url("/small.html"));
    auto& loop = platform::base::RunLoop::main();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((web->isLoading() || !web->frameShown()) && std::chrono::steady_clock::now() < deadline) loop.runOnce();
    long total = 0;
    std::size_t count = 0;
    for (auto _ : state) {
        auto processes = platform::web::Engine::shared().processes();
        count = processes.size();
        total = 0;
        for (pid_t p : processes) total += pssKiB(p);
    }
    state.counters["PSS_MiB"] = double(total) / 1024;
    state.counters["processes"] = double(count);
}
BENCHMARK(BM_EngineMemoryOnePage)->Iterations(1);

}  // namespace
