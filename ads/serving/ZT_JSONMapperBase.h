#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ZT_Class;
struct ZT_Member;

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

    void setObjectClass(const ZT_Class* c);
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
    // The rules for the keys of one object, worked out ahead for each member
    // of the mapper's class.
    class Rules {
    public:
        // The rule of `key`, read into the member at `memberIndex` of the
        // mapper's class, or into some other member (a renamed key) when the
        // index is negative.
        Rule of(std::string_view key, std::ptrdiff_t memberIndex) const {
            if (_byMember && memberIndex >= 0) return _byMember[memberIndex];
            return fromLists(key);
        }

    private:
        friend class ZT_JSONMapperBase;
        explicit Rules(const ZT_JSONMapperBase& mapper);
        Rule fromLists(std::string_view key) const;
        const ZT_JSONMapperBase& _mapper;
        // Null when a subclass answers the class or the lists itself: they
        // are asked then.
        const Rule* _byMember = nullptr;
    };
    Rules rules() const { return Rules(*this); }

private:
    void index();

    const ZT_Class* _objectClass = nullptr;
    MapperMap _collectionElementMappers;
    MapperMap _propertyMappers;
    std::vector<std::string> _dateProperties;
    std::vector<std::string> _dictionaryProperties;
    // The rule of each member of the class, made again on each change.
    std::vector<Rule> _memberRules;
};
