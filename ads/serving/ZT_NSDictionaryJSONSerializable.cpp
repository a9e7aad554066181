/*
 * Turns a map of values into JSON text. Both public forms end in write(), which converts the value
 * tree with toJson() and gives the result to the writer. JSONRepresentation() takes the values as
 * they are, while the named form first passes each through ZT_Serializer and drops those without a
 * value.
 */
#include "ads/serving/ZT_NSDictionaryJSONSerializable.h"

#include <algorithm>

#include "ads/serving/ZT_Serializer.h"
#include "platform/json/Writer.h"

namespace json = platform::json;

namespace {
bool toJson(const ZT_Value& v, json::Value& out) {
    switch (v.kind()) {
    // An explicit null is written as null, unlike nil, which fails in the default case.
    case ZT_Value::Kind::Null: out = nullptr; return true;
    case ZT_Value::Kind::Boolean: out = v.asBoolean(); return true;
    case ZT_Value::Kind::Integer: out = v.asInteger(); return true;
    case ZT_Value::Kind::Real: out = v.asReal(); return true;
    case ZT_Value::Kind::Text: out = v.asText(); return true;
    case ZT_Value::Kind::List: {
        json::Array a;
        a.reserve(v.asList().size());
        for (const auto& e : v.asList()) {
            json::Value j;
            // One bad value at any depth fails the whole tree, and out is left unassigned at this
            // level.
            if (!toJson(e, j)) return false;
            a.push_back(std::move(j));
        }
        out = std::move(a);
        return true;
    }
    case ZT_Value::Kind::Map: {
        json::Object o;
        for (const auto& [k, e] : v.asMap()) {
            json::Value j;
            if (!toJson(e, j)) return false;
            o.set(k, std::move(j));
        }
        out = std::move(o);
        return true;
    }
    default: return false;  // nil, dates and contracts are not JSON
    }
}
}  // namespace

ZT_Value ZT_NSDictionaryJSONSerializable::objectForKey(const std::string& key) const {
    // Scans in order, so the first of two equal keys wins.
    for (const auto& [k, v] : _dictionary)
        if (k == key) return v;
    // A missing key gives nil, which is not the same as a stored null.
    return {};
}

std::optional<std::string> ZT_NSDictionaryJSONSerializable::write(const ZT_Value& value) {
    json::Value j;
    if (!toJson(value, j)) return std::nullopt;
    return json::Writer::write(j);
}

std::optional<std::string> ZT_NSDictionaryJSONSerializable::JSONRepresentation() const {
    return write(ZT_Value::map(_dictionary));
}

std::string ZT_NSDictionaryJSONSerializable::translationForKeyWithTranslations(
    const std::string& key, const std::map<std::string, std::string>& translations) {
    auto it = translations.find(key);
    return it == translations.end() ? key : it->second;
}

std::optional<std::string> ZT_NSDictionaryJSONSerializable::toJSONAsExcludingInArrayWithTranslations(
    const std::string& name, const std::vector<std::string>& exclusions,
    const std::map<std::string, std::string>& translations) const {
    ZT_Map members;
    members.reserve(_dictionary.size());
    for (const auto& [key, value] : _dictionary) {
        // Exclusions are matched against the original key, before translation: with "a" translated
        // to "b", only excluding "a" drops it.
        if (std::find(exclusions.begin(), exclusions.end(), key) != exclusions.end()) continue;
        ZT_Value converted = ZT_Serializer::serializeObject(value);
        // A nil kept here would make toJson() reject the whole text.
        if (converted.isNil()) continue;
        members.emplace_back(translationForKeyWithTranslations(key, translations), std::move(converted));
    }
    // With the name "data" and a member "a" of 1 translated to "b", the map written is
    // {"data":{"b":1}}.
    return ZT_NSDictionaryJSONSerializable({{name, ZT_Value::map(std::move(members))}}).JSONRepresentation();
}
