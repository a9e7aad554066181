#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Unpacks a zip archive below a folder, all or nothing: every entry is first
// extracted into a staging folder inside the target, and only when all of
// them succeeded are they moved to their relative paths (overwriting older
// files), one top-level entry at a time with one rename each. A journal of
// the move, written beside the content before the first rename, lets the
// next start finish a move that a kill cut short (mendLeftovers). Entries
// that would land outside the target, links, and the system's own files are
// refused, and so is the whole archive.
class VDRZipUnpacker {
public:
    // A staging folder is named "<prefix><UUID>" and holds the marker file
    // beside its "content" folder, and the journal once the move begins.
    static constexpr std::string_view kStagingPrefix = ".unpacking-";
    static constexpr const char* kStagingMarker = "staging-of-the-content-store";
    static constexpr const char* kStagingContent = "content";
    static constexpr const char* kStagingJournal = "journal";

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

    // What an unpack killed midway left in the target: its staging folders
    // (only folders of the name that hold the marker). One with a journal
    // holds the whole new content and its move had begun: the move is
    // finished. Each then goes.
    struct Leftovers {
        std::size_t finished = 0;  // moves finished
        std::size_t removed = 0;   // staging folders gone
        // "FOLDER: why" of each move that could not be finished.
        std::vector<std::string> problems;
    };
    static Leftovers mendLeftovers(const std::string& targetFolder);

    // The entry name as a clean relative path ("a/./b//c" gives "a/b/c"), or
    // none when the name is refused: empty, absolute, with a ".." part, a
    // backslash, a drive prefix or a NUL, or one of the system's own files
    // ("zentrel.cookies", "zentrelDownload", anything under "vdr/"), or a
    // top level named as the staging folders are. A directory name keeps no
    // trailing "/"; "./" gives "".
    static std::optional<std::string> safeRelativePath(std::string_view entryName);
};
