// The first page a new web view shows, from loadURL to its first frame, with
// the engine cold (started by the load) and warm (already running, with the
// window it keeps ready once a page is shown), for a small page on loopback;
// the memory of the engine's processes (PSS, summed from
// /proc/PID/smaps_rollup) with one page shown; and its processes and memory
// after rounds of screens that each show one page of a mix (a small page,
// bodies cut off three ways, a page of frames) and go.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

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

std::size_t renderersOf(const std::vector<pid_t>& processes) {
    std::size_t n = 0;
    for (pid_t pid : processes) {
        // A process the engine's zygote made writes its command line as one text.
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
        std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (line.find("--type=renderer") != std::string::npos) ++n;
    }
    return n;
}

void BM_EngineAfterRoundsOfPages(benchmark::State& state) {
    auto& f = fixture();
    const std::string body = "<title>Cut</title><p>The first part" + std::string(20000, ' ') + "<p>never comes";
    using Cut = tests::Answer::Cut;
    for (auto [path, cut] : {std::pair{"/cut.html", Cut::Length}, {"/cut-chunked.html", Cut::Chunked},
                             {"/cut-reset.html", Cut::Reset}})
        f.server.on("GET", path, tests::Answer::cutHtml(body, 2000, cut));
    f.server.on("GET", "/frames.html",
                tests::Answer::html("<title>Frames</title><iframe src='/small.html'></iframe><iframe src='foo://bar'>"
                                    "</iframe><p>Framed"));
    const char* const mix[] = {"/small.html", "/cut.html", "/frames.html", "/cut-chunked.html", "/cut-reset.html"};
    const int rounds = int(state.range(0));
    auto& loop = platform::base::RunLoop::main();
    auto measure = [](std::size_t& processes, std::size_t& renderers, long& pss) {
        auto all = platform::web::Engine::shared().processes();
        processes = all.size();
        renderers = renderersOf(all);
        pss = 0;
        for (pid_t p : all) pss += pssKiB(p);
    };
    std::size_t firstProcesses = 0, firstRenderers = 0, lastProcesses = 0, lastRenderers = 0;
    long firstPss = 0, lastPss = 0;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            // A screen of its own for each page, gone once it has shown it.
            auto web = std::make_shared<WebView>(platform::graphics::Rect{0, 0, 320, 436});
            web->loadURL(f.server.url(mix[round % 5]));
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while ((web->isLoading() || !web->frameShown()) && std::chrono::steady_clock::now() < deadline)
                loop.runOnce();
            web.reset();
            idle(0.05);
            if (round == 0) {
                idle(0.5);
                measure(firstProcesses, firstRenderers, firstPss);
            }
        }
        idle(1);
        measure(lastProcesses, lastRenderers, lastPss);
    }
    state.counters["first_processes"] = double(firstProcesses);
    state.counters["first_renderers"] = double(firstRenderers);
    state.counters["first_PSS_MiB"] = double(firstPss) / 1024;
    state.counters["last_processes"] = double(lastProcesses);
    state.counters["last_renderers"] = double(lastRenderers);
    state.counters["last_PSS_MiB"] = double(lastPss) / 1024;
}
BENCHMARK(BM_EngineAfterRoundsOfPages)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
