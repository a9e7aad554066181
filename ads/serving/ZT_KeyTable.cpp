/*
 * Hashes keys and builds the slots that find() probes. The constructor starts at the hash masked
 * to the table size and steps on to a free slot, and a lookup follows the same path until it meets
 * the key or an empty slot. The size must therefore stay a power of two, and some slots must stay
 * empty or the probing would not end.
 */
#include "ads/serving/ZT_KeyTable.h"

namespace {

// The two halves of the full product, folded.
std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
}

constexpr std::uint64_t kSeed = 0xa0761d6478bd642full;
constexpr std::uint64_t kOther = 0xe7037ed1a0b428dbull;

}  // namespace

std::uint64_t ZT_KeyTable::hash(std::string_view key) {
    // Keys are short: a few loads (overlapping ones) and one product each
    // eight bytes beyond the first sixteen.
    const char* p = key.data();
    const std::size_t n = key.size();
    // The length goes into the seed because "a" and "aa" load the same bytes below.
    std::uint64_t a = 0, b = 0, seed = kSeed ^ n;
    if (n <= 16) {
        if (n >= 8) {
            a = load<std::uint64_t>(p);
            b = load<std::uint64_t>(p + n - 8);
        } else if (n >= 4) {
            a = load<std::uint32_t>(p);
            b = load<std::uint32_t>(p + n - 4);
        } else if (n > 0) {
            a = (std::uint64_t{static_cast<unsigned char>(p[0])} << 16) |
                (std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) | static_cast<unsigned char>(p[n - 1]);
        }
    } else {
        std::size_t i = 0;
        // Stops once at most 16 bytes remain: for 20 bytes it mixes bytes 0 to 7, and the final
        // loads cover 4 to 19.
        for (; i + 16 < n; i += 8) seed = mix(load<std::uint64_t>(p + i) ^ kOther, seed);
        a = load<std::uint64_t>(p + n - 16);
        b = load<std::uint64_t>(p + n - 8);
    }
    return mix(a ^ kOther, b ^ seed);
}

ZT_KeyTable::ZT_KeyTable(const std::vector<std::string_view>& keys) {
    if (keys.empty()) return;
    // Three keys need 12 slots and get 16.
    std::size_t size = 8;
    while (size < 4 * keys.size()) size *= 2;
    _slots.resize(size);
    for (std::size_t index = 0; index < keys.size(); ++index) {
        const std::string_view key = keys[index];
        const std::uint64_t h = hash(key);
        if (find(key) >= 0) continue;  // listed again: it keeps its first place
        std::size_t at = h & (size - 1);
        while (_slots[at].index != kEmpty) at = (at + 1) & (size - 1);
        _slots[at] = {h, static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(_text.size()), key.size()};
        _text += key;
    }
}
