#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "ads/serving/ZT_Value.h"

class ZT_NSObjectJSONSerializable;
class ZT_JSONMapperBase;

// One member of a data contract: its JSON name, and how to read and store it.
struct ZT_Member {
    std::string name;
    // The class name of an object member, "NULL" for a number member; asked
    // lazily, since a contract may hold members of its own class.
    std::function<std::string()> typeName;
    bool isNumber = false;
    std::function<ZT_Value(const ZT_NSObjectJSONSerializable&)> get;
    // Stores a value read from JSON; a value of another kind than the member
    // holds is dropped, except where the reader's rules say it raises.
    std::function<void(ZT_NSObjectJSONSerializable&, const ZT_Value&)> set;
};
using ZT_MemberTable = std::vector<ZT_Member>;

// A contract class as the reader sees it: its name, a way to make an instance
// with the class's defaults, and its members, those of its bases included.
class ZT_Class {
public:
    ZT_Class(std::string name, std::function<std::shared_ptr<ZT_NSObjectJSONSerializable>()> make,
             ZT_MemberTable members);

    const std::string& name() const { return _name; }
    std::shared_ptr<ZT_NSObjectJSONSerializable> makeInstance() const { return _make(); }
    const ZT_MemberTable& members() const { return _members; }
    const ZT_Member* member(const std::string& name) const;

private:
    std::string _name;
    std::function<std::shared_ptr<ZT_NSObjectJSONSerializable>()> _make;
    ZT_MemberTable _members;
    std::unordered_map<std::string, std::size_t> _index;
};

// Builds a member table from typed fields. Object members are nil when unset
// (optional empty, null pointer); number members are 32-bit integers.
template <typename C>
class ZT_Members {
public:
    explicit ZT_Members(const ZT_MemberTable& base) : _table(base) {}

    ZT_Members& text(const char* name, std::optional<std::string> C::*field);
    ZT_Members& number(const char* name, std::int32_t C::*field);
    ZT_Members& date(const char* name, std::optional<ZT_Date> C::*field);
    ZT_Members& map(const char* name, std::optional<ZT_Map> C::*field);
    // A list of plain values (texts, numbers) written element by element.
    ZT_Members& list(const char* name, std::optional<ZT_List> C::*field);
    ZT_Members& textList(const char* name, std::optional<std::vector<std::string>> C::*field);
    template <typename E>
    ZT_Members& objectList(const char* name, std::optional<std::vector<std::shared_ptr<E>>> C::*field);
    template <typename E>
    ZT_Members& object(const char* name, std::shared_ptr<E> C::*field);
    ZT_Members& custom(ZT_Member member) {
        _table.push_back(std::move(member));
        return *this;
    }

    ZT_MemberTable table() const { return _table; }

private:
    ZT_MemberTable _table;
};

// Base class of every data contract: writes its members as one JSON object and
// builds contracts from JSON as a mapper description says.
class ZT_NSObjectJSONSerializable : public std::enable_shared_from_this<ZT_NSObjectJSONSerializable> {
public:
    virtual ~ZT_NSObjectJSONSerializable() = default;

    // The class of the receiver (its member table).
    virtual const ZT_Class& jsonClass() const { return classObject(); }
    static const ZT_Class& classObject();

    // Writing. {"name":{members}}; unset object members are left out, numbers
    // always written. None when a value cannot be written.
    std::optional<std::string> toJSONAs(const std::string& name) const;
    std::optional<std::string> toJSONAsExcludingInArrayWithTranslations(
        const std::string& name, const std::vector<std::string>& exclusions,
        const std::map<std::string, std::string>& translations) const;
    std::optional<std::string> toJSONAsWithTranslations(const std::string& name,
                                                        const std::map<std::string, std::string>& translations) const;
    std::optional<std::string> toJSONAsExcludingInArray(const std::string& name,
                                                        const std::vector<std::string>& exclusions) const;
    std::optional<std::string> toJSON() const;
    std::optional<std::string> toJSONExcluding(const std::vector<std::string>& exclusions) const;

    // Every member name with its current value (unset object members as null).
    ZT_Map properties() const;
    // What the serializer writes for this object: the object itself, which no
    // writer can write, unless a contract overrides it.
    virtual ZT_Value serialize() const;
    // A contract itself is not something the JSON writer takes: always none.
    std::optional<std::string> JSONRepresentation() const { return std::nullopt; }
    std::optional<std::string> JSONFragment() const { return std::nullopt; }

    std::string className() const { return jsonClass().name(); }
    std::string jsonClassName() const;
    // Stores each entry into the member of that name (unknown names ignored).
    void setProperties(const ZT_Map& values);

    // Reading. None when the bytes are JSON of no object or list at the top;
    // bytes that are not UTF-8 raise NSInvalidArgumentException.
    static ZT_Value fromJSONDataAndMapper(const std::string& data, const ZT_JSONMapperBase* mapper,
                                          const ZT_Class& cls = classObject());
    static ZT_Value deserializeJSONMapper(const ZT_Value& value, const ZT_JSONMapperBase* mapper,
                                          const ZT_Class* cls = &classObject());

    static std::map<std::string, std::string> propertyNamesAndTypes(const ZT_Class& cls);
    static std::vector<std::string> propertyNames(const ZT_Class& cls);
    // "id" becomes "<className>_id"; any other key stays.
    static std::string convertPropertyAndClassName(const std::string& key, const std::string& className);
    static ZT_Value deserialize(const ZT_Value& value) { return value; }
};

// ---- member table builders ----

template <typename C>
ZT_Members<C>& ZT_Members<C>::text(const char* name, std::optional<std::string> C::*field) {
    _table.push_back({name, [] { return std::string("NSString"); }, false,
                      [field](const ZT_NSObjectJSONSerializable& o) {
                          const auto& v = static_cast<const C&>(o).*field;
                          return v ? ZT_Value::text(*v) : ZT_Value();
                      },
                      [field](ZT_NSObjectJSONSerializable& o, const ZT_Value& v) {
                          auto& f = static_cast<C&>(o).*field;
                          if (v.isNil()) f.reset();
                          else if (v.isText()) f = v.asText();
                      }});
    return *this;
}

std::int32_t ZT_numberMemberValue(const ZT_Value& v, const std::string& name);
bool ZT_isNumberMemberValue(const ZT_Value& v);

template <typename C>
ZT_Members<C>& ZT_Members<C>::number(const char* name, std::int32_t C::*field) {
    std::string n = name;
    _table.push_back({name, [] { return std::string("NULL"); }, true,
                      [field](const ZT_NSObjectJSONSerializable& o) {
                          return ZT_Value::integer(static_cast<const C&>(o).*field);
                      },
                      [field, n](ZT_NSObjectJSONSerializable& o, const ZT_Value& v) {
                          // A list, map or contract cannot become a number: left as it is.
                          if (!v.isNil() && !ZT_isNumberMemberValue(v)) return;
                          static_cast<C&>(o).*field = ZT_numberMemberValue(v, n);
                      }});
    return *this;
}

template <typename C>
ZT_Members<C>& ZT_Members<C>::date(const char* name, std::optional<ZT_Date> C::*field) {
    _table.push_back({name, [] { return std::string("NSDate"); }, false,
                      [field](const ZT_NSObjectJSONSerializable& o) {
                          const auto& v = static_cast<const C&>(o).*field;
                          return v ? ZT_Value::date(*v) : ZT_Value();
                      },
                      [field](ZT_NSObjectJSONSerializable& o, const ZT_Value& v) {
                          auto& f = static_cast<C&>(o).*field;
                          if (v.isNil()) f.reset();
                          else if (v.kind() == ZT_Value::Kind::Date) f = v.asDate();
                      }});
    return *this;
}

template <typename C>
ZT_Members<C>& ZT_Members<C>::map(const char* name, std::optional<ZT_Map> C::*field) {
    _table.push_back({name, [] { return std::string("NSDictionary"); }, false,
                      [field](const ZT_NSObjectJSONSerializable& o) {
                          const auto& v = static_cast<const C&>(o).*field;
                          return v ? ZT_Value::map(*v) : ZT_Value();
                      },
                      [field](ZT_NSObjectJSONSerializable& o, const ZT_Value& v) {
                          auto& f = static_cast<C&>(o).*field;
                          if (v.isNil()) f.reset();
                          else if (v.isMap()) f = v.asMap();
                      }});
    return *this;
}

template <typename C>
ZT_Members<C>& ZT_Members<C>::list(const char* name, std::optional<ZT_List> C::*field) {
    _table.push_back({name, [] { return std::string("NSArray"); }, false,
                      [field](const ZT_NSObjectJSONSerializable& o) {
                          const auto& v = static_cast<const C&>(o).*field;
                          return v ? ZT_Value::list(*v) : ZT_Value();
                      },
                      [field](ZT_NSObjectJSONSerializable& o, const ZT_Value& v) {
                          auto& f = static_cast<C&>(o).*field;
                          if (v.isNil()) f.reset();
                          else if (v.isList()) f = v.asList();
                      }});
    return *this;
}

template <typename C>
ZT_Members<C>& ZT_Members<C>::textList(const char* name, std::optional<std::vector<std::string>> C::*field) {
    _table.push_back({name, [] { return std::string("NSArray"); }, false,
                      [field](const ZT_NSObjectJSONSerializable& o) {
                          const auto& v = static_cast<const C&>(o).*field;
                          if (!v) return ZT_Value();
                          ZT_List l;
                          l.reserve(v->size());
                          for (const auto& s : *v) l.push_back(ZT_Value::text(s));
                          return ZT_Value::list(std::move(l));
                      },
                      [field](ZT_NSObjectJSONSerializable& o, const ZT_Value& v) {
                          auto& f = static_cast<C&>(o).*field;
                          if (v.isNil()) {
                              f.reset();
                          } else if (v.isList()) {
                              std::vector<std::string> texts;
                              for (const auto& e : v.asList())
                                  if (e.isText()) texts.push_back(e.asText());
                              f = std::move(texts);
                          }
                      }});
    return *this;
}

template <typename C>
template <typename E>
ZT_Members<C>& ZT_Members<C>::objectList(const char* name, std::optional<std::vector<std::shared_ptr<E>>> C::*field) {
    _table.push_back({name, [] { return std::string("NSArray"); }, false,
                      [field](const ZT_NSObjectJSONSerializable& o) {
                          const auto& v = static_cast<const C&>(o).*field;
                          if (!v) return ZT_Value();
                          ZT_List l;
                          l.reserve(v->size());
                          for (const auto& e : *v) l.push_back(e ? ZT_Value::object(e) : ZT_Value());
                          return ZT_Value::list(std::move(l));
                      },
                      [field](ZT_NSObjectJSONSerializable& o, const ZT_Value& v) {
                          auto& f = static_cast<C&>(o).*field;
                          if (v.isNil()) {
                              f.reset();
                          } else if (v.isList()) {
                              // Elements of another class than the list holds are dropped.
                              std::vector<std::shared_ptr<E>> items;
                              for (const auto& e : v.asList())
                                  if (auto item = std::dynamic_pointer_cast<E>(e.asObject())) items.push_back(item);
                              f = std::move(items);
                          }
                      }});
    return *this;
}

template <typename C>
template <typename E>
ZT_Members<C>& ZT_Members<C>::object(const char* name, std::shared_ptr<E> C::*field) {
    _table.push_back({name, [] { return E::classObject().name(); }, false,
                      [field](const ZT_NSObjectJSONSerializable& o) {
                          const auto& v = static_cast<const C&>(o).*field;
                          return v ? ZT_Value::object(v) : ZT_Value();
                      },
                      [field](ZT_NSObjectJSONSerializable& o, const ZT_Value& v) {
                          auto& f = static_cast<C&>(o).*field;
                          if (v.isNil()) f.reset();
                          else if (auto item = std::dynamic_pointer_cast<E>(v.asObject())) f = item;
                      }});
    return *this;
}

// The class object of a contract type C with base B: its members are B's
// followed by those that `declare` adds.
template <typename C, typename B>
ZT_Class ZT_makeClass(const char* name, void (*declare)(ZT_Members<C>&)) {
    ZT_Members<C> members(B::classObject().members());
    declare(members);
    return ZT_Class(
        name,
        []() -> std::shared_ptr<ZT_NSObjectJSONSerializable> {
            if constexpr (std::is_default_constructible_v<C>) return std::make_shared<C>();
            else return nullptr;
        },
        members.table());
}
