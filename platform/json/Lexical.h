#pragma once
#include <cstdint>
#include <string_view>

// What both parsers share.
namespace platform::json::detail {

// A number read: an integer when the text has no fraction or exponent and
// fits 64 bits signed, else a real.
struct Number {
    bool integral = true;
    std::int64_t integer = 0;
    double real = 0;
};

// One JSON number starting at p (before end). A real beyond the range of a
// double is an error, one too small for it is a signed zero. Answers the
// first byte past the number, or nullptr when the grammar fails.
const char* readNumber(const char* p, const char* end, Number& out);

// One bit of 64 per key, so that most new keys of an object skip the search
// for a repeat.
inline std::uint64_t keyBit(std::string_view key) {
    if (key.empty()) return 1;
    const auto h = key.size() * 0x9E3779B1u + static_cast<unsigned char>(key.front()) * 0x85EBCA77u +
                   static_cast<unsigned char>(key.back()) * 0xC2B2AE3Du;
    return std::uint64_t{1} << ((h >> 7) & 63);
}

}  // namespace platform::json::detail
