#include "store/VDRZipUnpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <cstdio>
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

// minizip refuses an archive with no entries, which is still a zip archive:
// nothing but the end record (with its comment), no entry, no directory.
bool isEmptyArchive(const std::string& path) {
    constexpr std::size_t kEndRecord = 22;
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec || size < kEndRecord || size > kEndRecord + 0xffff) return false;
    Fd in;
    in.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) return false;
    unsigned char b[kEndRecord];
    if (::read(in.fd, b, kEndRecord) != static_cast<ssize_t>(kEndRecord)) return false;
    auto u16 = [&](int at) { return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8; };
    auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    return b[0] == 'P' && b[1] == 'K' && b[2] == 5 && b[3] == 6 && u16(4) == 0 && u16(6) == 0 && u16(8) == 0 &&
           u16(10) == 0 && u32(12) == 0 && u32(16) == 0 && kEndRecord + u16(20) == size;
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

// Checks that what the staging folder holds can go to the same places below
// the target: no file where a folder goes, no folder where a file goes, no
// link on the way.
std::optional<std::string> checkPlaces(const fs::path& staging, const fs::path& target) {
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
    return std::nullopt;
}

// Gives the new folder `fresh` what the old one holds and the archive does
// not, as hard links, so that swapping the two keeps every old file.
std::optional<std::string> linkOldInto(const fs::path& old, const fs::path& fresh) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(old, ec), end; !ec && it != end; it.increment(ec)) {
        fs::path rel = it->path().lexically_relative(old);
        std::error_code statEc;
        auto st = it->symlink_status(statEc);
        if (statEc) return format("cannot keep '%s'", rel.string());
        fs::path place = fresh / rel;
        // The archive's own file wins; its folder takes the old content.
        if (fs::exists(fs::symlink_status(place, statEc))) continue;
        bool kept = fs::is_directory(st)
                        ? fs::create_directory(place, statEc) && !statEc
                        : ::linkat(AT_FDCWD, it->path().c_str(), AT_FDCWD, place.c_str(), 0) == 0;
        if (!kept) return format("cannot keep '%s'", rel.string());
    }
    if (ec) return "cannot read the old content";
    return std::nullopt;
}

std::optional<std::string> moveFileByFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        fs::path rel = it->path().lexically_relative(from);
        std::error_code moveEc;
        if (it->is_directory(moveEc)) fs::create_directory(to / rel, moveEc);
        else fs::rename(it->path(), to / rel, moveEc);
        if (moveEc) return format("cannot move '%s' into place", rel.string());
    }
    if (ec) return "cannot read the staging folder";
    return std::nullopt;
}

// Puts one top-level entry of the staging folder in place with one rename,
// so that a crash leaves of it either the old content or the new, never
// neither (a folder that exists is merged with the new one and swapped).
// What was swapped out stays in the staging folder, which goes afterwards.
// Done again after a kill, it ends as once: the merge keeps what it merged.
std::optional<std::string> moveEntry(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    auto st = fs::symlink_status(to, ec);
    if (fs::is_directory(st) && fs::is_directory(fs::symlink_status(from, ec))) {
        if (auto problem = linkOldInto(to, from)) return problem;
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) return std::nullopt;
        if (errno != EINVAL && errno != ENOSYS) return format("cannot move '%s' into place", from.filename().string());
        // A file system that cannot swap: file by file, each old or new.
        return moveFileByFile(from, to);
    }
    fs::rename(from, to, ec);
    if (ec) return format("cannot move '%s' into place", from.filename().string());
    return std::nullopt;
}

// The journal of a move: the top-level entries of the staging folder's
// content, each with the inode it has there. An entry is in place once its
// place in the target has that inode, which a rename and a swap keep, so the
// journal is written once, before the first rename, and never again.
//   vorl-unpack-journal 1
//   INODE NAME            (one line each; "%" and a newline in NAME as %25, %0A)
//   end
constexpr std::string_view kJournalHeader = "vorl-unpack-journal 1\n";
constexpr std::string_view kJournalEnd = "end\n";

struct JournalEntry {
    std::string name;
    unsigned long long inode = 0;
};

std::optional<unsigned long long> inodeOf(const fs::path& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<unsigned long long>(st.st_ino);
}

std::string journalText(const std::vector<JournalEntry>& entries) {
    std::string text(kJournalHeader);
    for (const auto& e : entries) {
        text += std::to_string(e.inode) + ' ';
        for (char c : e.name) {
            if (c == '%') text += "%25";
            else if (c == '\n') text += "%0A";
            else text += c;
        }
        text += '\n';
    }
    text += kJournalEnd;
    return text;
}

std::optional<std::vector<JournalEntry>> parseJournal(std::string_view text) {
    if (!text.starts_with(kJournalHeader) || !text.ends_with(kJournalEnd)) return std::nullopt;
    text.remove_prefix(kJournalHeader.size());
    text.remove_suffix(kJournalEnd.size());
    std::vector<JournalEntry> entries;
    while (!text.empty()) {
        auto eol = text.find('\n');
        if (eol == std::string_view::npos) return std::nullopt;
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol + 1);
        auto space = line.find(' ');
        if (space == 0 || space == std::string_view::npos) return std::nullopt;
        JournalEntry e;
        for (char c : line.substr(0, space)) {
            if (c < '0' || c > '9' || e.inode > (~0ull - 9) / 10) return std::nullopt;
            e.inode = e.inode * 10 + static_cast<unsigned>(c - '0');
        }
        std::string_view name = line.substr(space + 1);
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (name[i] != '%') {
                e.name += name[i];
            } else if (name.substr(i, 3) == "%25") {
                e.name += '%', i += 2;
            } else if (name.substr(i, 3) == "%0A") {
                e.name += '\n', i += 2;
            } else {
                return std::nullopt;
            }
        }
        if (e.name.empty() || e.name == "." || e.name == ".." || e.name.find('/') != std::string::npos ||
            e.name.find('\0') != std::string::npos)
            return std::nullopt;
        entries.push_back(std::move(e));
    }
    return entries;
}

// Moves every entry the journal names that is not in place yet; answers the
// first problem, after trying the others.
std::optional<std::string> finishMove(const fs::path& staging, const fs::path& target,
                                      const std::vector<JournalEntry>& entries) {
    std::optional<std::string> first;
    for (const auto& e : entries) {
        const fs::path to = target / e.name;
        if (inodeOf(to) == e.inode) continue;
        const fs::path from = staging / e.name;
        auto problem = inodeOf(from) == e.inode ? moveEntry(from, to)
                                                : format("'%s' is neither in place nor staged", e.name);
        if (problem && !first) first = std::move(problem);
    }
    return first;
}

// Removes a staging folder so that one killed midway is still known as ours:
// its marker goes last.
void removeStagingFolder(const fs::path& folder) {
    std::error_code ec;
    fs::remove_all(folder / VDRZipUnpacker::kStagingContent, ec);
    fs::remove(folder / VDRZipUnpacker::kStagingJournal, ec);
    fs::remove_all(folder, ec);
}

}  // namespace

VDRZipUnpacker::Leftovers VDRZipUnpacker::mendLeftovers(const std::string& targetFolder) {
    Leftovers mended;
    std::error_code ec;
    std::vector<fs::path> ours;
    for (fs::directory_iterator it(targetFolder, ec), end; !ec && it != end; it.increment(ec)) {
        auto name = it->path().filename().string();
        if (name.rfind(kStagingPrefix, 0) != 0) continue;
        std::error_code statEc;
        if (!fs::is_directory(it->symlink_status(statEc))) continue;
        if (!fs::is_regular_file(fs::symlink_status(it->path() / kStagingMarker, statEc))) continue;
        ours.push_back(it->path());
    }
    for (const auto& folder : ours) {
        // A journal is written once the content is whole: the move had begun.
        auto journal = platform::system::Files::readOwnFile((folder / kStagingJournal).string(),
                                                            platform::system::Files::maxOwnFileBytes());
        if (journal.state != platform::system::Files::OwnFile::State::Missing) {
            auto entries = journal.state == platform::system::Files::OwnFile::State::Read
                               ? parseJournal(journal.bytes)
                               : std::nullopt;
            auto problem = entries ? finishMove(folder / kStagingContent, targetFolder, *entries)
                                   : std::optional<std::string>("its journal cannot be read");
            if (problem) mended.problems.push_back(format("%s: %s", folder.filename().string(), *problem));
            else ++mended.finished;
        }
        removeStagingFolder(folder);
        if (!fs::exists(fs::symlink_status(folder, ec))) ++mended.removed;
    }
    return mended;
}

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
    if (top.substr(0, kStagingPrefix.size()) == kStagingPrefix) return std::nullopt;
    return clean;
}

VDRZipUnpacker::Result VDRZipUnpacker::extractInto(const std::string& archivePath, const std::string& staging,
                                                   const Limits& limits) {
    Archive archive(unzOpen64(archivePath.c_str()));
    if (!archive) {
        if (!isEmptyArchive(archivePath)) return failure("not a zip archive");
        Result empty;
        empty.ok = true;
        return empty;
    }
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
    // The marker sits beside the content, where no entry can land, and no
    // entry's name begins as the folder's does: a leftover is known as ours.
    const fs::path folder = target / (std::string(kStagingPrefix) + platform::base::newUuidText());
    if (!fs::create_directory(folder, ec) || ec) return failure("cannot make the staging folder");
    struct RemoveStaging {
        const fs::path& path;
        ~RemoveStaging() { removeStagingFolder(path); }
    } cleanup{folder};
    const fs::path staging = folder / kStagingContent;
    {
        Fd marker;
        marker.fd = ::open((folder / kStagingMarker).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (marker.fd < 0 || !fs::create_directory(staging, ec) || ec) return failure("cannot make the staging folder");
    }

    Result result = extractInto(archive, staging.string(), limits);
    if (!result) return result;
    if (auto problem = checkPlaces(staging, target)) return failure(*problem);
    std::vector<JournalEntry> entries;
    for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) {
        auto inode = inodeOf(it->path());
        if (!inode) return failure("cannot read the staging folder");
        entries.push_back({it->path().filename().string(), *inode});
    }
    if (ec) return failure("cannot read the staging folder");
    // Before the first rename: from here on a killed run's next start
    // finishes the move.
    if (!platform::system::Files::writeAtomically((folder / kStagingJournal).string(), journalText(entries)))
        return failure("cannot write the journal of the move");
    if (auto problem = finishMove(staging, target, entries)) return failure(*problem);
    return result;
}
