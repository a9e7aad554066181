// JSON read and write throughput: a 5 KB answer shaped like the ad server's
// and a 1 MB document of the same records. Both parsers behind the reader
// read the same texts in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/json/Parsers.h"
#include "tests/support/SimdjsonParser.h"
#include "platform/json/Reader.h"
#include "platform/json/Writer.h"

using namespace platform::json;

namespace {

std::string adRecord(int i) {
    return R"({"dataType":64,"textAdType":0,"destType":1,"adType":{"width":320,"height":48,"extendedProperty":0},)"
           R"("adText":"Vorl gallery \u00e9dition )" +
           std::to_string(i) +
           R"(","clkData":"Q0xLREFUQS0xMjM0NTY3ODkwYWJjZGVm","iTrkData":"VFJLREFUQS05ODc2NTQzMjE=",)"
           R"("name":"","parms":"admob?{\"pubID\":\"a14b\"}","imageUrl":"http://127.0.0.1:8081/img/)" +
           std::to_string(i) +
           R"(.png","crid":)" + std::to_string(1000 + i) +
           R"(,"aoid":7,"adPool":0,"cookie":[{"name":"s","value":"v","expires":"Tue, 15 Nov 1994 08:12:31 GMT"}]})";
}

std::string document(std::size_t size) {
    std::string records;
    // The 200 leaves room for the wrapper around the records. The length is checked before each
    // append, so the text ends near the size asked for, not exactly on it. With a size of 200 or
    // less no record is added and data stays an empty array.
    for (int i = 0; records.size() + 200 < size; ++i) records += (i ? "," : "") + adRecord(i);
    return R"({"Id":"9F8E7D6C","type":"ir","width":320,"height":48,"selCR":"","cookie":[],"data":[)" + records +
           R"(],"color":{"bd":"#ff8800","bg":"000000"},"trans":""})";
}

using Parse = std::optional<Value> (*)(std::string_view, Reader::Mode, std::size_t);

void Read(benchmark::State& state, const std::string& text, Parse parse) {
    for (auto _ : state) {
        auto v = parse(text, Reader::Mode::ObjectOrArray, Reader::kDefaultMaxDepth);
        if (!v) state.SkipWithError("unreadable");
        // Keeps the compiler from dropping the parse as unused. The value is destroyed at the end
        // of each pass, so freeing it is part of the measured time.
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}

void Write(benchmark::State& state, const std::string& text) {
    // Parsed once, ahead of the loop, so that only the writing is timed. The text must be
    // readable, as the result is dereferenced at once.
    Value value = *Reader::parse(text);
    std::size_t written = 0;
    for (auto _ : state) {
        auto out = Writer::write(value);
        // Every pass writes the same value, so the last length stands for all of them; the rate
        // counts bytes put out, not the length of the text read.
        written = out ? out->size() : 0;
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}

void JsonRead5KB(benchmark::State& state, Parse parse) {
    // Static because the library may call this function several times while it settles the
    // iteration count. Both captures go through this function, so they share the one text.
    static const std::string text = document(5 * 1024);
    Read(state, text, parse);
}
void JsonWrite5KB(benchmark::State& state) {
    static const std::string text = document(5 * 1024);
    Write(state, text);
}
void JsonRead1MB(benchmark::State& state, Parse parse) {
    static const std::string text = document(1024 * 1024);
    Read(state, text, parse);
}
void JsonWrite1MB(benchmark::State& state) {
    static const std::string text = document(1024 * 1024);
    Write(state, text);
}

}  // namespace

BENCHMARK_CAPTURE(JsonRead5KB, own, detail::parseOwn);
BENCHMARK_CAPTURE(JsonRead5KB, simdjson, detail::parseSimdjson);
BENCHMARK(JsonWrite5KB);
BENCHMARK_CAPTURE(JsonRead1MB, own, detail::parseOwn)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JsonRead1MB, simdjson, detail::parseSimdjson)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonWrite1MB)->Unit(benchmark::kMillisecond);
