/*
 * Collects entries in memory and writes them in one pass as a zip archive through minizip. The
 * adding methods store a name, content, level and attributes and return the builder, so calls
 * chain. Nothing reaches the disk until `writeTo` runs, directly or through `bytes`, and writing
 * leaves the entries in place, so one builder can be written again.
 */
#include "tests/store/ZipBuilder.h"

#include <zip.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/system/Files.h"

namespace tests {

namespace {
constexpr unsigned long kUnixHost = 3;
constexpr unsigned long kVersionNeeded = 20;
}  // namespace

ZipBuilder& ZipBuilder::file(std::string name, std::string content, int level) {
    _entries.push_back({std::move(name), std::move(content), level, 0100644ul << 16, true});
    return *this;
}

ZipBuilder& ZipBuilder::folder(std::string name) {
    // The final slash is what marks a folder in a zip: "a" becomes "a/", while "a/" stays as it
    // is.
    if (name.empty() || name.back() != '/') name += '/';
    _entries.push_back({std::move(name), "", 0, (040755ul << 16) | 0x10, true});
    return *this;
}

ZipBuilder& ZipBuilder::link(std::string name, std::string target) {
    _entries.push_back({std::move(name), std::move(target), 0, 0120777ul << 16, true});
    return *this;
}

void ZipBuilder::writeTo(const std::string& path) const {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf) throw std::runtime_error("cannot create the archive " + path);
    bool ok = true;
    for (const auto& e : _entries) {
        zip_fileinfo info{};
        info.external_fa = e.externalAttributes;
        int method = e.level == 0 ? 0 : Z_DEFLATED;
        // The high byte tells readers that the attributes are Unix ones, (3 << 8) | 20 = 788, so
        // the mode in their upper 16 bits counts.
        unsigned long madeBy = (e.unix ? kUnixHost << 8 : 0) | kVersionNeeded;
        ok = ok && zipOpenNewFileInZip4_64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, e.level,
                                           0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0,
                                           e.content.size() >= 0xffffffffu) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zf, e.content.data(), static_cast<unsigned>(e.content.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    // `zipClose` stands before `ok` so that the handle is released even when an entry failed.
    ok = zipClose(zf, nullptr) == ZIP_OK && ok;
    if (!ok) throw std::runtime_error("cannot write the archive " + path);
}

std::string ZipBuilder::bytes() const {
    platform::system::TemporaryFolder folder("zip-builder");
    std::string path = folder.file("archive.zip");
    writeTo(path);
    auto data = platform::system::Files::read(path);
    if (!data) throw std::runtime_error("cannot read back the archive " + path);
    return *data;
}

std::string ZipBuilder::patched(std::string bytes, const std::string& from, const std::string& to) {
    // Equal lengths keep the offsets recorded in the archive valid; an empty `from` would match at
    // the same place forever.
    if (from.size() != to.size() || from.empty()) throw std::invalid_argument("patched: texts of the same length");
    for (auto pos = bytes.find(from); pos != std::string::npos; pos = bytes.find(from, pos + to.size()))
        bytes.replace(pos, from.size(), to);
    return bytes;
}

}  // namespace tests
