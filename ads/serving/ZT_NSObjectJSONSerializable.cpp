/*
 * Turns data contracts into JSON text and JSON into contracts, both by way of the member table
 * that a contract class declares. Writing gathers the members' current values into a map and hands
 * it to the dictionary writer, along with the names to leave out or translate. Reading starts from
 * bytes or from ready values and runs through one recursive template: it makes an instance of the
 * target class, finds the member for a key, and stores the value by the rule the mapper gives for
 * that key. A value that breaks such a rule raises, and the half-filled instance is lost with it.
 */
#include "ads/serving/ZT_NSObjectJSONSerializable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ads/serving/ZT_DateParser.h"
#include "ads/serving/ZT_JSONMapperBase.h"
#include "ads/serving/ZT_NSDictionaryJSONSerializable.h"
#include "ads/serving/ZT_NSStringJSONSerializable.h"
#include "platform/base/Exception.h"
#include "platform/base/Format.h"
#include "platform/base/Strings.h"
#include "platform/json/Reader.h"

using platform::base::Exception;
using platform::base::format;

namespace {

// Compared with every key and text read, so their lengths are known up front.
constexpr std::string_view kId = "id";
// A text of exactly this content counts as null for members without a rule and for list elements.
// The date and map rules do not look for it.
constexpr std::string_view kNullText = "<null>";

// The bounds are tested before the cast, because casting a double outside the 32-bit range is
// undefined. NaN fails both comparisons and would reach the cast, so it is answered first. 1e20
// gives 2147483647, -12.9 gives -12.
std::int32_t clampToInt32(double d) {
    if (std::isnan(d)) return 0;
    if (d >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    if (d <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(d);  // toward zero: the integer part
}

// 9223372036854775807 becomes 2147483647 here; a bare cast would keep the low 32 bits and give -1.
std::int32_t clampToInt32(std::int64_t i) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(i, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// A name's position in this list is its position in the table, and ZT_Class::member() uses the
// index found as a table index.
ZT_KeyTable memberIndex(const ZT_MemberTable& members) {
    std::vector<std::string_view> names;
    names.reserve(members.size());
    for (const auto& m : members) names.push_back(m.name);
    return ZT_KeyTable(names);
}

}  // namespace

// A number field's set asks this first and drops a value that fails, such as a list. Nil is let
// past the check, so that ZT_numberMemberValue raises for it.
bool ZT_isNumberMemberValue(const ZT_Value& v) { return v.isNumber() || v.isText(); }

// A text counts by its leading integer, so "12" gives 12, and results too large for 32 bits stop
// at the nearest limit. The name serves the error message alone.
std::int32_t ZT_numberMemberValue(const ZT_Value& v, const std::string& name) {
    switch (v.kind()) {
    case ZT_Value::Kind::Integer: return clampToInt32(v.asInteger());
    case ZT_Value::Kind::Real: return clampToInt32(v.asReal());
    case ZT_Value::Kind::Boolean: return v.asBoolean() ? 1 : 0;
    case ZT_Value::Kind::Text: return clampToInt32(platform::base::leadingInteger(v.asText()));
    default:
        throw Exception::invalidArgument(format("The number member '%@' cannot take the value %@", name,
                                                v.description()));
    }
}

// _members is declared before _index, so it is already filled when memberIndex reads it. The index
// must be built from the stored table, since the argument has been moved from by then.
ZT_Class::ZT_Class(std::string name, std::function<std::shared_ptr<ZT_NSObjectJSONSerializable>()> make,
                   ZT_MemberTable members)
    : _name(std::move(name)), _make(std::move(make)), _members(std::move(members)), _index(memberIndex(_members)) {
    // Marks the members that a lookup by name would return. With members a, b, a the flags are 1,
    // 1, 0, so the shortcut in member(name, next) cannot return the second a.
    _firsts.reserve(_members.size());
    for (std::size_t i = 0; i < _members.size(); ++i)
        _firsts.push_back(_index.find(_members[i].name) == static_cast<std::ptrdiff_t>(i));
}

// Gives null for an unknown name. The pointer leads into this class's own table, so it is good as
// long as the class object lives.
const ZT_Member* ZT_Class::member(std::string_view name) const {
    auto i = _index.find(name);
    return i < 0 ? nullptr : &_members[static_cast<std::size_t>(i)];
}

// Keys that come in declared order cost one comparison each; others go through the index. An
// unknown name leaves `next` alone: with members a, b and keys a, x, b, the x misses and b is
// still found at the first try.
const ZT_Member* ZT_Class::member(std::string_view name, std::size_t& next) const {
    // After the last member `next` equals the table size, so the bounds test has to come first.
    if (next < _members.size() && _firsts[next] && ZT_KeyTable::equal(_members[next].name, name))
        return &_members[next++];
    auto i = _index.find(name);
    if (i < 0) return nullptr;
    next = static_cast<std::size_t>(i) + 1;
    return &_members[static_cast<std::size_t>(i)];
}

// The class object is created at the first call and never deleted, so references to it stay good
// even while other static objects are destroyed at exit. Its empty table is where derived tables
// begin.
const ZT_Class& ZT_NSObjectJSONSerializable::classObject() {
    static const auto* c = new ZT_Class(
        "ZT_NSObjectJSONSerializable", [] { return std::make_shared<ZT_NSObjectJSONSerializable>(); }, {});
    return *c;
}

// ---- writing ----

ZT_Map ZT_NSObjectJSONSerializable::properties() const {
    ZT_Map out;
    const auto& members = jsonClass().members();
    out.reserve(members.size());
    for (const auto& m : members) {
        ZT_Value v = m.get(*this);
        // An unset member still gets an entry, with an explicit null. Dropping it from the text is
        // left to the dictionary writer.
        out.emplace_back(m.name, v.isNil() ? ZT_Value::null() : std::move(v));
    }
    return out;
}

// In a const method weak_from_this() points to a const object, hence the cast. lock() gives a null
// pointer, and does not throw, when no shared_ptr owns the contract.
ZT_Value ZT_NSObjectJSONSerializable::serialize() const {
    // A contract is not a value the writer takes, so writing it fails.
    return ZT_Value::object(std::const_pointer_cast<ZT_NSObjectJSONSerializable>(weak_from_this().lock()));
}

// The other toJSON methods end up here, with empty exclusions or translations where they take
// none.
std::optional<std::string> ZT_NSObjectJSONSerializable::toJSONAsExcludingInArrayWithTranslations(
    const std::string& name, const std::vector<std::string>& exclusions,
    const std::map<std::string, std::string>& translations) const {
    return ZT_NSDictionaryJSONSerializable(properties())
        .toJSONAsExcludingInArrayWithTranslations(name, exclusions, translations);
}

std::optional<std::string> ZT_NSObjectJSONSerializable::toJSONAs(const std::string& name) const {
    return toJSONAsExcludingInArrayWithTranslations(name, {}, {});
}

std::optional<std::string> ZT_NSObjectJSONSerializable::toJSONAsWithTranslations(
    const std::string& name, const std::map<std::string, std::string>& translations) const {
    return toJSONAsExcludingInArrayWithTranslations(name, {}, translations);
}

std::optional<std::string> ZT_NSObjectJSONSerializable::toJSONAsExcludingInArray(
    const std::string& name, const std::vector<std::string>& exclusions) const {
    return toJSONAsExcludingInArrayWithTranslations(name, exclusions, {});
}

std::optional<std::string> ZT_NSObjectJSONSerializable::toJSON() const { return toJSONAs(jsonClassName()); }

std::optional<std::string> ZT_NSObjectJSONSerializable::toJSONExcluding(const std::vector<std::string>& exclusions) const {
    return toJSONAsExcludingInArray(jsonClassName(), exclusions);
}

// The first letter is lowered before underscore() runs, because that puts an underscore before a
// leading capital too: "AdData" would give "_ad_data", while "adData" gives "ad_data".
std::string ZT_NSObjectJSONSerializable::jsonClassName() const {
    std::string n = className();
    // The empty name has no first letter to change. std::tolower is undefined for negative values,
    // so the char goes through unsigned char.
    if (!n.empty()) n[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(n[0])));
    return ZT_NSStringJSONSerializable(n).underscore();
}

// No mapper takes part, so dates and maps must already be values of those kinds. Each value is
// copied because set takes its contents, and the caller's map must stay whole. If a number member
// raises, the entries before it remain stored.
void ZT_NSObjectJSONSerializable::setProperties(const ZT_Map& values) {
    const ZT_Class& cls = jsonClass();
    for (const auto& [key, value] : values)
        if (const ZT_Member* m = cls.member(key)) m->set(*this, ZT_Value(value));
}

// ---- reading ----

std::map<std::string, std::string> ZT_NSObjectJSONSerializable::propertyNamesAndTypes(const ZT_Class& cls) {
    std::map<std::string, std::string> out;
    // emplace keeps the first entry of a name declared twice. A custom member without a typeName
    // function is listed as "NULL", like a number.
    for (const auto& m : cls.members()) out.emplace(m.name, m.typeName ? m.typeName() : std::string("NULL"));
    return out;
}

// Unlike the map above, this keeps the table's order and repeats a name declared twice.
std::vector<std::string> ZT_NSObjectJSONSerializable::propertyNames(const ZT_Class& cls) {
    std::vector<std::string> out;
    for (const auto& m : cls.members()) out.push_back(m.name);
    return out;
}

// The reader passes the first key of the JSON object as className, so {"x":1,"id":"9"} looks for a
// member "x_id".
std::string ZT_NSObjectJSONSerializable::convertPropertyAndClassName(const std::string& key,
                                                                    const std::string& className) {
    return key == kId ? format("%@_id", className) : key;
}

namespace {

// What reading walks: values of this layer, left as they are, or a parsed
// JSON tree, whose texts it takes. Both give the same contracts.
struct ValueInput {
    using Node = const ZT_Value;
    static bool isList(Node& v) { return v.isList(); }
    static bool isMap(Node& v) { return v.isMap(); }
    static bool isNull(Node& v) { return v.isNull(); }
    static const std::string* text(Node& v) { return v.isText() ? &v.asText() : nullptr; }
    static const ZT_List& elements(Node& v) { return v.asList(); }
    static const ZT_Map& entries(Node& v) { return v.asMap(); }
    // Node is const, so this copies and the caller's value stays as it was.
    static ZT_Value take(Node& v) { return v; }
};

// Offers the same operations as ValueInput, but uses the tree up: entries() empties an object and
// take() moves out of a node. A node's kind has to be tested before it is taken.
struct TreeInput {
    using Node = platform::json::Value;
    static bool isList(Node& v) { return v.isArray(); }
    static bool isMap(Node& v) { return v.isObject(); }
    static bool isNull(Node& v) { return v.isNull(); }
    static const std::string* text(Node& v) { return v.string(); }
    static platform::json::Array& elements(Node& v) { return *v.array(); }
    static std::vector<platform::json::Object::Entry> entries(Node& v) { return v.object()->takeEntries(); }
    static ZT_Value take(Node& v) {
        // Texts and integers, most of an answer, straight.
        if (auto* s = v.string()) return ZT_Value::text(std::move(*s));
        if (auto i = v.integer()) return ZT_Value::integer(*i);
        return ZT_NSStringJSONSerializable::fromJSONValue(std::move(v));
    }
};

template <typename In>
bool isNullOrNullText(typename In::Node& v) {
    if (In::isNull(v)) return true;
    const std::string* text = In::text(v);
    return text && *text == kNullText;
}

// Calls itself for list elements and nested objects. Nil means that nothing could be read.
template <typename In>
ZT_Value read(typename In::Node& value, const ZT_JSONMapperBase* mapper, const ZT_Class* cls) {
    if (In::isList(value)) {
        // Elements are read as the mapper's class; without one, only plain
        // values can be read, and what reads as nothing is left out.
        const ZT_Class* elementClass = mapper ? mapper->objectClass() : nullptr;
        auto& elements = In::elements(value);
        ZT_List out;
        out.reserve(elements.size());
        for (auto& e : elements) {
            // The mapper goes along, so a list within a list follows the same mapper. Without one
            // elementClass is null and maps read as nil: ["a",{"k":1}] gives ["a"].
            ZT_Value item = read<In>(e, mapper, elementClass);
            if (!item.isNil()) out.push_back(std::move(item));
        }
        return ZT_Value::list(std::move(out));
    }
    if (!In::isMap(value)) {
        if (isNullOrNullText<In>(value)) return {};
        return In::take(value);
    }

    // A mapper decides even when it names no class; cls counts only without a mapper.
    const ZT_Class* target = mapper ? mapper->objectClass() : cls;
    if (!target) return {};
    auto instance = target->makeInstance();
    // ZT_makeClass gives no instance for a type that lacks a default constructor.
    if (!instance) return {};

    // Gives the loop rules to ask when there is no mapper. Being static, it outlives the rules
    // taken from it.
    static const ZT_JSONMapperBase none;
    const auto rules = (mapper ? *mapper : none).rules();
    // For a tree, entries() returns a temporary, which this reference keeps alive through the
    // loop.
    auto&& entries = In::entries(value);
    // A member's distance from here is its index, passed to the rules beside the key. A renamed
    // "id" passes -1, as its member has another name than the key.
    const ZT_Member* const first = target->members().data();
    std::size_t next = 0;
    for (auto& [key, raw] : entries) {
        const bool renamed = key == kId;
        const ZT_Member* member =
            renamed ? target->member(ZT_NSObjectJSONSerializable::convertPropertyAndClassName(key, entries.front().first))
                    : target->member(key, next);
        // Unknown keys are skipped before a rule is asked, so their values cannot raise.
        if (!member) continue;
        // The mapper is asked by the JSON key; its maps keep the sub-mappers alive.
        const auto rule = rules.of(key, renamed ? -1 : member - first);
        if (rule.mapper) {
            member->set(*instance, In::isNull(raw) ? ZT_Value() : read<In>(raw, rule.mapper, cls));
        } else if (rule.date) {
            // JSON null is no text and raises as well. A text that parseDate refuses merely clears
            // the member.
            const std::string* text = In::text(raw);
            if (!text)
                throw Exception::invalidArgument(format("The date member '%@' cannot take the value %@", key,
                                                        In::take(raw).description()));
            auto d = ZT_DateParser::parseDate(*text);
            member->set(*instance, d ? ZT_Value::date(*d) : ZT_Value());
        } else if (rule.map) {
            // Null stores an empty map here instead of clearing the member. A map is stored whole,
            // without reading its entries as members.
            if (In::isMap(raw)) member->set(*instance, In::take(raw));
            else if (In::isNull(raw)) member->set(*instance, ZT_Value::map({}));
            else
                throw Exception::invalidArgument(format("The map member '%@' cannot take the value %@", key,
                                                        In::take(raw).description()));
        } else if (In::isList(raw) || In::isMap(raw)) {
            // A map without a rule becomes an instance of cls, the class given at the top and not
            // the member's own. The member's set drops it if it does not fit.
            member->set(*instance, read<In>(raw, nullptr, cls));
        } else if (isNullOrNullText<In>(raw)) {
            // Clears an object member, but raises for a number, which has no unset state.
            member->set(*instance, ZT_Value());
        } else {
            member->set(*instance, In::take(raw));  // texts, numbers and booleans as they are
        }
    }
    return ZT_Value::object(std::move(instance));
}

}  // namespace

// cls is the class of the top object when there is no mapper, and of nested maps that no rule
// covers. Broken JSON gives nil, while bytes that are not valid Unicode raise.
ZT_Value ZT_NSObjectJSONSerializable::fromJSONDataAndMapper(const std::string& data, const ZT_JSONMapperBase* mapper,
                                                           const ZT_Class& cls) {
    // Read as JSONValue() reads, straight from the parsed tree.
    using platform::json::Reader;
    Reader::Error error = Reader::Error::Other;
    auto tree = Reader::parse(data, error);
    if (!tree) {
        // The reader refuses texts that are not Unicode too; only those raise.
        if (error == Reader::Error::NotUtf8) throw Exception::invalidArgument("The data is not UTF-8 text");
        if (error == Reader::Error::LoneSurrogate)
            throw Exception::invalidArgument("The data holds a lone UTF-16 surrogate");
        return {};
    }
    // The tree is local to this call, so its texts can be moved into the contract.
    return read<TreeInput>(*tree, mapper, &cls);
}

// Reads an already parsed value and leaves it unchanged. With neither a mapper nor cls, a map
// reads as nil.
ZT_Value ZT_NSObjectJSONSerializable::deserializeJSONMapper(const ZT_Value& value, const ZT_JSONMapperBase* mapper,
                                                           const ZT_Class* cls) {
    return read<ValueInput>(value, mapper, cls);
}
