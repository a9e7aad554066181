/*
 * Text helpers over UTF-8 bytes: they check and write encodings, cut and join, compare without
 * letter case, and read a number from the front of a text. One strict decoder, nextCodePoint,
 * stands under both validation and white-space handling, so malformed bytes fail the first and end
 * the second. The number readers step over blanks with skipBlanks and then read as far as the text
 * fits. No state is kept between calls.
 */
#include "platform/base/Strings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace platform::base {

namespace {
// Decodes one code point at `i`; false (i unchanged) when the bytes there are not
// well-formed UTF-8.
bool nextCodePoint(std::string_view s, std::size_t& i, char32_t& out) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // Read without a bounds check: callers must pass an i below s.size().
    unsigned char c = b(i);
    if (c < 0x80) {
        out = c;
        ++i;
        return true;
    }
    int len;
    char32_t cp, min;
    // The lead byte gives the length and the top bits of the value; min is the smallest value that
    // needs this length. For C3 A9, cp starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
    if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return false;
    }
    if (i + len > s.size()) return false;
    for (int k = 1; k < len; ++k) {
        unsigned char cc = b(i + k);
        if ((cc & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // A value below min was written in more bytes than it needs: C0 AF decodes to 0x2F, which is
    // under 0x80, and is refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out = cp;
    i += len;
    return true;
}

// Start of the code point that ends at `end` (exclusive), or npos.
std::size_t previousCodePoint(std::string_view s, std::size_t end, char32_t& out) {
    std::size_t start = end;
    // Steps back over continuation bytes to a possible lead byte, four bytes at most since no
    // character is longer.
    for (int k = 0; k < 4 && start > 0; ++k) {
        --start;
        if ((static_cast<unsigned char>(s[start]) & 0xC0) != 0x80) break;
    }
    std::size_t i = start;
    // Decoding forward again must land exactly on end. In C3 A9 80 with end 3 the walk stops at
    // C3, but the character ends at 2, so the stray last byte gives npos.
    if (nextCodePoint(s, i, out) && i == end) return start;
    return std::string_view::npos;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::size_t skipBlanks(std::string_view s, std::size_t i = 0) {
    while (i < s.size()) {
        char32_t c;
        std::size_t j = i;
        // j moves ahead on its own, so i stays in front of the first character that is not blank,
        // or of a malformed byte.
        if (!nextCodePoint(s, j, c) || !isWhitespaceOrNewline(c)) break;
        i = j;
    }
    return i;
}
}  // namespace

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    char32_t c;
    while (i < bytes.size())
        if (!nextCodePoint(bytes, i, c)) return false;
    return true;
}

std::optional<std::string> decodeUtf8(std::string_view bytes) {
    if (!isValidUtf8(bytes)) return std::nullopt;
    return std::string(bytes);
}

std::optional<std::string> decodeUtf8(const Data& bytes) {
    return decodeUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Data encodeUtf8(std::string_view text) { return Data(text.begin(), text.end()); }

void appendBase64(std::string& out, const std::uint8_t* bytes, std::size_t size) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Four characters for every three bytes begun: 4 bytes need 4 * (6 / 3) = 8.
    out.reserve(out.size() + 4 * ((size + 2) / 3));
    for (std::size_t i = 0; i < size; i += 3) {
        // Up to three bytes are packed into 24 bits and read out as four 6-bit indexes; absent
        // bytes count as zero and their characters become "=". The single byte 0x4D gives indexes
        // 19 and 16, so "TQ==".
        std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        if (i + 1 < size) v |= std::uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < size) v |= bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < size ? kAlphabet[v & 63] : '=';
    }
}

// The branch picks the length, then the value is spread over it six bits at a time from the right.
// U+20AC takes three bytes: 0xE0|2, 0x80|2, 0x80|0x2C, which is E2 82 AC. The range of c is not
// checked here.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        const char b[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(b, 2);
    } else if (c < 0x10000) {
        const char b[3] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (c & 0x3F))};
        out.append(b, 3);
    } else {
        const char b[4] = {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                           static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(b, 4);
    }
}

std::vector<std::string> split(std::string_view text, std::string_view sep) {
    std::vector<std::string> out;
    // An empty separator would be found at start again and again without moving on, and the loop
    // would not end.
    if (sep.empty()) {
        out.emplace_back(text);
        return out;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, at - start));
        // The search goes on behind the separator, so matches never overlap; a separator at the
        // very end leaves one last empty piece.
        start = at + sep.size();
    }
}

std::string join(const std::vector<std::string>& pieces, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i) out += sep;
        out += pieces[i];
    }
    return out;
}

bool isWhitespaceOrNewline(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
        case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string trimWhitespace(std::string_view text) {
    // The front is cut first. For a text of blanks begin is then already the end, and the loop
    // from the back does not run.
    std::size_t begin = skipBlanks(text);
    std::size_t end = text.size();
    while (end > begin) {
        char32_t c;
        std::size_t start = previousCodePoint(text, end, c);
        if (start == std::string_view::npos || start < begin || !isWhitespaceOrNewline(c)) break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string toUpper(std::string_view text) {
    std::string s(text);
    for (auto& c : s) c = asciiUpper(c);
    return s;
}

std::string toLower(std::string_view text) {
    std::string s(text);
    for (auto& c : s) c = asciiLower(c);
    return s;
}

int compareIgnoringCase(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is
        // signed on the platform.
        auto x = static_cast<unsigned char>(asciiLower(a[i]));
        auto y = static_cast<unsigned char>(asciiLower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // All shared bytes are equal here, so the shorter text sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && compareIgnoringCase(a, b) == 0;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
bool startsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
bool endsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty search text matches everywhere without advancing, so the text is returned
    // unchanged.
    if (from.empty()) return std::string(text);
    std::string out;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(from, start);
        if (at == std::string_view::npos) break;
        out.append(text.substr(start, at - start));
        // Only the source text is searched, so a replacement that contains `from` is not replaced
        // again.
        out.append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

namespace {
// Edit distance in one row of memory: after round i, row[j] is the cost of turning the first i
// bytes of a into the first j bytes of b.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    // From an empty text, j bytes take j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Keeps the previous round's row[j - 1], which the loop overwrites before the next column
        // needs it.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            // tolower is undefined for negative values other than EOF, hence the casts.
            bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
            // The cheapest of deleting from a, inserting from b, and replacing, which is free for
            // equal letters. "cat" to "cart" costs 1, the inserted r.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}
}  // namespace

std::string nearestOf(std::string_view text, const std::vector<std::string>& candidates) {
    std::string best;
    std::size_t bestDistance = std::numeric_limits<std::size_t>::max();
    for (const auto& candidate : candidates) {
        std::size_t d = editDistance(text, candidate);
        // Strictly less, so an earlier candidate wins a tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    }
    return best;
}

std::int64_t leadingInteger(std::string_view text) {
    std::size_t i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    using L = std::numeric_limits<std::int64_t>;
    // A negative number is built up below zero, because the lowest value has no positive
    // counterpart to negate.
    std::int64_t v = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int d = text[i] - '0';
        // Further digits are passed over, so the limit already reached stays.
        if (saturated) continue;
        // Tested before multiplying, since signed overflow is undefined. With v =
        // 922337203685477580 a next digit 7 still fits and gives the maximum, while 8 lowers the
        // bound to ...579 and saturates.
        if (!negative && v > (L::max() - d) / 10) {
            v = L::max(), saturated = true;
        } else if (negative && v < (L::min() + d) / 10) {
            v = L::min(), saturated = true;
        } else {
            v = v * 10 + (negative ? -d : d);
        }
    }
    return v;
}

int leadingInt(std::string_view text) {
    // The wide result is already saturated, so clamping it once more covers numbers of every
    // length.
    std::int64_t v = leadingInteger(text);
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

double leadingDouble(std::string_view text) {
    std::size_t i = skipBlanks(text);
    // from_chars accepts a leading minus but no plus.
    if (i < text.size() && text[i] == '+') ++i;
    std::string_view rest = text.substr(i);
    if (rest.size() >= 1 && rest[0] == '+') return 0.0;  // "++1"
    double d = 0.0;
    auto res = std::from_chars(rest.data(), rest.data() + rest.size(), d, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves d alone then; saturate by sign like strtod.
        return (!rest.empty() && rest[0] == '-') ? -HUGE_VAL : HUGE_VAL;
    }
    if (res.ec != std::errc()) return 0.0;
    // "inf"/"nan" are not numbers of a text here.
    if (!std::isfinite(d)) return 0.0;
    return d;
}

bool leadingBool(std::string_view text) {
    std::size_t i = skipBlanks(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    if (i >= text.size()) return false;
    char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::optional<std::uint32_t> leadingHex(std::string_view text) {
    std::size_t i = skipBlanks(text);
    auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    // The prefix is skipped only when a digit follows it. In "0xZ" the 0 itself is the number and
    // reading stops at x.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && isHex(text[i + 2]))
        i += 2;
    if (i >= text.size() || !isHex(text[i])) return std::nullopt;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t v = 0;
    for (; i < text.size() && isHex(text[i]); ++i) {
        char c = text[i];
        // isHex has passed, so whatever lies above '9' is a letter.
        int d = c <= '9' ? c - '0' : (asciiLower(c) - 'a' + 10);
        // v is at most 32 bits wide before this step, so v * 16 + 15 fits in 64 bits; once at kMax
        // it stays there.
        v = std::min(kMax, v * 16 + d);  // saturates on overflow
    }
    return static_cast<std::uint32_t>(v);
}

// Looking at bytes is enough: in UTF-8 every byte of a character beyond ASCII is 0x80 or higher.
std::optional<std::string> asciiOnly(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    return std::string(text);
}

}  // namespace platform::base
