#include "store/VDRZipUnpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "platform/base/Format.h"
#include "platform/base/Uuid.h"
#include "platform/system/Files.h"
#include "platform/system/Settings.h"

namespace fs = std::filesystem;
using platform::base::format;

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
// Unix file type bits in the high half of an entry's external attributes.
constexpr unsigned kTypeMask = 0170000;
constexpr unsigned kTypeLink = 0120000;

struct Closer {
    void operator()(void* archive) const {
        if (archive) unzClose(archive);
    }
};
using Archive = std::unique_ptr<void, Closer>;

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool isDriveSpec(std::string_view first) {
    return first.size() >= 2 && first[1] == ':' &&
           ((first[0] >= 'A' && first[0] <= 'Z') || (first[0] >= 'a' && first[0] <= 'z'));
}

VDRZipUnpacker::Result failure(std::string why) {
    VDRZipUnpacker::Result r;
    r.error = std::move(why);
    return r;
}

struct Entry {
    std::string path;  // clean, relative
    bool directory = false;
    std::uint64_t size = 0;
};

// Reads the central directory: every name checked, the counts and the
// declared sizes within the limits, no links, no encryption.
std::optional<std::string> listEntries(void* archive, const VDRZipUnpacker::Limits& limits,
                                       std::vector<Entry>& entries) {
    unz_global_info64 global;
    if (unzGetGlobalInfo64(archive, &global) != UNZ_OK) return "cannot read the archive's directory";
    if (global.number_entry > limits.maxEntries)
        return format("%llu entries, more than the %llu allowed", static_cast<unsigned long long>(global.number_entry),
                      static_cast<unsigned long long>(limits.maxEntries));
    entries.reserve(static_cast<std::size_t>(global.number_entry));
    std::uint64_t declared = 0;
    std::vector<char> name;
    for (int rc = unzGoToFirstFile(archive); rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(archive)) {
        if (rc != UNZ_OK) return "cannot read the archive's directory";
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return "cannot read an entry";
        name.assign(info.size_filename + 1, '\0');
        if (unzGetCurrentFileInfo64(archive, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            return "cannot read an entry";
        std::string_view raw(name.data(), info.size_filename);
        if (entries.size() + 1 > limits.maxEntries)
            return format("more than the %llu entries allowed", static_cast<unsigned long long>(limits.maxEntries));
        auto path = VDRZipUnpacker::safeRelativePath(raw);
        if (!path) return format("refused entry name '%s'", std::string(raw.substr(0, raw.find('\0'))));
        if (((info.external_fa >> 16) & kTypeMask) == kTypeLink) return format("refused link entry '%s'", *path);
        if (info.flag & 1) return format("encrypted entry '%s'", *path);
        bool directory = !raw.empty() && raw.back() == '/';
        if (!directory) {
            if (path->empty()) return "refused entry name '.'";
            declared += info.uncompressed_size;
            if (info.uncompressed_size > limits.maxBytes || declared > limits.maxBytes)
                return format("more than the %llu bytes allowed", static_cast<unsigned long long>(limits.maxBytes));
        }
        entries.push_back({std::move(*path), directory, info.uncompressed_size});
    }
    return std::nullopt;
}

// Moves what the staging folder holds to the same places below the target.
// Every place is checked first, so that a conflict changes nothing.
std::optional<std::string> moveIntoPlace(const fs::path& staging, const fs::path& target) {
    std::vector<std::pair<fs::path, bool>> items;  // relative path, is a folder
    std::error_code ec;
    // The iterator's paths begin with `staging` as given: no need to resolve
    // each one on the disk to know what lies below it.
    for (fs::recursive_directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec))
        items.emplace_back(it->path().lexically_relative(staging), it->is_directory());
    if (ec) return "cannot read the staging folder";

    std::set<fs::path> checkedFolders;
    auto folderUsable = [&](const fs::path& rel) -> bool {
        fs::path walked;
        for (const auto& part : rel) {
            walked /= part;
            if (checkedFolders.count(walked)) continue;
            auto st = fs::symlink_status(target / walked, ec);
            if (fs::exists(st) && (fs::is_symlink(st) || !fs::is_directory(st))) return false;
            checkedFolders.insert(walked);
        }
        return true;
    };
    for (const auto& [rel, folder] : items) {
        if (folder) {
            if (!folderUsable(rel)) return format("'%s' is in the way of a folder", rel.string());
            continue;
        }
        if (rel.has_parent_path() && !folderUsable(rel.parent_path()))
            return format("'%s' is in the way of a folder", rel.parent_path().string());
        auto st = fs::symlink_status(target / rel, ec);
        if (fs::is_directory(st)) return format("a folder is in the way of '%s'", rel.string());
    }

    for (const auto& [rel, folder] : items) {
        if (folder) {
            fs::create_directory(target / rel, ec);
            if (ec) return format("cannot make the folder '%s'", rel.string());
        } else {
            fs::rename(staging / rel, target / rel, ec);
            if (ec) return format("cannot move '%s' into place", rel.string());
        }
    }
    return std::nullopt;
}

}  // namespace

VDRZipUnpacker::Limits VDRZipUnpacker::Limits::fromSettings() {
    Limits l;
    using platform::system::Settings;
    l.maxEntries = Settings::getCount("store.maxEntries");
    l.maxBytes = Settings::getCount("store.maxUnpackedBytes");
    return l;
}

std::optional<std::string> VDRZipUnpacker::safeRelativePath(std::string_view name) {
    if (name.empty() || name.front() == '/') return std::nullopt;
    if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos) return std::nullopt;
    std::string clean;
    bool first = true;
    std::size_t pos = 0;
    while (pos <= name.size()) {
        std::size_t slash = name.find('/', pos);
        if (slash == std::string_view::npos) slash = name.size();
        std::string_view part = name.substr(pos, slash - pos);
        pos = slash + 1;
        if (first && isDriveSpec(part)) return std::nullopt;
        first = false;
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::nullopt;
        if (!clean.empty()) clean += '/';
        clean += part;
    }
    std::string_view top = std::string_view(clean).substr(0, clean.find('/'));
    if (top == "vdr" || clean == "zentrel.cookies" || clean == "zentrelDownload") return std::nullopt;
    return clean;
}

VDRZipUnpacker::Result VDRZipUnpacker::extractInto(const std::string& archivePath, const std::string& staging,
                                                   const Limits& limits) {
    Archive archive(unzOpen64(archivePath.c_str()));
    if (!archive) return failure("not a zip archive");
    std::vector<Entry> entries;
    if (auto problem = listEntries(archive.get(), limits, entries)) return failure(*problem);

    const fs::path root(staging);
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    Result result;
    std::error_code ec;
    std::size_t index = 0;
    for (int rc = unzGoToFirstFile(archive.get()); rc != UNZ_END_OF_LIST_OF_FILE && index < entries.size();
         rc = unzGoToNextFile(archive.get()), ++index) {
        if (rc != UNZ_OK) return failure("cannot read the archive's directory");
        const Entry& entry = entries[index];
        fs::path place = root / entry.path;
        if (entry.directory) {
            if (!entry.path.empty()) fs::create_directories(place, ec);
            if (ec) return failure(format("cannot make the folder '%s'", entry.path));
            ++result.entries;
            continue;
        }
        fs::create_directories(place.parent_path(), ec);
        if (ec) return failure(format("cannot make the folder of '%s'", entry.path));
        Fd out;
        out.fd = ::open(place.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (out.fd < 0) return failure(format("cannot write '%s'", entry.path));
        if (unzOpenCurrentFile(archive.get()) != UNZ_OK) return failure(format("cannot read '%s'", entry.path));
        std::uint64_t written = 0;
        for (;;) {
            int n = unzReadCurrentFile(archive.get(), buffer.get(), static_cast<unsigned>(kBufferSize));
            if (n < 0) {
                unzCloseCurrentFile(archive.get());
                return failure(format("cannot read '%s'", entry.path));
            }
            if (n == 0) break;
            written += static_cast<std::uint64_t>(n);
            if (written > entry.size || result.bytes + written > limits.maxBytes) {
                unzCloseCurrentFile(archive.get());
                return failure(format("'%s' is larger than the archive says", entry.path));
            }
            if (!platform::system::Files::writeAll(out.fd, {buffer.get(), static_cast<std::size_t>(n)})) {
                unzCloseCurrentFile(archive.get());
                return failure(format("cannot write '%s'", entry.path));
            }
        }
        if (unzCloseCurrentFile(archive.get()) != UNZ_OK) return failure(format("'%s' is damaged", entry.path));
        if (written != entry.size) return failure(format("'%s' is shorter than the archive says", entry.path));
        int fd = out.fd;
        out.fd = -1;
        if (::close(fd) != 0) return failure(format("cannot write '%s'", entry.path));
        result.bytes += written;
        ++result.entries;
    }
    if (index != entries.size()) return failure("the archive's directory changed while it was read");
    result.ok = true;
    return result;
}

VDRZipUnpacker::Result VDRZipUnpacker::unpack(const std::string& archive, const std::string& targetFolder,
                                              const Limits& limits) {
    const fs::path target(targetFolder);
    std::error_code ec;
    fs::create_directories(target, ec);
    const fs::path staging = target / (".unpacking-" + platform::base::newUuidText());
    if (!fs::create_directory(staging, ec) || ec) return failure("cannot make the staging folder");
    struct RemoveStaging {
        const fs::path& path;
        ~RemoveStaging() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } cleanup{staging};

    Result result = extractInto(archive, staging.string(), limits);
    if (!result) return result;
    if (auto problem = moveIntoPlace(staging, target)) return failure(*problem);
    return result;
}
