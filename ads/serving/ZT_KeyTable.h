#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// A fixed set of keys (the member names of a class) in open addressing over
// hashes worked out once: a key of a text costs one short hash and nearly
// always one comparison.
class ZT_KeyTable {
public:

    ZT_KeyTable() = default;
    // The index of each key is its place in the list; a key listed twice
    // keeps its first place.
    explicit ZT_KeyTable(const std::vector<std::string_view>& keys);

    // Whether two keys are the same; short ones are compared in place,
    // without a call.
    static bool equal(std::string_view a, std::string_view b) {
        return a.size() == b.size() && same(a.data(), b);
    }

    // The index of `key`, or -1.
    std::ptrdiff_t find(std::string_view key) const {
        if (_slots.empty()) return -1;
        const std::uint64_t hash = ZT_KeyTable::hash(key);
        const std::size_t mask = _slots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = _slots[at];
            if (slot.index == kEmpty) return -1;
            if (slot.hash == hash && slot.size == key.size() && same(_text.data() + slot.offset, key))
                return slot.index;
        }
    }

private:
    static std::uint64_t hash(std::string_view key);
    static bool same(const char* stored, std::string_view key) {
        const char* p = key.data();
        const std::size_t n = key.size();
        if (n > 16) return std::memcmp(stored, p, n) == 0;
        if (n >= 8) return load<std::uint64_t>(stored) == load<std::uint64_t>(p) &&
                           load<std::uint64_t>(stored + n - 8) == load<std::uint64_t>(p + n - 8);
        if (n >= 4) return load<std::uint32_t>(stored) == load<std::uint32_t>(p) &&
                           load<std::uint32_t>(stored + n - 4) == load<std::uint32_t>(p + n - 4);
        for (std::size_t i = 0; i < n; ++i)
            if (stored[i] != p[i]) return false;
        return true;
    }
    template <typename T>
    static T load(const char* p) {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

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
