// Round trips on loopback: the synchronous loader and the fetcher (with its
// hop back to the main run loop) against a plain libcurl easy call.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpFetcher.h"
#include "platform/net/UrlLoader.h"
#include "tests/support/FakeServer.h"

using namespace platform::net;

namespace {

const std::string kBody = R"({"data":{"Id":"1A2B3C4D","type":"iq","publisher":"vorl-publisher","zone":"vorl-zone",)"
                          R"("adSizes":["320x48","320x24","300x50","250x50","320x480"],"cookie":[]}})";

// The server is made on the first call and never deleted, so all the benchmarks talk to the same
// one and no destructor runs for it at exit.
tests::FakeServer& server() {
    static auto* s = [] {
        auto* fake = new tests::FakeServer();
        fake->on("POST", "/Services/PubAd.svc/GetSingleAdPlacement",
                 tests::Answer::json(R"({"Id":"9F8E7D6C","type":"ir","width":320,"height":48,"data":[]})"));
        return fake;
    }();
    return *s;
}

std::string endpoint() { return server().url("/Services/PubAd.svc/GetSingleAdPlacement"); }

// Runs `once` per iteration, timing each, and reports the median and the
// 99th percentile in microseconds.
template <typename F>
void measure(benchmark::State& state, F once) {
    std::vector<double> micros;
    // Room for every sample up front, so that push_back does not reallocate between round trips.
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        once();
        auto end = std::chrono::steady_clock::now();
        double seconds = std::chrono::duration<double>(end - start).count();
        // The benchmarks are registered with UseManualTime, so this figure is the one the library
        // reports for the iteration.
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    std::sort(micros.begin(), micros.end());
    if (micros.empty()) return;
    // With 3000 sorted samples the median is index 1500, the upper of the two middle ones, and the
    // 99th percentile is index 3000 * 99 / 100 = 2970.
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

// Write callback for libcurl. It must return the full size * n, since any other count makes
// libcurl end the transfer with a write error.
std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

void PlainCurlEasyPost(benchmark::State& state) {
    std::string url = endpoint();
    // One handle serves all iterations, which lets libcurl reuse its connection instead of opening
    // one per post.
    CURL* easy = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/json");
    std::string sink;
    measure(state, [&] {
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        // Setting the post fields also turns the request into a POST. libcurl keeps the pointer
        // without copying the data, so the body has to outlive the transfer, as this constant
        // does.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, kBody.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(kBody.size()));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
        // The callback appends, so without this the answers of all iterations would pile up in the
        // sink.
        sink.clear();
        if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("curl failed");
    });
    // The handle refers to this list and does not copy it, so it is freed only after the last
    // transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
}

void SynchronousPost(benchmark::State& state) {
    Request request(*Url::parse(endpoint()));
    request.setMethod("POST");
    request.setHeader("Content-Type", "text/json");
    request.setBody(kBody);
    measure(state, [&] {
        if (!UrlLoader::sendSynchronousRequest(request)) state.SkipWithError("no answer");
    });
}

void FetcherRoundTrip(benchmark::State& state) {
    // The virtual clock does not touch the figures: measure reads std::chrono::steady_clock.
    platform::base::Clock::useVirtual();
    platform::base::RunLoop::main().bindToCurrentThread();
    Request request(*Url::parse(endpoint()));
    request.setHeader("Content-Type", "text/json");
    measure(state, [&] {
        // The callback holds a reference to this local, which stays valid because the loop below
        // does not leave the iteration until the flag is set. Creating the fetcher is inside the
        // timed part.
        bool done = false;
        auto fetcher = HttpFetcher::fetcherWithRequest(request);
        fetcher->setPostData(kBody);
        fetcher->beginFetch({[&](HttpFetcher&, const std::string&) { done = true; }, nullptr, nullptr});
        while (!done) platform::base::RunLoop::main().runOnce();
    });
}

}  // namespace

// The fixed count replaces the library's own search for one, and leaves 29 samples above the one
// reported as the 99th percentile.
BENCHMARK(PlainCurlEasyPost)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SynchronousPost)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FetcherRoundTrip)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
