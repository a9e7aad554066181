#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ads/serving/ZT_KeyTable.h"

class ZT_Class;

// How the JSON reader builds the objects of an answer: the class each JSON
// object becomes, the mappers of list members and of nested-object members,
// the members that hold date texts and those kept as plain maps. Empty means
// none.
class ZT_JSONMapperBase {
public:
    // Looked up by the keys of the text as they are (no text made for a key).
    using MapperMap = std::map<std::string, std::shared_ptr<const ZT_JSONMapperBase>, std::less<>>;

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
    void setCollectionElementMappers(MapperMap m);
    void setPropertyMappers(MapperMap m);
    void setDateProperties(std::vector<std::string> p);
    void setDictionaryProperties(std::vector<std::string> p);

    // What the four lists say about one JSON key: its sub-mapper (that of a
    // list member first, then that of an object member), else whether it
    // holds a date text, else whether it is kept as a plain map.
    struct Rule {
        const ZT_JSONMapperBase* mapper = nullptr;
        bool date = false;
        bool map = false;
    };
    // The rules for the keys of one object: one lookup a key, by the hash
    // the reader has already worked out (ZT_KeyTable::hash).
    class Rules {
    public:
        Rule of(std::string_view key, std::uint64_t hash) const;

    private:
        friend class ZT_JSONMapperBase;
        explicit Rules(const ZT_JSONMapperBase& mapper);
        const ZT_JSONMapperBase& _mapper;
        // False when a subclass answers the lists itself: they are asked then.
        bool _own;
    };
    Rules rules() const { return Rules(*this); }

private:
    void index();

    const ZT_Class* _objectClass = nullptr;
    MapperMap _collectionElementMappers;
    MapperMap _propertyMappers;
    std::vector<std::string> _dateProperties;
    std::vector<std::string> _dictionaryProperties;
    // Every key the four lists name, with its rule, made again on each change.
    ZT_KeyTable _keys;
    std::vector<Rule> _rules;
};
