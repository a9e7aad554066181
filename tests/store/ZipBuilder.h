#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tests {

// Builds real zip archives with minizip, entry by entry, for the tests, the
// fuzz seeds and the benchmarks.
class ZipBuilder {
public:
    // A file entry; level 0 stores it, otherwise deflate at that level.
    ZipBuilder& file(std::string name, std::string content, int level = 6);
    // A folder entry ("a/b/").
    ZipBuilder& folder(std::string name);
    // A symbolic link entry as Unix zip tools write it (the target is the content).
    ZipBuilder& link(std::string name, std::string target);

    // The archive's bytes.
    std::string bytes() const;
    // Writes the archive; throws when it cannot.
    void writeTo(const std::string& path) const;

    // Replaces every occurrence of `from` with `to` (same length) in an
    // archive's bytes: names that minizip cannot write, such as one with a NUL.
    static std::string patched(std::string bytes, const std::string& from, const std::string& to);

private:
    struct Entry {
        std::string name;
        std::string content;
        int level = 6;
        unsigned long externalAttributes = 0;
        bool unix = false;
    };
    std::vector<Entry> _entries;
};

}  // namespace tests
