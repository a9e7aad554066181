// Round trips on loopback: the synchronous loader and the fetcher (its end
// handed from the network thread to the main run loop) against a plain
// libcurl easy call, each on its own and the three in turns.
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
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        once();
        auto end = std::chrono::steady_clock::now();
        double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    std::sort(micros.begin(), micros.end());
    if (micros.empty()) return;
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// The baseline: one easy handle, kept, posting the same body.
struct PlainCurl {
    std::string url = endpoint();
    CURL* easy = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/json");
    std::string sink;

    ~PlainCurl() {
        curl_slist_free_all(headers);
        curl_easy_cleanup(easy);
    }
    bool post() {
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, kBody.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(kBody.size()));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
        sink.clear();
        return curl_easy_perform(easy) == CURLE_OK;
    }
};

Request postRequest() {
    Request request(*Url::parse(endpoint()));
    request.setMethod("POST");
    request.setHeader("Content-Type", "text/json");
    request.setBody(kBody);
    return request;
}

// A fetch begun and ended on the main run loop, as the ad client does it.
bool fetchOnce(const Request& request) {
    bool done = false;
    auto fetcher = HttpFetcher::fetcherWithRequest(request);
    fetcher->setPostData(kBody);
    fetcher->beginFetch({[&](HttpFetcher&, const std::string&) { done = true; }, nullptr, nullptr});
    while (!done) platform::base::RunLoop::main().runOnce();
    return done;
}

void useMainRunLoop() {
    platform::base::Clock::useVirtual();
    platform::base::RunLoop::main().bindToCurrentThread();
}

void PlainCurlEasyPost(benchmark::State& state) {
    PlainCurl plain;
    measure(state, [&] {
        if (!plain.post()) state.SkipWithError("curl failed");
    });
}

void SynchronousPost(benchmark::State& state) {
    Request request = postRequest();
    measure(state, [&] {
        if (!UrlLoader::sendSynchronousRequest(request)) state.SkipWithError("no answer");
    });
}

void FetcherRoundTrip(benchmark::State& state) {
    useMainRunLoop();
    Request request(*Url::parse(endpoint()));
    request.setHeader("Content-Type", "text/json");
    measure(state, [&] { fetchOnce(request); });
}

double seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The three in turns, one of each per iteration, so that every one meets the
// same machine (load, clock speed): the ratios of the medians hold still
// from run to run where separate runs' figures wander.
void RoundTripsSideBySide(benchmark::State& state) {
    useMainRunLoop();
    PlainCurl plain;
    Request post = postRequest();
    Request fetch(*Url::parse(endpoint()));
    fetch.setHeader("Content-Type", "text/json");
    std::vector<double> plainUs, syncUs, fetchUs;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        bool ok = plain.post();
        auto t1 = std::chrono::steady_clock::now();
        ok = UrlLoader::sendSynchronousRequest(post).has_value() && ok;
        auto t2 = std::chrono::steady_clock::now();
        ok = fetchOnce(fetch) && ok;
        auto t3 = std::chrono::steady_clock::now();
        if (!ok) state.SkipWithError("no answer");
        plainUs.push_back(seconds(t0, t1) * 1e6);
        syncUs.push_back(seconds(t1, t2) * 1e6);
        fetchUs.push_back(seconds(t2, t3) * 1e6);
        state.SetIterationTime(seconds(t0, t3));
    }
    double p = median(plainUs);
    state.counters["curl_p50_us"] = p;
    state.counters["sync_p50_us"] = median(syncUs);
    state.counters["fetch_p50_us"] = median(fetchUs);
    state.counters["sync_x"] = p > 0 ? median(syncUs) / p : 0;
    state.counters["fetch_x"] = p > 0 ? median(fetchUs) / p : 0;
}

}  // namespace

BENCHMARK(PlainCurlEasyPost)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SynchronousPost)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FetcherRoundTrip)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RoundTripsSideBySide)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
