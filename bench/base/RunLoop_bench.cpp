// Timer scheduling and firing on the virtual clock, and posting to the main run loop
// from another thread (throughput and the latency of one post, median and p99).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/base/ResetRegistry.h"

using namespace platform::base;

namespace {
void freshLoop() {
    Clock::useVirtual();
    RunLoop::main().bindToCurrentThread();
    ResetRegistry::resetAll();
}

// Schedules N one-shot timers at spread due times, then fires them all with one advance.
void BM_TimersScheduleAndFire(benchmark::State& state) {
    freshLoop();
    const int n = static_cast<int>(state.range(0));
    std::int64_t fired = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) Timer::schedule(0.001 * (i % 1000), false, [&fired] { ++fired; });
        RunLoop::main().advance(1.0);
    }
    if (fired != static_cast<std::int64_t>(n) * state.iterations()) state.SkipWithError("timers lost");
    state.SetItemsProcessed(fired);
}
BENCHMARK(BM_TimersScheduleAndFire)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Delayed calls with cancellation of every other one.
void BM_PerformAfterAndCancel(benchmark::State& state) {
    freshLoop();
    const int n = static_cast<int>(state.range(0));
    std::int64_t ran = 0;
    int target = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            RunLoop::main().performAfter(0.5, [&ran] { ++ran; }, (i % 2) ? &target : nullptr, "hide");
        }
        RunLoop::main().cancelPerforms(&target, "hide");
        RunLoop::main().advance(1.0);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(n) * state.iterations());
}
BENCHMARK(BM_PerformAfterAndCancel)->Arg(10000)->Unit(benchmark::kMillisecond);

// Posts from one worker thread, drained by the main run loop in real mode.
void BM_CrossThreadPostThroughput(benchmark::State& state) {
    Clock::useReal();
    RunLoop::main().bindToCurrentThread();
    ResetRegistry::resetAll();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::atomic<int> done{0};
        std::thread sender([&] {
            for (int i = 0; i < n; ++i) post([&done] { done.fetch_add(1, std::memory_order_relaxed); });
        });
        while (done.load(std::memory_order_relaxed) < n) RunLoop::main().runOnce();
        sender.join();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(n) * state.iterations());
    Clock::useVirtual();
}
BENCHMARK(BM_CrossThreadPostThroughput)->Arg(100000)->Unit(benchmark::kMillisecond);

// Latency of one post from another thread to its run on the main thread while the
// main loop runs (real mode, waiting on its condition variable between posts).
void BM_CrossThreadPostLatency(benchmark::State& state) {
    Clock::useReal();
    RunLoop::main().bindToCurrentThread();
    ResetRegistry::resetAll();
    using clock = std::chrono::steady_clock;
    std::vector<double> micros;
    for (auto _ : state) {
        const int samples = 2000;
        micros.clear();
        micros.reserve(samples);
        std::thread sender([&] {
            for (int i = 0; i < samples; ++i) {
                std::atomic<bool> ran{false};
                auto sent = clock::now();
                post([&, sent] {
                    micros.push_back(std::chrono::duration<double, std::micro>(clock::now() - sent).count());
                    ran = true;
                });
                while (!ran) std::this_thread::yield();
                // A pause so that the main loop goes back to sleep before the next post.
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            post([] { RunLoop::main().stop(); });
        });
        RunLoop::main().run();
        sender.join();
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["max_us"] = micros.back();
    Clock::useVirtual();
}
BENCHMARK(BM_CrossThreadPostLatency)->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace
