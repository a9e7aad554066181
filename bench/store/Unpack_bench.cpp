// Unpacking a 50 MB archive of 2,000 files into a folder, against Debian's
// unzip on the same archive, and the peak memory the unpacking adds to the
// process.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/Spawn.h"
#include "platform/base/Random.h"
#include "store/VDRZipUnpacker.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;
// 2,000 * 26,214 = 52,428,000 bytes, just under 50 * 1,048,576.
constexpr std::size_t kFileSize = 26214;  // 2,000 of them: 50 MB

// A value of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* key) {
    // The key is matched at the start of a line and the number read after the colon; stol skips
    // the blanks and stops at the unit, so "VmRSS:   1234 kB" gives 1234. A key that is not found
    // gives -1.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

// Read during static initialization, before main, so the baseline holds neither the archive's
// building nor any benchmark's memory.
const long kStartRssKb = statusKb("VmRSS");

const fs::path& folder() {
    static const fs::path f = [] {
        fs::path p = fs::temp_directory_path() / ("bench-store-unpack-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return f;
}

// Written once, entry by entry, so that the archive never sits in memory.
const std::string& archive() {
    static const std::string path = [] {
        std::string p = (folder() / "content.zip").string();
        zipFile zf = zipOpen64(p.c_str(), APPEND_STATUS_CREATE);
        // One buffer, refilled for every entry. As 26,214 = 3,276 * 8 + 6, the last 6 bytes are
        // never overwritten and stay zero.
        std::string content(kFileSize, '\0');
        for (int i = 0; i < kFiles; ++i) {
            // Pictures and sounds: bytes that hardly compress.
            for (std::size_t k = 0; k + 8 <= content.size(); k += 8) {
                std::uint64_t r = platform::base::Random::next64();
                std::memcpy(content.data() + k, &r, 8);
            }
            // A hundred files to a folder, which makes 20 folders: item 1234 goes to
            // levels/pack12/item1234.bin.
            std::string name = "levels/pack" + std::to_string(i / 100) + "/item" + std::to_string(i) + ".bin";
            zip_fileinfo info{};
            zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
            zipWriteInFileInZip(zf, content.data(), static_cast<unsigned>(content.size()));
            zipCloseFileInZip(zf);
        }
        // Writes the central directory at the archive's end, without which unzip tools cannot list
        // the entries.
        zipClose(zf, nullptr);
        return p;
    }();
    return path;
}

template <typename F>
void timeEach(benchmark::State& state, F unpackInto) {
    // Fetched before the loop, so building the archive on the first call is not timed.
    const std::string& zip = archive();
    fs::path target = folder() / "Documents";
    for (auto _ : state) {
        std::error_code ec;
        // Each pass starts from an empty folder, outside the measured span, so no pass meets the
        // files of the one before.
        fs::remove_all(target, ec);
        fs::create_directories(target);
        auto start = std::chrono::steady_clock::now();
        if (!unpackInto(zip, target)) state.SkipWithError("unpacking failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // The rate counts unpacked bytes, not the size of the archive.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFiles * kFileSize);
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(zip)) / 1e6;
}

void StoreUnpack(benchmark::State& state) {
    long peakAboveStartKb = 0;
    timeEach(state, [&](const std::string& zip, const fs::path& target) {
        // Peak resident memory from here on (Linux resets it on "5").
        std::ofstream("/proc/self/clear_refs") << "5";
        // The temporary stream above is flushed and closed at the end of its own statement, so the
        // reset is done before unpacking starts.
        auto result = VDRZipUnpacker::unpack(zip, target.string(), VDRZipUnpacker::Limits{});
        // The high-water mark less the memory at start, keeping the largest over all iterations. A
        // peak of 30,720 kB above the start is reported as 30.
        peakAboveStartKb = std::max(peakAboveStartKb, statusKb("VmHWM") - kStartRssKb);
        // The entry count is checked too, so an archive unpacked only in part counts as a failure.
        return result.ok && result.entries == kFiles;
    });
    state.counters["peak_rss_above_start_MB"] = static_cast<double>(peakAboveStartKb) / 1024.0;
}

void DebianUnzip(benchmark::State& state) {
    timeEach(state, [](const std::string& zip, const fs::path& target) {
        // With -o unzip overwrites without asking, so it cannot stop at a prompt. The time
        // includes starting the process, which the in-process unpacker does not have.
        return bench::runQuietly({"/usr/bin/unzip", "-qq", "-o", zip, "-d", target.string()}) == 0;
    });
}

}  // namespace

BENCHMARK(DebianUnzip)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(StoreUnpack)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
