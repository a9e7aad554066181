/*
 * Builds, reads and compares a tagged value held in one variant. The factories fix the kind by
 * making that alternative in place, the as-methods answer for that kind alone, and the
 * take-methods move contents out of a value about to go. kind() is the variant's index, so the
 * order of Kind and of the alternatives must stay the same. Lists and maps sit behind shared
 * pointers to const, so copying a value copies a pointer and not the elements.
 */
#include "ads/serving/ZT_Value.h"

#include <fmt/format.h>

ZT_Value ZT_Value::null() { return ZT_Value(std::in_place_type<Null>); }
ZT_Value ZT_Value::boolean(bool b) { return ZT_Value(std::in_place_type<bool>, b); }
ZT_Value ZT_Value::integer(std::int64_t i) { return ZT_Value(std::in_place_type<std::int64_t>, i); }
ZT_Value ZT_Value::real(double d) { return ZT_Value(std::in_place_type<double>, d); }
ZT_Value ZT_Value::date(ZT_Date d) { return ZT_Value(std::in_place_type<ZT_Date>, d); }
ZT_Value ZT_Value::list(ZT_List l) {
    // Made changeable, so that a value holding the only reference can hand
    // the elements over (takeList).
    return ZT_Value(std::in_place_type<std::shared_ptr<const ZT_List>>, std::make_shared<ZT_List>(std::move(l)));
}
ZT_Value ZT_Value::map(ZT_Map m) {
    // Made as a non-const ZT_Map though held as const: takeMap casts the const away, which is
    // defined only because the object itself is changeable.
    return ZT_Value(std::in_place_type<std::shared_ptr<const ZT_Map>>, std::make_shared<ZT_Map>(std::move(m)));
}
ZT_Value ZT_Value::object(std::shared_ptr<ZT_NSObjectJSONSerializable> o) {
    return ZT_Value(std::in_place_type<std::shared_ptr<ZT_NSObjectJSONSerializable>>, std::move(o));
}

bool ZT_Value::asBoolean() const {
    if (auto* b = std::get_if<bool>(&_v)) return *b;
    return false;
}
// Number kinds are not converted: a Real of 3.0 or a true Boolean gives 0 here, although
// isNumber() holds for both.
std::int64_t ZT_Value::asInteger() const {
    if (auto* i = std::get_if<std::int64_t>(&_v)) return *i;
    return 0;
}
double ZT_Value::asReal() const {
    if (auto* d = std::get_if<double>(&_v)) return *d;
    return 0;
}
const std::string& ZT_Value::asText() const {
    // Static, because the caller gets a reference that must outlive this call.
    static const std::string empty;
    if (auto* s = std::get_if<std::string>(&_v)) return *s;
    return empty;
}
ZT_Date ZT_Value::asDate() const {
    if (auto* d = std::get_if<ZT_Date>(&_v)) return *d;
    return {};
}
const ZT_List& ZT_Value::asList() const {
    static const ZT_List empty;
    if (auto* l = std::get_if<std::shared_ptr<const ZT_List>>(&_v)) return **l;
    return empty;
}
const ZT_Map& ZT_Value::asMap() const {
    static const ZT_Map empty;
    if (auto* m = std::get_if<std::shared_ptr<const ZT_Map>>(&_v)) return **m;
    return empty;
}
const std::shared_ptr<ZT_NSObjectJSONSerializable>& ZT_Value::asObject() const {
    static const std::shared_ptr<ZT_NSObjectJSONSerializable> none;
    if (auto* o = std::get_if<std::shared_ptr<ZT_NSObjectJSONSerializable>>(&_v)) return *o;
    return none;
}

ZT_List ZT_Value::takeList() && {
    auto* l = std::get_if<std::shared_ptr<const ZT_List>>(&_v);
    if (!l) return {};
    // Nothing else can see a list only this value holds.
    if (l->use_count() == 1) return std::move(const_cast<ZT_List&>(**l));
    // Another value shares the list, so the elements are copied and the other holder keeps its
    // own.
    return **l;
}

ZT_Map ZT_Value::takeMap() && {
    auto* m = std::get_if<std::shared_ptr<const ZT_Map>>(&_v);
    if (!m) return {};
    // The value keeps its kind afterwards and holds an empty map.
    if (m->use_count() == 1) return std::move(const_cast<ZT_Map&>(**m));
    return **m;
}

std::shared_ptr<ZT_NSObjectJSONSerializable> ZT_Value::takeObject() && {
    if (auto* o = std::get_if<std::shared_ptr<ZT_NSObjectJSONSerializable>>(&_v)) return std::move(*o);
    return nullptr;
}

ZT_Value ZT_Value::operator[](const std::string& key) const {
    // A linear search: with duplicate keys the first entry wins. The entry is returned as a copy,
    // so it does not depend on the map's lifetime.
    for (const auto& [k, v] : asMap())
        if (k == key) return v;
    return {};
}

std::string ZT_Value::description() const {
    switch (kind()) {
    case Kind::Nil: return "(null)";
    case Kind::Null: return "<null>";
    case Kind::Boolean: return asBoolean() ? "1" : "0";
    case Kind::Integer: return std::to_string(asInteger());
    case Kind::Real: return fmt::format("{}", asReal());
    case Kind::Text: return asText();
    case Kind::Date: return fmt::format("{}", asDate().secondsSince1970());
    case Kind::List: {
        std::string out = "(";
        bool first = true;
        for (const auto& e : asList()) {
            out += first ? "" : ", ";
            out += e.description();
            first = false;
        }
        return out + ")";
    }
    case Kind::Map: {
        std::string out = "{";
        // Each entry ends with its own separator, the last one too: a=1 and b=2 give "{a = 1; b =
        // 2; }", while a list of 1 and 2 gives "(1, 2)".
        for (const auto& [k, v] : asMap()) out += k + " = " + v.description() + "; ";
        return out + "}";
    }
    case Kind::Object: return "<object>";
    }
    return {};
}

bool ZT_Value::operator==(const ZT_Value& other) const {
    // Kinds must match first, so Integer 1 and Real 1.0 are not equal.
    if (kind() != other.kind()) return false;
    switch (kind()) {
    // Lists and maps are compared by content; the default branch would compare their pointers, as
    // it does for objects. Maps are equal only with their entries in the same order.
    case Kind::List: return asList() == other.asList();
    case Kind::Map: return asMap() == other.asMap();
    default: return _v == other._v;
    }
}
