#include "platform/json/Lexical.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace platform::json::detail {

namespace {

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// For a number out of the range of a double: is its magnitude below one?
bool tooSmall(const char* digits, std::ptrdiff_t integerDigits, const char* exponent, const char* end) {
    std::int64_t e = 0;
    if (exponent) {
        for (const char* q = exponent; q != end && e < 1'000'000'000; ++q) e = e * 10 + (*q - '0');
        if (exponent[-1] == '-') e = -e;
    }
    if (*digits != '0') return integerDigits - 1 + e < 0;
    // 0.000ddd: the place of the first nonzero digit.
    std::int64_t place = -1;
    for (const char* q = digits + 2; q != end && *q == '0'; ++q) --place;
    return place + e < 0;
}

}  // namespace

const char* readNumber(const char* const start, const char* const end, Number& out) {
    const char* p = start;
    const bool negative = *p == '-';
    if (negative && ++p == end) return nullptr;
    const char* const digits = p;
    std::uint64_t magnitude = 0;
    if (*p == '0') {
        ++p;
    } else if (isDigit(*p)) {
        do magnitude = magnitude * 10 + static_cast<unsigned>(*p++ - '0');
        while (p != end && isDigit(*p) && p - digits < 19);
        while (p != end && isDigit(*p)) ++p;
    } else {
        return nullptr;
    }
    const std::ptrdiff_t integerDigits = p - digits;
    bool integral = true;
    if (p != end && *p == '.') {
        const char* fraction = ++p;
        while (p != end && isDigit(*p)) ++p;
        if (p == fraction) return nullptr;
        integral = false;
    }
    const char* exponent = nullptr;
    if (p != end && (*p == 'e' || *p == 'E')) {
        if (++p != end && (*p == '+' || *p == '-')) ++p;
        exponent = p;
        while (p != end && isDigit(*p)) ++p;
        if (p == exponent) return nullptr;
        integral = false;
    }

    // Up to 19 digits fit the accumulator; beyond the integer range the
    // number is a real, as Value(uint64) would make it.
    if (integral && integerDigits <= 19) {
        if (!negative && magnitude <= static_cast<std::uint64_t>(INT64_MAX)) {
            out.integral = true;
            out.integer = static_cast<std::int64_t>(magnitude);
            return p;
        }
        if (negative && magnitude <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
            out.integral = true;
            out.integer = static_cast<std::int64_t>(0 - magnitude);
            return p;
        }
    }
    double d = 0;
    auto [last, ec] = std::from_chars(start, p, d);
    if (ec == std::errc::result_out_of_range) {
        // Too small is zero, too large is an error.
        if (!tooSmall(digits, integerDigits, exponent, p)) return nullptr;
        d = negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || last != p) {
        return nullptr;
    }
    out.integral = false;
    out.real = d;
    return p;
}

}  // namespace platform::json::detail
