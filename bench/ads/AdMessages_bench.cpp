// The ad-serving client's JSON contracts and request layer: writing an ad
// request, reading a 5 KB ad answer into contracts (against the bare JSON
// library, the platform reader and the second parser on the same text), and an
// ad request round trip over loopback through the request layer to the
// finished callback.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "ads/serving/ZT_AdRequestManager.h"
#include "ads/serving/ZT_RequestCookieData.h"
#include "ads/serving/ZT_RequestData.h"
#include "ads/serving/ZT_ResponseData.h"
#include "ads/serving/ZT_ResponseDataMapper.h"
#include "ads/serving/ZT_Settings.h"
#include "ads/serving/ZT_ZentrelManager.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/json/Parsers.h"
#include "tests/support/SimdjsonParser.h"
#include "platform/json/Reader.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"
#include "tests/support/FakeServer.h"

namespace {

// The request shared by the writing and the round trip benchmarks. Its values are fixed, so every
// round works on the same fields.
std::shared_ptr<ZT_RequestData> typicalRequest() {
    auto d = std::make_shared<ZT_RequestData>();
    d->publisher = "pub-7";
    d->zone = "zone-7";
    d->placement = "";
    d->bundleId = "com.vorl.gallery";
    d->adSizes = std::vector<std::string>{"320x48", "320x24", "300x50", "250x50", "320x480"};
    d->adPool = "0";
    d->noTrack = "0";
    d->debugFlags = "0";
    d->rvCR = "17,42";
    d->pubTargeting = "game=vorl";
    d->clientDateTime = "3,1405";
    d->ipAddress = "";
    d->userAgent = "Phone;3.1.3";
    d->acceptLanguage = "";
    d->cookie = std::vector{std::make_shared<ZT_RequestCookieData>(std::string("sid"), std::string("0123456789abcdef"))};
    d->deviceId = "0123456789abcdef0123456789abcdef01234567";
    return d;
}

// An ad answer of about 5 KB: a handful of candidates with cookies. The cookies
// expire at one moment unless `variant` gives each of them a moment of its own.
std::string answer5KB(int variant = -1) {
    // A variant sets the hour and the second, and the cookie's number sets the minute: variant 25
    // with i = 3 gives 01:03:01. Variants below 1440 therefore never share a date, nor do the
    // cookies of one answer while there are no more than 60.
    auto expires = [variant](int i) {
        if (variant < 0) return std::string("Fri, 01 Jan 2027 00:00:00 GMT");
        char text[64];
        std::snprintf(text, sizeof text, "Fri, 01 Jan 2027 %02d:%02d:%02d GMT", variant % 24, i % 60, variant / 24 % 60);
        return std::string(text);
    };
    std::string ads;
    // The length is tested before a candidate is added, so the list ends with the first candidate
    // that brings it to 4700 characters or more, and is never cut inside one. The number of
    // candidates follows from their length.
    for (int i = 0; ads.size() < 4700; ++i) {
        if (i) ads += ",";
        // Even candidates get dataType 1 and odd ones 64, so the reader meets both kinds in one
        // answer. The cookie takes i + 1 because the answer's own cookie below uses 0.
        ads += R"({"dataType":)" + std::to_string(i % 2 ? 64 : 1) + R"(,"textAdType":3,"destType":1,)"
               R"("adType":{"width":320,"height":50,"extendedProperty":0},"adText":"Collect every card of the season",)"
               R"("clkData":"Y2xpY2sgZGF0YSBmb3IgdGhlIGFkIG51bWJlciB)" + std::to_string(i) + R"(","iTrkData":"dHJhY2sgZGF0YQ==",)"
               R"("data":"","name":"text","parms":"","imageUrl":"http://127.0.0.1:8081/img/)" + std::to_string(i) +
               R"(.png","crid":)" + std::to_string(1000 + i) + R"(,"aoid":7,"adPool":0,)"
               R"("cookie":[{"name":"ad)" + std::to_string(i) + R"(","value":"v","path":"/","domain":"ads",)"
               R"("expires":")" + expires(i + 1) + R"("}]})";
    }
    return R"({"Id":"ANSWER01","type":"ir","width":320,"height":50,"selCR":"1000","selAO":"7","selPool":"0",)"
           R"("cookie":[{"name":"sid","value":"s-1","path":"/","domain":"ads","expires":")" + expires(0) + R"("}],)"
           R"("message":"","color":{"bd":"FFFFFF","bg":"000080"},"trans":"","data":[)" + ads + "]}";
}

void BM_WriteAdRequest(benchmark::State& state) {
    // Built once outside the loop, so that only the writing is timed.
    auto request = typicalRequest();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto body = request->toJSONAs("data");
        bytes += body->size();
        // Keeps the compiler from dropping a result that nothing else uses.
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WriteAdRequest)->Unit(benchmark::kMicrosecond);

// Times the whole way from text to a ZT_ResponseData, parsing and mapping together. The text and
// the mapper are made before the loop and are not timed.
void BM_ReadAdAnswerIntoContracts(benchmark::State& state) {
    const std::string text = answer5KB();
    ZT_ResponseDataMapper mapper;
    for (auto _ : state) {
        auto v = ZT_NSObjectJSONSerializable::fromJSONDataAndMapper(text, &mapper);
        // The cast gives null when the result is of another type, so a read that did not end in a
        // ZT_ResponseData is reported as an error and not as a time.
        if (!std::dynamic_pointer_cast<ZT_ResponseData>(v.asObject())) state.SkipWithError("not read");
        benchmark::DoNotOptimize(v);
    }
    // Each round reads the same text, so its size times the rounds is the total. The count is
    // taken after the loop, when all rounds are done.
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadAdAnswerIntoContracts)->Unit(benchmark::kMicrosecond);

// The same read where no cookie date was seen before: answers of several days.
void BM_ReadAdAnswerEveryDateNew(benchmark::State& state) {
    std::vector<std::string> texts;
    // All texts are built before timing starts. Variants 0 to 63 cover every hour with seconds 0
    // to 2; the last one has hour 15 and second 2.
    for (int v = 0; v < 64; ++v) texts.push_back(answer5KB(v));
    ZT_ResponseDataMapper mapper;
    std::size_t next = 0, bytes = 0;
    for (auto _ : state) {
        // Rounds take the texts in turn: the round after variant 63 starts again with variant 0.
        const std::string& text = texts[next++ % texts.size()];
        auto v = ZT_NSObjectJSONSerializable::fromJSONDataAndMapper(text, &mapper);
        if (!std::dynamic_pointer_cast<ZT_ResponseData>(v.asObject())) state.SkipWithError("not read");
        benchmark::DoNotOptimize(v);
        bytes += text.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReadAdAnswerEveryDateNew)->Unit(benchmark::kMicrosecond);

// Builds only the library's own value tree and uses no mapper, which makes it the base line for
// the contract reading above.
void BM_BareJsonLibraryParse(benchmark::State& state) {
    const std::string text = answer5KB();
    for (auto _ : state) {
        auto j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_BareJsonLibraryParse)->Unit(benchmark::kMicrosecond);

void BM_PlatformJsonParse(benchmark::State& state) {
    const std::string text = answer5KB();
    for (auto _ : state) {
        auto v = platform::json::Reader::parse(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_PlatformJsonParse)->Unit(benchmark::kMicrosecond);

// The second parser kept beside the platform's, on the same text.
void BM_SimdjsonParse(benchmark::State& state) {
    const std::string text = answer5KB();
    for (auto _ : state) {
        // Mode and depth limit are passed explicitly here, while the platform reader above is
        // called with the text alone.
        auto v = platform::json::detail::parseSimdjson(text, platform::json::Reader::Mode::ObjectOrArray,
                                                       platform::json::Reader::kDefaultMaxDepth);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_SimdjsonParse)->Unit(benchmark::kMicrosecond);

// Receives the outcome of one request. The main thread polls done while a callback may run on
// another thread, hence the atomics.
struct RoundTripCaller {
    std::atomic<bool> done{false};
    std::atomic<bool> ok{false};
    void finished(std::shared_ptr<ZT_ResponseData> answer) {
        // Must be stored before done: the waiting thread reads ok as soon as it sees done, and
        // would otherwise report a good answer as missing.
        ok = answer != nullptr;
        done = true;
    }
    // Leaves ok false, so the wait ends and the round is reported as an error.
    void failed() { done = true; }
};

// Post on the main thread, fetch on the network thread, back to the main
// thread, read on the operation queue, finished callback there.
void BM_AdRequestRoundTrip(benchmark::State& state) {
    platform::base::Clock::useReal();
    // This thread then runs the main loop itself, one runOnce at a time, while it waits for the
    // callback.
    platform::base::RunLoop::main().bindToCurrentThread();
    platform::base::Log::setEcho(false);
    // Static because the library may call this function several times: the folder is made once and
    // lasts until the program ends, so the home root set below stays valid between calls.
    static platform::system::TemporaryFolder home("ads-bench");
    platform::system::Home::setRoot(home.path());
    tests::FakeServer server;
    server.on("POST", "/Services/PubAd.svc/GetSingleAdPlacement", tests::Answer::json(answer5KB()));
    // Needed on each call, since every call starts its own server with its own base URL.
    ZT_Settings::current()->setServerDomainBase(platform::net::Url::parse(server.baseUrl() + "/"));
    auto manager = ZT_ZentrelManager::current()->adRequestManager();
    auto request = typicalRequest();
    for (auto _ : state) {
        // A new caller for each round starts with done false, and a late callback of an earlier
        // round cannot end this wait.
        auto caller = std::make_shared<RoundTripCaller>();
        manager->beginRequestAdWithDelegateFinishedSelectorFailedSelector(request, caller, &RoundTripCaller::finished,
                                                                          &RoundTripCaller::failed);
        while (!caller->done) platform::base::RunLoop::main().runOnce();
        if (!caller->ok) state.SkipWithError("no answer");
    }
}
// Five repetitions are run, and only their aggregates, such as mean and median, are printed.
BENCHMARK(BM_AdRequestRoundTrip)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
