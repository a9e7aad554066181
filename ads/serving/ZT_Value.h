#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/Date.h"

class ZT_NSObjectJSONSerializable;
class ZT_Value;

// Dates are the platform's moments.
using ZT_Date = platform::base::Date;

using ZT_List = std::vector<ZT_Value>;
// A map that keeps its keys in insertion order (the order of a parsed text).
using ZT_Map = std::vector<std::pair<std::string, ZT_Value>>;

// The ad-serving client's own value, between its contracts and the platform's
// json::Value.
// Any value the JSON layer moves around: nil (no value), null (the JSON null),
// booleans, integers and reals kept apart, texts, dates, lists, maps and data
// contracts. Lists and maps are shared and never changed once made.
class ZT_Value {
public:
    enum class Kind { Nil, Null, Boolean, Integer, Real, Text, Date, List, Map, Object };

    ZT_Value() = default;
    static ZT_Value null();
    static ZT_Value boolean(bool b);
    static ZT_Value integer(std::int64_t i);
    static ZT_Value real(double d);
    static ZT_Value text(std::string s) { return ZT_Value(std::in_place_type<std::string>, std::move(s)); }
    static ZT_Value date(ZT_Date d);
    static ZT_Value list(ZT_List l);
    static ZT_Value map(ZT_Map m);
    static ZT_Value object(std::shared_ptr<ZT_NSObjectJSONSerializable> o);

    Kind kind() const { return static_cast<Kind>(_v.index()); }
    bool isNil() const { return kind() == Kind::Nil; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isText() const { return kind() == Kind::Text; }
    bool isList() const { return kind() == Kind::List; }
    bool isMap() const { return kind() == Kind::Map; }
    bool isNumber() const { return kind() == Kind::Integer || kind() == Kind::Real || kind() == Kind::Boolean; }

    // Each answers its own kind only; others give the empty value of the type.
    bool asBoolean() const;
    std::int64_t asInteger() const;
    double asReal() const;
    const std::string& asText() const;
    // The text, moved out of the value (empty for another kind).
    std::string takeText() && {
        if (auto* s = std::get_if<std::string>(&_v)) return std::move(*s);
        return {};
    }
    ZT_Date asDate() const;
    const ZT_List& asList() const;
    const ZT_Map& asMap() const;
    const std::shared_ptr<ZT_NSObjectJSONSerializable>& asObject() const;
    // The contents moved out of the value where nothing else shares them
    // (copied where something does; empty for another kind).
    ZT_List takeList() &&;
    ZT_Map takeMap() &&;
    std::shared_ptr<ZT_NSObjectJSONSerializable> takeObject() &&;

    // The entry of a map, nil when absent or not a map.
    ZT_Value operator[](const std::string& key) const;

    // The "%@" text of the value: a text as it is, numbers in decimal, null
    // as "<null>", lists and maps in a readable form.
    std::string description() const;

    bool operator==(const ZT_Value& other) const;

private:
    // Each kind made in place.
    template <typename T, typename... A>
    explicit ZT_Value(std::in_place_type_t<T> kind, A&&... args) : _v(kind, std::forward<A>(args)...) {}

    struct Null {
        bool operator==(const Null&) const = default;
    };
    std::variant<std::monostate, Null, bool, std::int64_t, double, std::string, ZT_Date, std::shared_ptr<const ZT_List>,
                 std::shared_ptr<const ZT_Map>, std::shared_ptr<ZT_NSObjectJSONSerializable>>
        _v;
};
