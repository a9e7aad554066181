#pragma once
#include <string>

#include "ads/serving/ZT_Value.h"

namespace platform::json {
class Value;
}

// A text with the JSON reading and the name inflections of the JSON layer.
class ZT_NSStringJSONSerializable {
public:
    explicit ZT_NSStringJSONSerializable(std::string string) : _string(std::move(string)) {}
    const std::string& string() const { return _string; }

    // The text parsed as JSON when it holds an object or a list at the top;
    // nil for anything else (a bare scalar, a syntax error).
    ZT_Value JSONValue() const;
    // As JSONValue, but a bare text, number, boolean or null is accepted too.
    ZT_Value JSONFragmentValue() const;
    // The "%@" text of the value.
    static std::string deserialize(const ZT_Value& value) { return value.description(); }

    static std::string camelcaseDelimiters() { return "-_"; }
    static std::string capitals() { return "ABCDEFGHIJKLMNOPQRSTUVWXYZ"; }
    // ad_data gives adData, a--b gives aB.
    std::string camelize() const;
    // AdData with "_" gives _ad_data.
    std::string deCamelizeWith(const std::string& delimiter) const;
    std::string underscore() const { return deCamelizeWith("_"); }
    std::string dasherize() const { return deCamelizeWith("-"); }
    // ad_data gives AdData.
    std::string toClassName() const;
    // Each word between single spaces: first letter upper case, the rest lower.
    std::string titleize() const;
    // Every occurrence of each key replaced by its value's "%@" text, keys in
    // the map's order.
    std::string gsub(const ZT_Map& replacements) const;

    // JSON text to a value: maps keep the text's key order. Nil on any error.
    static ZT_Value parse(const std::string& text, bool fragment);
    // A parsed JSON value as a value of this layer, taking its texts.
    static ZT_Value fromJSONValue(platform::json::Value&& json);

private:
    std::string _string;
};
