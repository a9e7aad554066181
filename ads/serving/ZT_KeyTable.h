#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// A fixed set of keys (member names, mapper rules) in open addressing over
// hashes worked out once: a key of a text costs one hash, shared by every
// table it is looked up in, and nearly always one comparison.
class ZT_KeyTable {
public:
    static std::uint64_t hash(std::string_view key);

    ZT_KeyTable() = default;
    // The index of each key is its place in the list; a key listed twice
    // keeps its first place.
    explicit ZT_KeyTable(const std::vector<std::string_view>& keys);

    // The index of `key` (whose hash is `hash`), or -1.
    std::ptrdiff_t find(std::string_view key, std::uint64_t hash) const {
        if (_slots.empty()) return -1;
        const std::size_t mask = _slots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = _slots[at];
            if (slot.index == kEmpty) return -1;
            if (slot.hash == hash && slot.size == key.size() &&
                std::memcmp(_text.data() + slot.offset, key.data(), key.size()) == 0)
                return slot.index;
        }
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t index = kEmpty;
        std::uint32_t offset = 0;  // of the key in _text
        std::size_t size = 0;
    };
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    std::string _text;         // the keys one after another
    std::vector<Slot> _slots;  // a power of two in size, at most a quarter full; none without keys
};
