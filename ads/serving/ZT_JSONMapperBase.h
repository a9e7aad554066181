#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

class ZT_Class;

// How the JSON reader builds the objects of an answer: the class each JSON
// object becomes, the mappers of list members and of nested-object members,
// the members that hold date texts and those kept as plain maps. Empty means
// none.
class ZT_JSONMapperBase {
public:
    using MapperMap = std::map<std::string, std::shared_ptr<const ZT_JSONMapperBase>>;

    ZT_JSONMapperBase() = default;
    ZT_JSONMapperBase(const ZT_Class* objectClass, MapperMap collectionElementMappers, MapperMap propertyMappers,
                      std::vector<std::string> dateProperties, std::vector<std::string> dictionaryProperties = {});
    virtual ~ZT_JSONMapperBase() = default;

    virtual const ZT_Class* objectClass() const { return _objectClass; }
    virtual const MapperMap& collectionElementMappers() const { return _collectionElementMappers; }
    virtual const MapperMap& propertyMappers() const { return _propertyMappers; }
    virtual const std::vector<std::string>& dateProperties() const { return _dateProperties; }
    virtual const std::vector<std::string>& dictionaryProperties() const { return _dictionaryProperties; }

    void setObjectClass(const ZT_Class* c) { _objectClass = c; }
    void setCollectionElementMappers(MapperMap m) { _collectionElementMappers = std::move(m); }
    void setPropertyMappers(MapperMap m) { _propertyMappers = std::move(m); }
    void setDateProperties(std::vector<std::string> p) { _dateProperties = std::move(p); }
    void setDictionaryProperties(std::vector<std::string> p) { _dictionaryProperties = std::move(p); }

private:
    const ZT_Class* _objectClass = nullptr;
    MapperMap _collectionElementMappers;
    MapperMap _propertyMappers;
    std::vector<std::string> _dateProperties;
    std::vector<std::string> _dictionaryProperties;
};
