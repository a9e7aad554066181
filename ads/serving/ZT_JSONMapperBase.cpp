#include "ads/serving/ZT_JSONMapperBase.h"

#include <algorithm>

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
    std::vector<std::string_view> keys;
    for (const auto& [key, mapper] : _collectionElementMappers) keys.push_back(key);
    for (const auto& [key, mapper] : _propertyMappers) keys.push_back(key);
    for (const auto& key : _dateProperties) keys.push_back(key);
    for (const auto& key : _dictionaryProperties) keys.push_back(key);
    _keys = ZT_KeyTable(keys);
    // Keys named twice share a slot: the rules go by the table's places.
    _rules.assign(keys.size(), Rule{});
    for (std::string_view key : keys) {
        auto i = _keys.find(key, ZT_KeyTable::hash(key));
        _rules[static_cast<std::size_t>(i)] =
            ruleFromLists(_collectionElementMappers, _propertyMappers, _dateProperties, _dictionaryProperties, key);
    }
}

ZT_JSONMapperBase::Rules::Rules(const ZT_JSONMapperBase& mapper)
    : _mapper(mapper),
      _own(&mapper.collectionElementMappers() == &mapper._collectionElementMappers &&
           &mapper.propertyMappers() == &mapper._propertyMappers &&
           &mapper.dateProperties() == &mapper._dateProperties &&
           &mapper.dictionaryProperties() == &mapper._dictionaryProperties) {}

ZT_JSONMapperBase::Rule ZT_JSONMapperBase::Rules::of(std::string_view key, std::uint64_t hash) const {
    if (!_own)
        return ruleFromLists(_mapper.collectionElementMappers(), _mapper.propertyMappers(), _mapper.dateProperties(),
                             _mapper.dictionaryProperties(), key);
    auto i = _mapper._keys.find(key, hash);
    return i < 0 ? Rule{} : _mapper._rules[static_cast<std::size_t>(i)];
}
