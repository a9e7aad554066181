// Any archive, as raw bytes or built from fuzzer-chosen entries (names,
// links, folders, contents): extracting writes nothing outside the staging
// folder, and unpacking either succeeds or leaves the target as it was,
// never writing outside it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "store/VDRZipUnpacker.h"
#include "tests/store/FolderTree.h"
#include "tests/store/ZipBuilder.h"

namespace fs = std::filesystem;
using tests::treeOf;

namespace {

// The temporary stream closes at the end of the statement, so the bytes are in the file before
// anything reads it.
void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Input after the first byte: entries of [kind][name length][name][content length][content].
std::string archiveFrom(const std::uint8_t* data, std::size_t size) {
    tests::ZipBuilder zip;
    std::size_t i = 0;
    auto take = [&](std::size_t n) {
        // A length beyond the input is cut to what is left: asking for 10 with 3 bytes remaining
        // gives 3, so i never passes size.
        n = std::min(n, size - i);
        std::string s(reinterpret_cast<const char*>(data + i), n);
        i += n;
        return s;
    };
    // Needs a kind and a name length. The bytes 00 01 61 02 68 69 make a file "a" holding "hi"; a
    // lone last byte is dropped.
    while (i + 2 <= size) {
        std::uint8_t kind = data[i++];
        std::string name = take(data[i++]);
        // minizip writes names as C texts.
        name = name.substr(0, name.find('\0'));
        if (name.empty()) name = "x";
        std::string content = i < size ? take(data[i++]) : "";
        switch (kind % 4) {
            case 0: zip.file(name, content); break;
            case 1: zip.file(name, content, 0); break;
            case 2: zip.folder(name); break;
            case 3: zip.link(name, content); break;
        }
    }
    return zip.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte chooses the input form below, so there must be one.
    if (size == 0) return 0;
    // In memory where the machine offers it: each run makes and removes a few folders.
    static const fs::path sandbox =
        (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
        ("fuzz-store-unzip-" + std::to_string(getpid()));
    // Runs at process exit; sandbox was constructed first and is therefore still alive when this
    // destructor uses it.
    static const struct Cleanup {
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(sandbox, ignored);
        }
    } cleanup;
    std::error_code ec;
    // The sandbox is one per process, not per run, so what the previous input left must go before
    // the trees are compared.
    fs::remove_all(sandbox, ec);
    const fs::path staging = sandbox / "area" / "staging", target = sandbox / "area" / "Documents";
    fs::create_directories(staging);
    fs::create_directories(target / "old");
    write(target / "old" / "file.txt", "old");
    write(target / "zentrel.cookies", "cookies");
    const std::string archive = (sandbox / "archive.zip").string();

    // An odd first byte builds an archive from the rest; an even one takes the rest as the archive
    // itself.
    std::string bytes = data[0] & 1 ? archiveFrom(data + 1, size - 1)
                                    : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    write(archive, bytes);

    VDRZipUnpacker::Limits limits;
    limits.maxBytes = 1 << 20;
    limits.maxEntries = 64;
    auto targetBefore = treeOf(target);
    // The result is not looked at: the checks that follow must hold whether the archive is
    // extracted or refused.
    VDRZipUnpacker::extractInto(archive, staging.string(), limits);
    auto area = treeOf(sandbox / "area");
    for (const auto& [path, content] : area)
        if (path.rfind("staging/", 0) != 0 && path.rfind("Documents/", 0) != 0 && path != "staging/" &&
            path != "Documents/")
            __builtin_trap();
    for (const auto& [path, content] : treeOf(staging))
        if (content == "<link>") __builtin_trap();
    // Also keeps targetBefore valid as the starting point for the unpacking below.
    if (treeOf(target) != targetBefore) __builtin_trap();

    auto result = VDRZipUnpacker::unpack(archive, target.string(), limits);
    auto after = treeOf(target);
    if (!result && after != targetBefore) __builtin_trap();
    if (result) {
        for (const auto& [path, content] : after) {
            if (content == "<link>" || path.rfind(".unpacking-", 0) == 0) __builtin_trap();
        }
        // The file put there beforehand must survive a successful unpacking unchanged, even when
        // the archive has an entry of that name.
        if (after.at("zentrel.cookies") != "cookies") __builtin_trap();
    }
    // The area holds the contents of both folders plus the two folders themselves: 3 entries in
    // staging and 4 in the target must give 9. Any leftover beside them breaks the sum.
    if (treeOf(sandbox / "area").size() != treeOf(staging).size() + after.size() + 2) __builtin_trap();
    return 0;
}
