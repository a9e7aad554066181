/*
 * Makes a random UUID text from two 64-bit draws, stored high byte first, with the version and
 * variant bits set before printing.
 */
#include "platform/base/Uuid.h"

#include <cstdint>

#include "platform/base/Random.h"

namespace platform::base {

std::string newUuidText() {
    std::uint8_t b[16];
    std::uint64_t hi = Random::next64(), lo = Random::next64();
    for (int i = 0; i < 8; ++i) {
        b[i] = static_cast<std::uint8_t>(hi >> (56 - 8 * i));
        b[8 + i] = static_cast<std::uint8_t>(lo >> (56 - 8 * i));
    }
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    // Keeps the low six bits under a top of 10: 0xFF becomes 0xBF.
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // variant 1
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    s.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens before these bytes give groups of 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += hex[b[i] >> 4];
        s += hex[b[i] & 0x0F];
    }
    return s;
}

}  // namespace platform::base
