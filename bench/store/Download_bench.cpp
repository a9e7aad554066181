// A 50 MB content download on loopback into a file, as the store runs it
// (download queue, progress by bytes, a file beside the destination renamed
// at the end), against the curl command fetching the same file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "bench/support/Spawn.h"
#include "platform/base/Clock.h"
#include "platform/base/Random.h"
#include "platform/base/RunLoop.h"
#include "platform/net/DownloadQueue.h"
#include "platform/net/DownloadRequest.h"
#include "tests/support/FakeServer.h"

namespace fs = std::filesystem;
using namespace platform::net;

namespace {

// 50 * 1,048,576 = 52,428,800 bytes.
constexpr std::size_t kSize = 50u << 20;

tests::FakeServer& server() {
    static auto* s = [] {
        auto* fake = new tests::FakeServer();
        std::string body(kSize, '\0');
        // Random bytes, eight at a time. The size is a multiple of 8, so the 6,553,600 steps fill
        // the body to its end; with another size the last few bytes would stay zero.
        for (std::size_t k = 0; k + 8 <= body.size(); k += 8) {
            std::uint64_t r = platform::base::Random::next64();
            std::memcpy(body.data() + k, &r, 8);
        }
        fake->on("GET", "/content/pack.zip", tests::Answer::text(std::move(body)));
        return fake;
    }();
    return *s;
}

fs::path destination() {
    // The process ID keeps two runs at the same time off each other's file, while every call
    // within one run gives the same path.
    return fs::temp_directory_path() / ("bench-store-download-" + std::to_string(::getpid()) + ".zip");
}

// Times each call of `download`, which must block until the file is complete and return whether it
// succeeded. Removing the old file and checking the new one's size stay outside the measured span.
template <typename F>
void timeEach(benchmark::State& state, F download) {
    std::string url = server().url("/content/pack.zip");
    for (auto _ : state) {
        std::error_code ec;
        fs::remove(destination(), ec);
        auto start = std::chrono::steady_clock::now();
        bool ok = download(url);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // When the file is missing, this overload of file_size does not throw but returns the
        // largest value, which differs from kSize, so the run is marked as failed.
        if (!ok || fs::file_size(destination(), ec) != kSize) state.SkipWithError("download failed");
    }
    std::error_code ec;
    fs::remove(destination(), ec);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

// Either ending sets `finished`, which releases the waiting loop in StoreDownload. `ok` needs a
// 200 as well, so a request that finishes with another status still counts as a failed download.
struct Done : DownloadRequestDelegate {
    bool finished = false, ok = false;
    void requestFinished(const std::shared_ptr<DownloadRequest>& r) override {
        finished = true;
        ok = r->responseStatusCode() == 200;
    }
    void requestFailed(const std::shared_ptr<DownloadRequest>&) override { finished = true; }
};

struct Progress : ProgressReceiver {
    int calls = 0;
    void setProgress(float) override { ++calls; }
};

void CurlCommand(benchmark::State& state) {
    timeEach(state, [](const std::string& url) {
        // With -f curl exits with an error on an HTTP failure, so a status of 0 means the file was
        // fetched. Starting the process is part of the measured time.
        return bench::runQuietly({"/usr/bin/curl", "-s", "-f", "-o", destination().string(), url}) == 0;
    });
}

void StoreDownload(benchmark::State& state) {
    platform::base::Clock::useReal();
    platform::base::RunLoop::main().bindToCurrentThread();
    int progressCalls = 0;
    timeEach(state, [&](const std::string& url) {
        // These locals keep the delegates alive until the download has ended. Each iteration gets
        // its own, along with a new queue and request, so no flag or count carries over.
        auto done = std::make_shared<Done>();
        auto progress = std::make_shared<Progress>();
        auto queue = DownloadQueue::create();
        auto request = std::make_shared<DownloadRequest>(*Url::parse(url));
        request->setDownloadDestinationPath(destination().string());
        request->setDelegate(done);
        request->setDownloadProgressDelegate(progress);
        queue->setShowAccurateProgress(true);
        queue->addOperation(request);
        // From here this thread drives the main run loop in steps of 0.001 until the delegate
        // reports an end, good or bad.
        queue->go();
        while (!done->finished) platform::base::RunLoop::main().advance(0.001);
        // Overwritten by each download, so the counter shows the notices of the last one and not a
        // sum.
        progressCalls = progress->calls;
        return done->ok;
    });
    state.counters["progress_notices"] = progressCalls;
}

}  // namespace

BENCHMARK(CurlCommand)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(StoreDownload)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
