#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

namespace platform::system {

// Property lists: dictionaries, arrays, texts, integers, reals, booleans, dates
// (whole seconds, UTC) and data. Reading takes XML and binary; writing makes XML.
// Texts are kept byte for byte, a NUL included. A corrupt, truncated, missing or
// too deeply nested file reads as none and is never touched.
class PropertyList {
public:
    // Arrays and dictionaries nested deeper than this read as none (and are not
    // written), so a hostile file cannot exhaust the stack.
    static constexpr std::size_t kMaxDepth = 512;

    // Reads a regular file of at most the `system.maxFileBytes` setting; anything
    // else is unreadable. `missing`, when given, tells whether there was no file at
    // all (as opposed to one that could not be read).
    static std::optional<base::Value> read(const std::string& path, bool* missing = nullptr);
    // As read, but none unless the root is a dictionary / an array.
    static std::optional<base::Dictionary> readDictionary(const std::string& path);
    static std::optional<base::Array> readArray(const std::string& path);
    // Atomic XML write (temporary file, then rename). False, with the old file left
    // whole, when the folder is missing, the write fails or the value holds a null.
    static bool write(const std::string& path, const base::Value& value);

    // The same on bytes in memory.
    static std::optional<base::Value> parse(std::string_view bytes);
    static std::optional<std::string> toXml(const base::Value& value);
};

}  // namespace platform::system
