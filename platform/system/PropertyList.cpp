/*
 * Turns values into property lists and back: the XML form is written and read here, while the
 * binary form is recognised and handed to its own parser. Writing recurses over the value into one
 * string, and a single value without an XML form makes the whole result fail. Reading moves one
 * cursor forward over the bytes and keeps the open containers on an explicit stack. The file
 * functions go through Files, which caps the size read and replaces the old file in one rename.
 */
#include "platform/system/PropertyList.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/base/Strings.h"
#include "platform/system/Files.h"
#include "platform/system/PropertyListBinary.h"

namespace platform::system {

using base::Value;

namespace {
using detail::kReferenceDate;

// ---- Dates and data as the XML form writes them ----

// "2023-11-14T22:13:20Z" from whole seconds since 1970.
std::string dateText(std::int64_t seconds) {
    using namespace std::chrono;
    sys_seconds t{std::chrono::seconds(seconds)};
    // floor rounds towards the past, so the time of day is never negative: -1 gives 1969-12-31 and
    // 23:59:59.
    sys_days day = floor<days>(t);
    year_month_day ymd{day};
    hh_mm_ss<std::chrono::seconds> time{t - day};
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()));
    return out;
}

// The reverse; a fraction of a second is dropped.
std::optional<double> parseDate(std::string_view t) {
    // Reads exactly `n` digits starting at `at`. It checks the length itself, so it may be called
    // before the size of the text is known.
    auto digits = [&](std::size_t at, std::size_t n, int& out) {
        if (at + n > t.size()) return false;
        out = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, s;
    // Each field has a fixed place. The size test comes before the first direct index, and 20 is
    // the shortest form: 19 characters of date and time plus the "Z".
    if (!digits(0, 4, y) || t.size() < 20 || t[4] != '-' || !digits(5, 2, mo) || t[7] != '-' || !digits(8, 2, d) ||
        t[10] != 'T' || !digits(11, 2, h) || t[13] != ':' || !digits(14, 2, mi) || t[16] != ':' || !digits(17, 2, s))
        return std::nullopt;
    std::size_t i = 19;
    if (t[i] == '.') {
        // In "2023-11-14T22:13:20.5Z" this moves from the "." at 19 to the "Z" at 21.
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9';) ++i;
    }
    // The length is compared first, since after a fraction `i` may stand at the end, where t[i]
    // must not be read. Second 60 is let through for leap seconds and simply runs into the next
    // minute.
    if (i + 1 != t.size() || t[i] != 'Z' || h > 23 || mi > 59 || s > 60) return std::nullopt;
    using namespace std::chrono;
    year_month_day ymd{year(y), month(unsigned(mo)), day(unsigned(d))};
    // Refuses days the calendar lacks, such as 31 April or 29 February 2023.
    if (!ymd.ok()) return std::nullopt;
    auto since1970 = sys_days(ymd).time_since_epoch();
    // 1970-01-02T01:00:00Z gives 86400 + 3600 = 90000.
    return double(duration_cast<std::chrono::seconds>(since1970).count()) + h * 3600.0 + mi * 60.0 + s;
}

// A character's position here is its six-bit value: "A" is 0, "/" is 63.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Base64 with white space anywhere (writers wrap long data); padding optional.
std::optional<base::Data> parseBase64(std::string_view t) {
    base::Data out;
    // Collects six bits per character until four characters make three bytes. "TWFu" has the
    // values 19, 22, 5 and 46, together 0x4D616E, which comes out as "Man".
    std::uint32_t bits = 0;
    int count = 0;
    bool padded = false;
    for (char c : t) {
        if (isXmlSpace(c)) continue;
        if (c == '=') {
            padded = true;
            continue;
        }
        // strchr would find the terminator of kBase64 for a NUL, so a NUL is turned away
        // beforehand.
        const char* at = c ? std::strchr(kBase64, c) : nullptr;
        // After the first "=" only white space and further "=" may follow.
        if (!at || padded) return std::nullopt;
        bits = (bits << 6) | std::uint32_t(at - kBase64);
        if (++count == 4) {
            out.push_back(std::uint8_t(bits >> 16));
            out.push_back(std::uint8_t(bits >> 8));
            out.push_back(std::uint8_t(bits));
            bits = 0;
            count = 0;
        }
    }
    // A lone character left over carries six bits, too few for a byte.
    if (count == 1) return std::nullopt;
    // Two characters hold 12 bits, of which the low four are filler: "TQ==" gives 1232, and 1232
    // >> 4 is 77, "M".
    if (count == 2) out.push_back(std::uint8_t(bits >> 4));
    if (count == 3) {
        // Three characters hold 18 bits: two bytes and two bits of filler.
        out.push_back(std::uint8_t(bits >> 10));
        out.push_back(std::uint8_t(bits >> 2));
    }
    return out;
}

std::string_view trimmed(std::string_view t) {
    while (!t.empty() && isXmlSpace(t.front())) t.remove_prefix(1);
    while (!t.empty() && isXmlSpace(t.back())) t.remove_suffix(1);
    // Still a view into the caller's text, so it must not outlive that text.
    return t;
}

// Decimal (or "0x" hexadecimal) with an optional sign; values past INT64_MAX wrap,
// as unsigned ones do in the format.
std::optional<std::int64_t> parseInteger(std::string_view t) {
    t = trimmed(t);
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    int radix = 10;
    // Needs a digit after the prefix. A bare "0x" is read as decimal, stops at the "x" and is
    // refused below.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        radix = 16;
        t.remove_prefix(2);
    }
    // Read as unsigned so that the upper half of the range fits: "18446744073709551615" is
    // accepted and becomes -1. It also means from_chars takes no second sign, as in "--5".
    std::uint64_t u = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), u, radix);
    // Reading must reach the end of the text, so "12abc" is refused rather than cut to 12.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    if (negative) {
        // A negative number may be one larger in size than INT64_MAX, which lets
        // "-9223372036854775808" in.
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1) return std::nullopt;
        // Negated while still unsigned, because 2^63 has no positive signed form.
        return std::int64_t(0 - u);
    }
    return static_cast<std::int64_t>(u);
}

std::optional<double> parseReal(std::string_view t) {
    t = trimmed(t);
    // from_chars accepts no leading plus, yet appendValue writes "+infinity", which has to read
    // back.
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    double d = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return d;
}

// ---- Writing ----

void appendEscaped(std::string_view text, std::string& out) {
    // Every other byte, a NUL or one that is not UTF-8 included, is written as it
    // is, so that the reader below gives back exactly the same text.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
}

// `depth` counts the containers around `v` and is also the number of tabs. On false, `out` may end
// in a half-written element, so the caller has to drop it.
bool appendValue(const Value& v, std::size_t depth, std::string& out) {
    auto indent = [&] { out.append(depth, '\t'); };
    switch (v.type()) {
        // Null has no element in this form; one anywhere inside makes the whole list fail.
        case Value::Type::Null: return false;
        case Value::Type::Boolean:
            indent();
            out += v.boolValue() ? "<true/>\n" : "<false/>\n";
            return true;
        case Value::Type::Integer:
            indent();
            out += "<integer>" + std::to_string(v.integerValue()) + "</integer>\n";
            return true;
        case Value::Type::Real: {
            double d = v.doubleValue();
            indent();
            out += "<real>";
            if (std::isnan(d)) {
                out += "nan";
            } else if (std::isinf(d)) {
                out += d > 0 ? "+infinity" : "-infinity";
            } else {
                char buf[32];
                // Gives the shortest text that reads back as the same double, at most 24
                // characters, so the buffer suffices.
                auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
                out.append(buf, end);
            }
            out += "</real>\n";
            return true;
        }
        case Value::Type::Text:
            indent();
            out += "<string>";
            appendEscaped(*v.text(), out);
            out += "</string>\n";
            return true;
        case Value::Type::Data:
            indent();
            out += "<data>";
            base::appendBase64(out, v.data()->data(), v.data()->size());
            out += "</data>\n";
            return true;
        case Value::Type::Date: {
            // Whole seconds, held to the 32-bit range from the reference date that
            // every reader of the format takes.
            double s = std::floor(v.date()->secondsSince1970() - kReferenceDate);
            constexpr double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
            // Without the NaN test std::max would answer `lo`, the earliest date; 0 stands for the
            // reference date itself.
            s = std::isnan(s) ? 0 : std::min(hi, std::max(lo, s));
            indent();
            out += "<date>" + dateText(static_cast<std::int64_t>(s + kReferenceDate)) + "</date>\n";
            return true;
        }
        case Value::Type::Array:
        case Value::Type::Dictionary: {
            // The reader's stack has the same bound, so nothing written here is too deep to be
            // read back.
            if (depth >= PropertyList::kMaxDepth) return false;
            const bool isArray = v.isArray();
            const char* tag = isArray ? "array" : "dict";
            indent();
            if (isArray ? v.array()->empty() : v.dictionary()->empty()) {
                out += std::string("<") + tag + "/>\n";
                return true;
            }
            out += std::string("<") + tag + ">\n";
            if (isArray) {
                for (const auto& e : *v.array())
                    if (!appendValue(e, depth + 1, out)) return false;
            } else {
                for (const auto& [k, e] : *v.dictionary()) {
                    out.append(depth + 1, '\t');
                    out += "<key>";
                    appendEscaped(k, out);
                    out += "</key>\n";
                    // The key written just before has no value on this path, which is harmless
                    // only because toXml throws the text away.
                    if (!appendValue(e, depth + 1, out)) return false;
                }
            }
            indent();
            out += std::string("</") + tag + ">\n";
            return true;
        }
    }
    return false;
}

// ---- Reading the XML form ----

// A forgiving reader of the XML form: it takes any bytes in texts (a NUL, bytes
// that are not UTF-8), comments, processing instructions and a document type,
// and builds the value without recursion, so nesting is limited only by
// kMaxDepth.
class XmlReader {
public:
    // Keeps a view and copies nothing. Tag names are views into the same bytes, which must stay
    // alive while the reader works.
    explicit XmlReader(std::string_view s) : _s(s) {}

    std::optional<Value> parse() {
        // A UTF-8 byte order mark before the first markup is stepped over.
        if (_s.substr(0, 3) == "\xEF\xBB\xBF") _i = 3;
        if (!skipMisc()) return std::nullopt;
        if (startsWith("<!DOCTYPE")) {
            if (!skipDoctype() || !skipMisc()) return std::nullopt;
        }
        Tag tag;
        // The outermost element must be an opening <plist>; <plist/> holds no value and is
        // refused.
        if (!readTag(tag) || tag.closing || tag.empty || tag.name != "plist") return std::nullopt;
        auto root = readBody();
        if (!root) return std::nullopt;
        // Only white space, comments and NULs may follow.
        for (;;) {
            while (_i < _s.size() && (isXmlSpace(_s[_i]) || _s[_i] == '\0')) ++_i;
            if (_i == _s.size()) return root;
            // Tested first because skipMisc answers true without moving when other text stands
            // here, and the loop would never end.
            if (!startsWith("<!--") && !startsWith("<?")) return std::nullopt;
            if (!skipMisc()) return std::nullopt;
        }
    }

private:
    struct Tag {
        std::string_view name;
        bool closing = false;
        bool empty = false;  // <name/>
    };
    // A container whose closing tag is still to come. Only the member that `isDict` selects is
    // filled, and `key` is set just between a <key> and its value.
    struct Frame {
        bool isDict = false;
        base::Array array;
        base::Dictionary dict;
        std::optional<std::string> key;
    };

    // Near the end substr gives a shorter text, so the comparison is false rather than out of
    // range.
    bool startsWith(std::string_view p) const { return _s.substr(_i, p.size()) == p; }

    bool skipPast(std::string_view end) {
        // When `end` is not found the cursor stays where it was and the parse fails.
        auto at = _s.find(end, _i);
        if (at == std::string_view::npos) return false;
        _i = at + end.size();
        return true;
    }

    // White space, comments and processing instructions.
    bool skipMisc() {
        for (;;) {
            while (_i < _s.size() && isXmlSpace(_s[_i])) ++_i;
            if (startsWith("<!--")) {
                if (!skipPast("-->")) return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>")) return false;
            } else {
                return true;
            }
        }
    }

    bool skipDoctype() {
        // A ">" inside the square brackets does not end the document type: `<!DOCTYPE plist
        // [<!ENTITY a "b">]>` ends at its last one. Entities declared there are not remembered, so
        // readEntity refuses them.
        int brackets = 0;
        for (; _i < _s.size(); ++_i) {
            char c = _s[_i];
            if (c == '[') ++brackets;
            else if (c == ']') --brackets;
            else if (c == '>' && brackets <= 0) {
                ++_i;
                return true;
            }
        }
        return false;
    }

    bool readTag(Tag& tag) {
        if (_i >= _s.size() || _s[_i] != '<') return false;
        ++_i;
        tag = Tag{};
        if (_i < _s.size() && _s[_i] == '/') {
            tag.closing = true;
            ++_i;
        }
        std::size_t start = _i;
        while (_i < _s.size() && (std::isalnum(static_cast<unsigned char>(_s[_i])) || _s[_i] == '_' || _s[_i] == '-' ||
                                  _s[_i] == ':' || _s[_i] == '.'))
            ++_i;
        tag.name = _s.substr(start, _i - start);
        // Also refuses "<!" and "<?", so callers must have dealt with comments and instructions
        // before.
        if (tag.name.empty()) return false;
        // Attributes are skipped; a quoted value may hold '>'.
        while (_i < _s.size()) {
            char c = _s[_i];
            if (c == '"' || c == '\'') {
                auto close = _s.find(c, _i + 1);
                if (close == std::string_view::npos) return false;
                _i = close + 1;
            } else if (c == '>') {
                ++_i;
                return true;
            } else if (c == '/' && _i + 1 < _s.size() && _s[_i + 1] == '>') {
                // A tag cannot be closing and empty at once, as in "</array/>".
                if (tag.closing) return false;
                tag.empty = true;
                _i += 2;
                return true;
            } else if (c == '<') {
                // Outside quotes a new "<" means that this tag was never finished.
                return false;
            } else {
                ++_i;
            }
        }
        return false;
    }

    // Appends the character `code` in UTF-8.
    static bool appendCode(std::uint32_t code, std::string& out) {
        // Values past the end of Unicode and surrogate halves have no valid UTF-8 form.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        base::appendUtf8(out, static_cast<char32_t>(code));
        return true;
    }

    bool readEntity(std::string& out) {
        auto semi = _s.find(';', _i);
        // The cursor is on the "&". The longest plain code, "&#x10FFFF;", has its ";" nine places
        // on, so 12 leaves room for a few leading zeros.
        if (semi == std::string_view::npos || semi - _i > 12) return false;
        std::string_view name = _s.substr(_i + 1, semi - _i - 1);
        _i = semi + 1;
        if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            // Drops "#x" or "#": "#x41" leaves "41", read in base 16 as 65, and "#65" leaves "65";
            // both are "A".
            std::string_view digits = name.substr(hex ? 2 : 1);
            std::uint32_t code = 0;
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return false;
            return appendCode(code, out);
        } else {
            return false;
        }
        return true;
    }

    // The content of an element up to its closing tag </name>.
    bool readText(std::string_view name, std::string& out) {
        for (;;) {
            if (_i >= _s.size()) return false;
            char c = _s[_i];
            if (c == '&') {
                if (!readEntity(out)) return false;
            } else if (c != '<') {
                // Copies a whole run up to the next markup. If none follows, the closing tag
                // cannot come either.
                std::size_t end = _s.find_first_of("&<", _i);
                if (end == std::string_view::npos) return false;
                out.append(_s.substr(_i, end - _i));
                _i = end;
            } else if (startsWith("<![CDATA[")) {
                auto end = _s.find("]]>", _i + 9);
                if (end == std::string_view::npos) return false;
                // Taken as it stands: "&amp;" in a CDATA section stays five characters.
                out.append(_s.substr(_i + 9, end - _i - 9));
                _i = end + 3;
            } else if (startsWith("<!--")) {
                if (!skipPast("-->")) return false;
            } else {
                Tag tag;
                // Any other tag, an opening one included, ends the parse, so a scalar cannot hold
                // elements.
                return readTag(tag) && tag.closing && tag.name == name;
            }
        }
    }

    std::optional<Value> scalar(const Tag& tag) {
        std::string text;
        // An empty tag counts as empty text: <string/> gives "" and <data/> no bytes, while
        // <integer/>, <real/> and <date/> are refused by their parsers.
        if (!tag.empty && !readText(tag.name, text)) return std::nullopt;
        if (tag.name == "string") return Value(std::move(text));
        if (tag.name == "true" || tag.name == "false") {
            if (!trimmed(text).empty()) return std::nullopt;
            return Value(tag.name == "true");
        }
        if (tag.name == "data") {
            auto d = parseBase64(text);
            return d ? std::optional<Value>(Value(std::move(*d))) : std::nullopt;
        }
        if (tag.name == "integer") {
            auto n = parseInteger(text);
            return n ? std::optional<Value>(Value(static_cast<long long>(*n))) : std::nullopt;
        }
        if (tag.name == "real") {
            auto d = parseReal(text);
            return d ? std::optional<Value>(Value(*d)) : std::nullopt;
        }
        if (tag.name == "date") {
            auto d = parseDate(trimmed(text));
            return d ? std::optional<Value>(Value(base::Date(*d))) : std::nullopt;
        }
        // Element names not handled above are refused rather than skipped.
        return std::nullopt;
    }

    // The one value inside <plist>, then </plist>.
    std::optional<Value> readBody() {
        // Open containers, the innermost last. A finished one is popped and then delivered like
        // any other value, either to the container around it or as the root.
        std::vector<Frame> stack;
        std::optional<Value> root;
        auto deliver = [&](Value v) {
            if (stack.empty()) {
                // A second value directly inside <plist> is refused.
                if (root) return false;
                root = std::move(v);
                return true;
            }
            Frame& top = stack.back();
            if (top.isDict) {
                // `key` is set here because the wantsKey test lets no value through without one.
                // When a key is repeated, the last value wins.
                top.dict.insert_or_assign(std::move(*top.key), std::move(v));
                // Moving the text out leaves the optional set; without the reset the next <key>
                // would be refused.
                top.key.reset();
            } else {
                top.array.push_back(std::move(v));
            }
            return true;
        };
        for (;;) {
            if (!skipMisc()) return std::nullopt;
            Tag tag;
            if (!readTag(tag)) return std::nullopt;
            if (tag.closing) {
                if (stack.empty()) {
                    // With no container open, only </plist> may close, and only once a value has
                    // been read.
                    if (tag.name != "plist" || !root) return std::nullopt;
                    return root;
                }
                Frame& top = stack.back();
                // A key still waiting means that the dictionary ended without its value.
                if (tag.name != (top.isDict ? "dict" : "array") || top.key) return std::nullopt;
                // Moved out before pop_back destroys the frame; deliver must then find the
                // surrounding container on top.
                Value done = top.isDict ? Value(std::move(top.dict)) : Value(std::move(top.array));
                stack.pop_back();
                if (!deliver(std::move(done))) return std::nullopt;
                continue;
            }
            bool wantsKey = !stack.empty() && stack.back().isDict && !stack.back().key;
            // Makes keys and values alternate: where a key is due nothing else is taken, and a
            // <key> anywhere else is refused.
            if (wantsKey != (tag.name == "key")) return std::nullopt;
            if (wantsKey) {
                std::string key;
                if (!tag.empty && !readText(tag.name, key)) return std::nullopt;
                stack.back().key = std::move(key);
                continue;
            }
            if (tag.name == "array" || tag.name == "dict") {
                if (tag.empty) {
                    // Has no content to wait for, so it is delivered at once without a frame.
                    if (!deliver(tag.name == "dict" ? Value(base::Dictionary{}) : Value(base::Array{}))) return std::nullopt;
                    continue;
                }
                // Tested before the push, so at most kMaxDepth containers are open together.
                if (stack.size() >= PropertyList::kMaxDepth) return std::nullopt;
                stack.emplace_back().isDict = tag.name == "dict";
                continue;
            }
            auto v = scalar(tag);
            if (!v || !deliver(std::move(*v))) return std::nullopt;
        }
    }

    std::string_view _s;
    // Never goes past _s.size(), as substr throws for a start beyond the end.
    std::size_t _i = 0;
};

}  // namespace

std::optional<Value> PropertyList::parse(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    // Everything not recognised as binary goes to the XML reader, which refuses text that does not
    // lead to a <plist> tag.
    if (!detail::isBinaryPropertyList(bytes)) return XmlReader(bytes).parse();
    return detail::parseBinaryPropertyList(bytes);
}

std::optional<std::string> PropertyList::toXml(const Value& value) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\">\n";
    if (!appendValue(value, 0, out)) return std::nullopt;
    out += "</plist>\n";
    return out;
}

std::optional<Value> PropertyList::read(const std::string& path, bool* missing) {
    auto file = Files::readOwnFile(path, Files::maxOwnFileBytes());
    // Lets the caller tell an absent file from one that is there but cannot be read or parsed; the
    // result is empty in each of these cases.
    if (missing) *missing = file.state == Files::OwnFile::State::Missing;
    if (file.state != Files::OwnFile::State::Read) return std::nullopt;
    return parse(file.bytes);
}

std::optional<base::Dictionary> PropertyList::readDictionary(const std::string& path) {
    auto v = read(path);
    if (!v || !v->isDictionary()) return std::nullopt;
    // Copied out, since `v` ends with this call.
    return *v->dictionary();
}

std::optional<base::Array> PropertyList::readArray(const std::string& path) {
    auto v = read(path);
    if (!v || !v->isArray()) return std::nullopt;
    return *v->array();
}

bool PropertyList::write(const std::string& path, const Value& value) {
    auto xml = toXml(value);
    // The text is complete before the file is touched, so a value without an XML form leaves the
    // old file alone.
    return xml && Files::writeAtomically(path, *xml);
}

}  // namespace platform::system
