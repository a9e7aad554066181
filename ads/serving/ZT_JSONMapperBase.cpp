/*
 * Works out which sub-mapper a JSON key gets and whether it holds a date or a plain map. Each
 * setter replaces one input and rebuilds a table with one rule per class member, so a reader that
 * knows the member index skips the lookups. Rules uses that table, or asks the virtual getters
 * when they do not return this object's own fields. Rules point at mappers owned by the two maps,
 * so one obtained before a setter call must not be used after it.
 */
#include "ads/serving/ZT_JSONMapperBase.h"

#include <algorithm>

#include "ads/serving/ZT_NSObjectJSONSerializable.h"

namespace {

ZT_JSONMapperBase::Rule ruleFromLists(const ZT_JSONMapperBase::MapperMap& elementMappers,
                                      const ZT_JSONMapperBase::MapperMap& propertyMappers,
                                      const std::vector<std::string>& dates, const std::vector<std::string>& maps,
                                      std::string_view key) {
    auto find = [&](const ZT_JSONMapperBase::MapperMap& m) -> const ZT_JSONMapperBase* {
        auto it = m.find(key);
        return it == m.end() ? nullptr : it->second.get();
    };
    auto contains = [&](const std::vector<std::string>& list) {
        return std::find(list.begin(), list.end(), key) != list.end();
    };
    ZT_JSONMapperBase::Rule rule;
    rule.mapper = find(elementMappers);
    if (!rule.mapper) rule.mapper = find(propertyMappers);
    // Both flags are set even when a mapper was found; the order of precedence is left to the
    // reader of the rule.
    rule.date = contains(dates);
    rule.map = contains(maps);
    return rule;
}

}  // namespace

ZT_JSONMapperBase::ZT_JSONMapperBase(const ZT_Class* objectClass, MapperMap collectionElementMappers,
                                     MapperMap propertyMappers, std::vector<std::string> dateProperties,
                                     std::vector<std::string> dictionaryProperties)
    : _objectClass(objectClass),
      _collectionElementMappers(std::move(collectionElementMappers)),
      _propertyMappers(std::move(propertyMappers)),
      _dateProperties(std::move(dateProperties)),
      _dictionaryProperties(std::move(dictionaryProperties)) {
    index();
}

void ZT_JSONMapperBase::setObjectClass(const ZT_Class* c) {
    _objectClass = c;
    index();
}
void ZT_JSONMapperBase::setCollectionElementMappers(MapperMap m) {
    _collectionElementMappers = std::move(m);
    index();
}
void ZT_JSONMapperBase::setPropertyMappers(MapperMap m) {
    _propertyMappers = std::move(m);
    index();
}
void ZT_JSONMapperBase::setDateProperties(std::vector<std::string> p) {
    _dateProperties = std::move(p);
    index();
}
void ZT_JSONMapperBase::setDictionaryProperties(std::vector<std::string> p) {
    _dictionaryProperties = std::move(p);
    index();
}

void ZT_JSONMapperBase::index() {
    _memberRules.clear();
    // Without a class the table stays empty and Rules goes through the lists.
    if (!_objectClass) return;
    _memberRules.reserve(_objectClass->members().size());
    // The order must be that of members(), because Rules::of() uses the member index directly as
    // the table index.
    for (const auto& member : _objectClass->members())
        _memberRules.push_back(ruleFromLists(_collectionElementMappers, _propertyMappers, _dateProperties,
                                             _dictionaryProperties, member.name));
}

ZT_JSONMapperBase::Rules::Rules(const ZT_JSONMapperBase& mapper) : _mapper(mapper) {
    // Addresses are compared, not contents: an overridden getter that returns another list, even
    // an equal one, makes the table unusable, since index() read only the private fields.
    const bool own = mapper.objectClass() == mapper._objectClass && mapper._objectClass &&
                     &mapper.collectionElementMappers() == &mapper._collectionElementMappers &&
                     &mapper.propertyMappers() == &mapper._propertyMappers &&
                     &mapper.dateProperties() == &mapper._dateProperties &&
                     &mapper.dictionaryProperties() == &mapper._dictionaryProperties;
    // With a different member count, a member index could run past the end of the table.
    if (own && mapper._memberRules.size() == mapper._objectClass->members().size())
        _byMember = mapper._memberRules.data();
}

ZT_JSONMapperBase::Rule ZT_JSONMapperBase::Rules::fromLists(std::string_view key) const {
    return ruleFromLists(_mapper.collectionElementMappers(), _mapper.propertyMappers(), _mapper.dateProperties(),
                         _mapper.dictionaryProperties(), key);
}
