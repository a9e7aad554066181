// Writing and reading dates: an answer's date read again (as the cookies of one
// answer are), read for the first time, and a date written.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/DateFormatter.h"

using namespace platform::base;

namespace {
constexpr const char* kAnswerPattern = "EEE, dd MMM yyyy HH:mm:ss zzz";

void BM_ReadAnswerDateSeenBefore(benchmark::State& state) {
    DateFormatter f(kAnswerPattern, TimeZone::gmt(), "en_US");
    for (auto _ : state) benchmark::DoNotOptimize(f.dateFromString("Fri, 01 Jan 2027 00:00:00 GMT"));
}
BENCHMARK(BM_ReadAnswerDateSeenBefore);

void BM_ReadAnswerDateNew(benchmark::State& state) {
    std::vector<std::string> texts;
    for (int i = 0; i < 3600; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "Fri, 01 Jan 2027 00:%02d:%02d GMT", i / 60, i % 60);
        texts.push_back(text);
    }
    DateFormatter f(kAnswerPattern, TimeZone::gmt(), "en_US");
    std::size_t next = 0;
    for (auto _ : state) benchmark::DoNotOptimize(f.dateFromString(texts[next++ % texts.size()]));
}
BENCHMARK(BM_ReadAnswerDateNew);

void BM_WriteDate(benchmark::State& state) {
    DateFormatter f("yyyy-MM-dd'T'HH:mm:ss'Z'", TimeZone::gmt(), "en_US");
    double s = 1700000000.0;
    for (auto _ : state) benchmark::DoNotOptimize(f.stringFromDate(Date(s += 1.0)));
}
BENCHMARK(BM_WriteDate);

// A formatter made for each date, as the request writer does.
void BM_WriteDateFreshFormatter(benchmark::State& state) {
    double s = 1700000000.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(DateFormatter("yyyy-MM-dd", TimeZone::gmt(), "en_US").stringFromDate(Date(s += 1.0)));
}
BENCHMARK(BM_WriteDateFreshFormatter);
}  // namespace
