#include "ads/serving/ZT_NSObjectJSONSerializable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ads/serving/ZT_DateParser.h"
#include "ads/serving/ZT_JSONMapperBase.h"
#include "ads/serving/ZT_NSDictionaryJSONSerializable.h"
#include "ads/serving/ZT_NSStringJSONSerializable.h"
#include "ads/serving/ZT_Serializer.h"
#include "platform/base/Exception.h"
#include "platform/base/Format.h"
#include "platform/base/Text.h"

using platform::base::Exception;
using platform::base::format;

namespace {

// Compared with every key and text read, so their lengths are known up front.
constexpr std::string_view kId = "id";
constexpr std::string_view kNullText = "<null>";

std::int32_t clampToInt32(double d) {
    if (std::isnan(d)) return 0;
    if (d >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    if (d <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(d);  // toward zero: the integer part
}

std::int32_t clampToInt32(std::int64_t i) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(i, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

const ZT_JSONMapperBase* find(const ZT_JSONMapperBase::MapperMap& m, const std::string& key) {
    if (m.empty()) return nullptr;
    auto it = m.find(key);
    return it == m.end() ? nullptr : it->second.get();
}

}  // namespace

bool ZT_isNumberMemberValue(const ZT_Value& v) { return v.isNumber() || v.isText(); }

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

ZT_Class::ZT_Class(std::string name, std::function<std::shared_ptr<ZT_NSObjectJSONSerializable>()> make,
                   ZT_MemberTable members)
    : _name(std::move(name)), _make(std::move(make)), _members(std::move(members)) {
    for (std::size_t i = 0; i < _members.size(); ++i) _index.emplace(_members[i].name, i);
}

const ZT_Member* ZT_Class::member(const std::string& name) const {
    auto it = _index.find(name);
    return it == _index.end() ? nullptr : &_members[it->second];
}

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
        out.emplace_back(m.name, v.isNil() ? ZT_Value::null() : std::move(v));
    }
    return out;
}

ZT_Value ZT_NSObjectJSONSerializable::serialize() const {
    // A contract is not a value the writer takes, so writing it fails.
    return ZT_Value::object(std::const_pointer_cast<ZT_NSObjectJSONSerializable>(weak_from_this().lock()));
}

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

std::string ZT_NSObjectJSONSerializable::jsonClassName() const {
    std::string n = className();
    if (!n.empty()) n[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(n[0])));
    return ZT_NSStringJSONSerializable(n).underscore();
}

void ZT_NSObjectJSONSerializable::setProperties(const ZT_Map& values) {
    const ZT_Class& cls = jsonClass();
    for (const auto& [key, value] : values)
        if (const ZT_Member* m = cls.member(key)) m->set(*this, value);
}

// ---- reading ----

std::map<std::string, std::string> ZT_NSObjectJSONSerializable::propertyNamesAndTypes(const ZT_Class& cls) {
    std::map<std::string, std::string> out;
    for (const auto& m : cls.members()) out.emplace(m.name, m.typeName ? m.typeName() : std::string("NULL"));
    return out;
}

std::vector<std::string> ZT_NSObjectJSONSerializable::propertyNames(const ZT_Class& cls) {
    std::vector<std::string> out;
    for (const auto& m : cls.members()) out.push_back(m.name);
    return out;
}

std::string ZT_NSObjectJSONSerializable::convertPropertyAndClassName(const std::string& key,
                                                                    const std::string& className) {
    return key == kId ? format("%@_id", className) : key;
}

ZT_Value ZT_NSObjectJSONSerializable::fromJSONDataAndMapper(const std::string& data, const ZT_JSONMapperBase* mapper,
                                                           const ZT_Class& cls) {
    ZT_Value value = ZT_NSStringJSONSerializable(data).JSONValue();
    if (value.isNil()) {
        // The reader refuses bytes that are not UTF-8 too; only those raise.
        if (!platform::base::isValidUtf8(data)) throw Exception::invalidArgument("The data is not UTF-8 text");
        return {};
    }
    return deserializeJSONMapper(value, mapper, &cls);
}

ZT_Value ZT_NSObjectJSONSerializable::deserializeJSONMapper(const ZT_Value& value, const ZT_JSONMapperBase* mapper,
                                                           const ZT_Class* cls) {
    if (value.isList()) {
        // Elements are read as the mapper's class; without one, only plain
        // values can be read, and what reads as nothing is left out.
        const ZT_Class* elementClass = mapper ? mapper->objectClass() : nullptr;
        ZT_List out;
        out.reserve(value.asList().size());
        for (const auto& e : value.asList()) {
            ZT_Value item = deserializeJSONMapper(e, mapper, elementClass);
            if (!item.isNil()) out.push_back(std::move(item));
        }
        return ZT_Value::list(std::move(out));
    }
    if (!value.isMap()) {
        if (value.isNull() || (value.isText() && value.asText() == kNullText)) return {};
        return value;
    }

    const ZT_Map& entries = value.asMap();
    const ZT_Class* target = mapper ? mapper->objectClass() : cls;
    if (!target) return {};
    auto instance = target->makeInstance();
    if (!instance) return {};

    for (const auto& [key, raw] : entries) {
        const ZT_Member* member = key == kId ? target->member(convertPropertyAndClassName(key, entries.front().first))
                                              : target->member(key);
        if (!member) continue;
        // The mapper is asked by the JSON key; its maps keep the sub-mappers alive.
        const ZT_JSONMapperBase* sub = nullptr;
        if (mapper) {
            sub = find(mapper->collectionElementMappers(), key);
            if (!sub) sub = find(mapper->propertyMappers(), key);
        }
        if (sub) {
            member->set(*instance, deserializeJSONMapper(ZT_Serializer::deserializeObject(raw), sub, cls));
        } else if (mapper && contains(mapper->dateProperties(), key)) {
            if (!raw.isText())
                throw Exception::invalidArgument(format("The date member '%@' cannot take the value %@", key,
                                                        raw.description()));
            auto d = ZT_DateParser::parseDate(raw.asText());
            member->set(*instance, d ? ZT_Value::date(*d) : ZT_Value());
        } else if (mapper && contains(mapper->dictionaryProperties(), key)) {
            if (raw.isMap()) member->set(*instance, raw);
            else if (raw.isNull()) member->set(*instance, ZT_Value::map({}));
            else
                throw Exception::invalidArgument(format("The map member '%@' cannot take the value %@", key,
                                                        raw.description()));
        } else if (raw.isList() || raw.isMap()) {
            member->set(*instance, deserializeJSONMapper(raw, nullptr, cls));
        } else if (raw.isNull() || (raw.isText() && raw.asText() == kNullText)) {
            member->set(*instance, ZT_Value());
        } else {
            member->set(*instance, raw);  // texts, numbers and booleans as they are
        }
    }
    return ZT_Value::object(instance);
}
