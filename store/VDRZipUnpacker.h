#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Unpacks a zip archive below a folder, all or nothing: every entry is first
// extracted into a staging folder inside the target, and only when all of
// them succeeded are they moved to their relative paths (overwriting older
// files). Entries that would land outside the target, links, and the
// system's own files are refused, and so is the whole archive.
class VDRZipUnpacker {
public:
    struct Limits {
        std::uint64_t maxEntries = 10000;
        std::uint64_t maxBytes = 256ull << 20;
        // The settings "store.maxEntries" and "store.maxUnpackedBytes".
        static Limits fromSettings();
    };

    struct Result {
        bool ok = false;
        // Why it failed, for the log.
        std::string error;
        std::uint64_t entries = 0;
        std::uint64_t bytes = 0;
        explicit operator bool() const { return ok; }
    };

    static Result unpack(const std::string& archive, const std::string& targetFolder, const Limits& limits);

    // The first half of unpack: every entry below `staging` (an existing,
    // empty folder), nothing elsewhere. On failure part of it may be there.
    static Result extractInto(const std::string& archive, const std::string& staging, const Limits& limits);

    // The entry name as a clean relative path ("a/./b//c" gives "a/b/c"), or
    // none when the name is refused: empty, absolute, with a ".." part, a
    // backslash, a drive prefix or a NUL, or one of the system's own files
    // ("zentrel.cookies", "zentrelDownload", anything under "vdr/"). A
    // directory name keeps no trailing "/"; "./" gives "".
    static std::optional<std::string> safeRelativePath(std::string_view entryName);
};
