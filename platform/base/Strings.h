#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Value.h"

namespace platform::base {

// Texts are UTF-8 in std::string. Case helpers work on ASCII letters only.

// Strict UTF-8: none for overlong forms, surrogates, values past U+10FFFF, stray or
// missing continuation bytes.
std::optional<std::string> decodeUtf8(std::string_view bytes);
std::optional<std::string> decodeUtf8(const Data& bytes);
bool isValidUtf8(std::string_view bytes);
Data encodeUtf8(std::string_view text);
// Appends the character `c` in UTF-8; `c` is a Unicode scalar value (at most
// U+10FFFF, not a surrogate).
void appendUtf8(std::string& out, char32_t c);
// Appends `bytes` in standard Base64, "=" padded, without line breaks.
void appendBase64(std::string& out, const std::uint8_t* bytes, std::size_t size);

// Pieces between occurrences of `separator`, empty pieces kept: "a,,b" -> a, "", b;
// "" -> one empty piece; an empty separator gives the whole text.
std::vector<std::string> split(std::string_view text, std::string_view separator);
std::string join(const std::vector<std::string>& pieces, std::string_view separator);

// White space and line ends of Unicode (tab, space, no-break space, the other space
// separators, LF, VT, FF, CR, NEL, line and paragraph separators) cut from both ends.
std::string trimWhitespace(std::string_view text);
bool isWhitespaceOrNewline(char32_t c);

std::string toUpper(std::string_view text);
std::string toLower(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// <0, 0, >0 as a sorts before, with or after b, ASCII letter case ignored.
int compareIgnoringCase(std::string_view a, std::string_view b);

bool contains(std::string_view text, std::string_view part);
bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
// The candidate that the fewest one-letter edits (insert, delete, replace; letter
// case ignored) turn `text` into, the first of equals: the "did you mean" of a
// misspelt name. Empty when there are no candidates.
std::string nearestOf(std::string_view text, const std::vector<std::string>& candidates);

// The integer a text begins with, after blanks and an optional sign; 0 when there is
// none ("12abc" 12, " -7" -7, "x1" 0). Saturates at the type's limits.
std::int64_t leadingInteger(std::string_view text);
int leadingInt(std::string_view text);
// The decimal number a text begins with ("2.5kg" 2.5); 0 when none.
double leadingDouble(std::string_view text);
// Text truth: after blanks, a sign and zeros, true when it starts with Y, y, T, t or 1-9.
bool leadingBool(std::string_view text);
// Hexadecimal digits at the start of the text (after blanks and an optional "0x"),
// reading stops at the first other character; none when there is no digit;
// UINT32_MAX on overflow.
std::optional<std::uint32_t> leadingHex(std::string_view text);

// The text in the ASCII range only; none when another character is in it.
std::optional<std::string> asciiOnly(std::string_view text);

}  // namespace platform::base
