/*
 * Turns a Value tree into compact JSON text, without white space between tokens. writeValue walks
 * the tree by recursion and passes strings, keys and reals to their own helpers, all of which
 * append to one shared output string. A helper returns false when something has no JSON form, such
 * as a string that is not UTF-8 or a real that is not finite. That false stops the walk at every
 * level, and Writer::write then drops the partial text and answers none.
 */
#include "platform/json/Writer.h"

#include <charconv>
#include <cmath>

namespace platform::json {

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) return 1;
    std::size_t n;
    // These bounds apply to the second byte only; later bytes take the full 80 to BF. For example,
    // E0 80 AF fails because 80 is below A0.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out, since they could only start overlong forms of ASCII characters.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;  // no overlong forms
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // Must precede the reads below: E2 82 at the end of the text needs three bytes and has two, so
    // it gives 0.
    if (i + n > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return n;
}

bool writeString(std::string_view s, std::string& out) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            std::size_t n = utf8Length(s, i);
            if (n == 0) return false;
            out.append(s.substr(i, n));
            i += n;
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
    return true;
}

bool writeReal(double d, std::string& out) {
    if (!std::isfinite(d)) return false;
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // at most 24 characters.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    if (ec != std::errc()) return false;
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    out.append(text);
    // Keep the kind when read back: 12.0 stays a real.
    if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
    return true;
}

bool writeValue(const Value& v, std::string& out) {
    switch (v.kind()) {
        case Value::Kind::Null: out += "null"; return true;
        case Value::Kind::Boolean: out += *v.boolean() ? "true" : "false"; return true;
        case Value::Kind::Integer: {
            // The longest integer, -9223372036854775808, takes 20 characters.
            char buf[24];
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *v.integer());
            out.append(buf, end);
            return ec == std::errc();
        }
        case Value::Kind::Real: return writeReal(*v.real(), out);
        case Value::Kind::String: return writeString(*v.string(), out);
        case Value::Kind::Array: {
            out += '[';
            bool first = true;
            for (const auto& e : *v.array()) {
                if (!first) out += ',';
                first = false;
                if (!writeValue(e, out)) return false;
            }
            out += ']';
            return true;
        }
        case Value::Kind::Object: {
            out += '{';
            bool first = true;
            for (const auto& [k, e] : *v.object()) {
                if (!first) out += ',';
                first = false;
                // A key must be valid UTF-8 just like a string value, or the whole write fails.
                if (!writeString(k, out)) return false;
                out += ':';
                if (!writeValue(e, out)) return false;
            }
            out += '}';
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> Writer::write(const Value& value) {
    // Running out of memory while the text grows also ends as none, so no exception leaves this
    // function.
    try {
        std::string out;
        if (!writeValue(value, out)) return std::nullopt;
        return out;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace platform::json
