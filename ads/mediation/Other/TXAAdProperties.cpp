/*
 * Reads loosely typed JSON members as the kinds an adapter asks for. fromJSONText turns the text
 * into members and find picks one by key. number does the conversion that boolean, integer and
 * size build on, the last two adding a range check; text and scalar look at the value's kind
 * themselves. Nothing is cached, so a reader sees what set last stored.
 */
#include "ads/mediation/Other/TXAAdProperties.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "ads/serving/ZT_NSStringJSONSerializable.h"
#include "platform/base/Strings.h"

namespace {

// A decimal number and nothing else around the blanks: [+-] digits [. digits] [e [+-] digits].
std::optional<double> decimal(const std::string& text) {
    std::string t = platform::base::trimWhitespace(text);
    std::size_t i = 0, n = t.size();
    // Moves i past a run of digits and returns its length, so 0 means that none stood there.
    auto digits = [&] {
        std::size_t start = i;
        while (i < n && t[i] >= '0' && t[i] <= '9') ++i;
        return i - start;
    };
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t whole = digits(), fraction = 0;
    if (i < n && t[i] == '.') {
        ++i;
        fraction = digits();
    }
    // One side of the point is enough: "5." and ".5" pass, while ".", "+" and blank text stop
    // here, as do "inf" and "nan".
    if (whole + fraction == 0) return std::nullopt;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() == 0) return std::nullopt;
    }
    // Anything left over refuses the whole text: "12abc" stops at i = 2 of 5, "0x10" at the x.
    if (i != n) return std::nullopt;
    // std::from_chars takes a leading minus but not a plus, so the plus is skipped.
    const char* first = t.data() + (t[0] == '+' ? 1 : 0);
    double value = 0;
    auto [end, ec] = std::from_chars(first, t.data() + n, value);
    // Well-formed text can still be too large for a double, as "1e999" is.
    if (ec != std::errc() || end != t.data() + n || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

TXAAdProperties TXAAdProperties::fromJSONText(const std::string& text) {
    if (text.empty()) return {};
    ZT_Value parsed = ZT_NSStringJSONSerializable(text).JSONValue();
    if (!parsed.isMap()) return {};
    return TXAAdProperties(parsed.asMap());
}

const ZT_Value* TXAAdProperties::find(const std::string& key) const {
    for (auto it = _members.rbegin(); it != _members.rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

// Updates every duplicate of the key. The loop copies the value, so it is still whole when a new
// member is appended.
void TXAAdProperties::set(const std::string& key, ZT_Value value) {
    for (auto& [k, v] : _members)
        if (k == key) v = value;
    if (!contains(key)) _members.emplace_back(key, std::move(value));
}

std::optional<double> TXAAdProperties::number(const std::string& key) const {
    const ZT_Value* v = find(key);
    if (!v) return std::nullopt;
    switch (v->kind()) {
    case ZT_Value::Kind::Integer: return static_cast<double>(v->asInteger());
    case ZT_Value::Kind::Real: return std::isfinite(v->asReal()) ? std::optional(v->asReal()) : std::nullopt;
    case ZT_Value::Kind::Boolean: return v->asBoolean() ? 1.0 : 0.0;
    case ZT_Value::Kind::Text: return decimal(v->asText());
    default: return std::nullopt;
    }
}

std::optional<bool> TXAAdProperties::boolean(const std::string& key) const {
    // Numbers go first, so the text "0" is false and "2" is true; words are tried when there is no
    // number.
    if (auto n = number(key)) return *n != 0;
    const ZT_Value* v = find(key);
    if (!v || !v->isText()) return std::nullopt;
    std::string word = platform::base::toLower(platform::base::trimWhitespace(v->asText()));
    if (word == "true" || word == "yes") return true;
    if (word == "false" || word == "no") return false;
    return std::nullopt;
}

std::optional<std::int32_t> TXAAdProperties::integer(const std::string& key) const {
    auto n = number(key);
    // A double holds both limits exactly. Truncating before the comparison lets 2147483647.5
    // through as 2147483647, and the cast below cannot overflow.
    constexpr double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
    if (!n || std::trunc(*n) < lo || std::trunc(*n) > hi) return std::nullopt;
    return static_cast<std::int32_t>(std::trunc(*n));
}

std::optional<float> TXAAdProperties::size(const std::string& key) const {
    auto n = number(key);
    // Out of range is refused, not clamped: 0.5 and 2048.5 both read as absent.
    if (!n || *n < 1 || *n > kLargestSide) return std::nullopt;
    return static_cast<float>(*n);
}

std::optional<std::string> TXAAdProperties::text(const std::string& key) const {
    const ZT_Value* v = find(key);
    if (!v || !v->isText()) return std::nullopt;
    return v->asText();
}

std::optional<ZT_Value> TXAAdProperties::scalar(const std::string& key) const {
    const ZT_Value* v = find(key);
    if (!v) return std::nullopt;
    switch (v->kind()) {
    case ZT_Value::Kind::Text:
    case ZT_Value::Kind::Integer:
    case ZT_Value::Kind::Real:
    case ZT_Value::Kind::Boolean: return *v;
    default: return std::nullopt;
    }
}
