/*
 * Turns JSON text into the layer's own values and rewrites names between spelling styles. Both
 * JSON entry points go through parse, which reads the text into a tree and hands that tree to a
 * recursive conversion that empties it as it goes. The inflections work byte by byte on the held
 * string, return a new one and leave the original unchanged, so calls need no order.
 */
#include "ads/serving/ZT_NSStringJSONSerializable.h"

#include <cctype>

#include "platform/json/Reader.h"

namespace json = platform::json;

namespace {
bool isDelimiter(char c) { return c == '-' || c == '_'; }
// The cast matters: std::toupper is undefined for negative values other than EOF, which a plain
// char above 127 can be.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
}  // namespace

// Consumes the parsed tree: texts are moved, not copied.
ZT_Value ZT_NSStringJSONSerializable::fromJSONValue(json::Value&& j) {
    switch (j.kind()) {
    case json::Value::Kind::Null: return ZT_Value::null();
    case json::Value::Kind::Boolean: return ZT_Value::boolean(*j.boolean());
    case json::Value::Kind::Integer: return ZT_Value::integer(*j.integer());
    case json::Value::Kind::Real: return ZT_Value::real(*j.real());
    case json::Value::Kind::String: return ZT_Value::text(std::move(*j.string()));
    case json::Value::Kind::Array: {
        ZT_List l;
        l.reserve(j.array()->size());
        // Recurses once per nesting level, so stack use grows with the depth of the JSON.
        for (auto& e : *j.array()) l.push_back(fromJSONValue(std::move(e)));
        return ZT_Value::list(std::move(l));
    }
    case json::Value::Kind::Object: {
        ZT_Map m;
        m.reserve(j.object()->size());
        for (auto& [k, v] : j.object()->takeEntries()) m.emplace_back(std::move(k), fromJSONValue(std::move(v)));
        return ZT_Value::map(std::move(m));
    }
    }
    // Reached only if kind() yields something outside the cases above; the result is then a
    // default value.
    return {};
}

ZT_Value ZT_NSStringJSONSerializable::parse(const std::string& text, bool fragment) {
    auto v = json::Reader::parse(text, fragment ? json::Reader::Mode::Fragment : json::Reader::Mode::ObjectOrArray);
    // A failed read ends in the same default value, so the caller gets no reason for the failure.
    return v ? fromJSONValue(std::move(*v)) : ZT_Value();
}

ZT_Value ZT_NSStringJSONSerializable::JSONValue() const { return parse(_string, false); }
ZT_Value ZT_NSStringJSONSerializable::JSONFragmentValue() const { return parse(_string, true); }

// Delimiters are dropped and only set a flag, so a run counts as one and a trailing one vanishes.
// A leading one still raises the next letter: _ad gives Ad.
std::string ZT_NSStringJSONSerializable::camelize() const {
    std::string out;
    out.reserve(_string.size());
    bool afterDelimiter = false;
    for (char c : _string) {
        if (isDelimiter(c)) {
            afterDelimiter = true;
            continue;
        }
        out += afterDelimiter ? upper(c) : c;
        afterDelimiter = false;
    }
    return out;
}

std::string ZT_NSStringJSONSerializable::deCamelizeWith(const std::string& delimiter) const {
    std::string out;
    out.reserve(_string.size() + 4);
    for (char c : _string) {
        // Each ASCII capital is split off by itself, so adID with "_" gives ad_i_d.
        if (c >= 'A' && c <= 'Z') {
            out += delimiter;
            out += lower(c);
        } else {
            out += c;
        }
    }
    return out;
}

std::string ZT_NSStringJSONSerializable::toClassName() const {
    std::string s = camelize();
    // The check keeps s[0] from being written on an empty text, or on one made only of delimiters.
    if (!s.empty()) s[0] = upper(s[0]);
    return s;
}

std::string ZT_NSStringJSONSerializable::titleize() const {
    std::string out;
    out.reserve(_string.size());
    bool wordStart = true;
    for (char c : _string) {
        // Only a space starts a new word: "AD-DATA x" gives "Ad-data X".
        if (c == ' ') {
            out += c;
            wordStart = true;
            continue;
        }
        out += wordStart ? upper(c) : lower(c);
        wordStart = false;
    }
    return out;
}

std::string ZT_NSStringJSONSerializable::gsub(const ZT_Map& replacements) const {
    std::string s = _string;
    // Keys are applied one after another to the running result, so a later key also matches text
    // put in by an earlier one: a to b, then b to c, turns "ab" into "bb" and then "cc".
    for (const auto& [key, value] : replacements) {
        // An empty key would match at every position without moving pos forward, and the loop
        // would never end.
        if (key.empty()) continue;
        std::string with = value.description();
        std::string out;
        std::size_t pos = 0;
        for (;;) {
            std::size_t hit = s.find(key, pos);
            if (hit == std::string::npos) break;
            out.append(s, pos, hit - pos);
            out += with;
            // Continuing behind the match keeps a replacement that contains its own key from being
            // matched again.
            pos = hit + key.size();
        }
        out.append(s, pos, std::string::npos);
        s = std::move(out);
    }
    return s;
}
