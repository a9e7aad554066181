#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ads/serving/ZT_KeyTable.h"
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
    // Stores a value read from JSON, taking its texts; a value of another
    // kind than the member holds is dropped, except where the reader's rules
    // say it raises.
    std::function<void(ZT_NSObjectJSONSerializable&, ZT_Value&&)> set;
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
    // The member of that exact name; the first one when a name is declared
    // twice.
    const ZT_Member* member(std::string_view name) const;
    // The same, trying the member at `next` first, and leaving `next` past
    // the one found: texts tend to list members in their declared order.
    const ZT_Member* member(std::string_view name, std::size_t& next) const;

private:
    std::string _name;
    std::function<std::shared_ptr<ZT_NSObjectJSONSerializable>()> _make;
    ZT_MemberTable _members;
    ZT_KeyTable _index;
    std::vector<char> _firsts;  // whether each member is the first of its name
};

// How a member of each field type is read, written and named. Object members
// are nil when unset (optional empty, null pointer); number members are
// 32-bit integers.
template <typename F>
struct ZT_FieldKind;
struct ZT_ObjectFieldKind {
    static constexpr bool isNumber = false;
};

// Builds a member table from typed fields.
template <typename C>
class ZT_Members {
public:
    explicit ZT_Members(const ZT_MemberTable& base) : _table(base) {}

    // A member of any field type that ZT_FieldKind knows.
    template <typename F>
    ZT_Members& member(const char* name, F C::*field);

    ZT_Members& text(const char* name, std::optional<std::string> C::*field) { return member(name, field); }
    ZT_Members& number(const char* name, std::int32_t C::*field) { return member(name, field); }
    ZT_Members& date(const char* name, std::optional<ZT_Date> C::*field) { return member(name, field); }
    ZT_Members& map(const char* name, std::optional<ZT_Map> C::*field) { return member(name, field); }
    // A list of plain values (texts, numbers) written element by element.
    ZT_Members& list(const char* name, std::optional<ZT_List> C::*field) { return member(name, field); }
    ZT_Members& textList(const char* name, std::optional<std::vector<std::string>> C::*field) {
        return member(name, field);
    }
    template <typename E>
    ZT_Members& objectList(const char* name, std::optional<std::vector<std::shared_ptr<E>>> C::*field) {
        return member(name, field);
    }
    template <typename E>
    ZT_Members& object(const char* name, std::shared_ptr<E> C::*field) {
        return member(name, field);
    }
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

std::int32_t ZT_numberMemberValue(const ZT_Value& v, const std::string& name);
bool ZT_isNumberMemberValue(const ZT_Value& v);

template <>
struct ZT_FieldKind<std::optional<std::string>> : ZT_ObjectFieldKind {
    static std::string typeName() { return "NSString"; }
    static ZT_Value get(const std::optional<std::string>& f) { return f ? ZT_Value::text(*f) : ZT_Value(); }
    static void set(std::optional<std::string>& f, ZT_Value&& v) {
        if (v.isNil()) f.reset();
        else if (v.isText()) f = std::move(v).takeText();
    }
};

template <>
struct ZT_FieldKind<std::int32_t> {
    static constexpr bool isNumber = true;
    static std::string typeName() { return "NULL"; }
    static ZT_Value get(std::int32_t f) { return ZT_Value::integer(f); }
    static void set(std::int32_t& f, ZT_Value&& v, const std::string& name) {
        // A list, map or contract cannot become a number: left as it is.
        if (!v.isNil() && !ZT_isNumberMemberValue(v)) return;
        f = ZT_numberMemberValue(v, name);
    }
};

template <>
struct ZT_FieldKind<std::optional<ZT_Date>> : ZT_ObjectFieldKind {
    static std::string typeName() { return "NSDate"; }
    static ZT_Value get(const std::optional<ZT_Date>& f) { return f ? ZT_Value::date(*f) : ZT_Value(); }
    static void set(std::optional<ZT_Date>& f, ZT_Value&& v) {
        if (v.isNil()) f.reset();
        else if (v.kind() == ZT_Value::Kind::Date) f = v.asDate();
    }
};

template <>
struct ZT_FieldKind<std::optional<ZT_Map>> : ZT_ObjectFieldKind {
    static std::string typeName() { return "NSDictionary"; }
    static ZT_Value get(const std::optional<ZT_Map>& f) { return f ? ZT_Value::map(*f) : ZT_Value(); }
    static void set(std::optional<ZT_Map>& f, ZT_Value&& v) {
        if (v.isNil()) f.reset();
        else if (v.isMap()) f = std::move(v).takeMap();
    }
};

template <>
struct ZT_FieldKind<std::optional<ZT_List>> : ZT_ObjectFieldKind {
    static std::string typeName() { return "NSArray"; }
    static ZT_Value get(const std::optional<ZT_List>& f) { return f ? ZT_Value::list(*f) : ZT_Value(); }
    static void set(std::optional<ZT_List>& f, ZT_Value&& v) {
        if (v.isNil()) f.reset();
        else if (v.isList()) f = std::move(v).takeList();
    }
};

template <>
struct ZT_FieldKind<std::optional<std::vector<std::string>>> : ZT_ObjectFieldKind {
    static std::string typeName() { return "NSArray"; }
    static ZT_Value get(const std::optional<std::vector<std::string>>& f) {
        if (!f) return ZT_Value();
        ZT_List l;
        l.reserve(f->size());
        for (const auto& s : *f) l.push_back(ZT_Value::text(s));
        return ZT_Value::list(std::move(l));
    }
    static void set(std::optional<std::vector<std::string>>& f, ZT_Value&& v) {
        if (v.isNil()) {
            f.reset();
        } else if (v.isList()) {
            std::vector<std::string> texts;
            for (auto& e : std::move(v).takeList())
                if (e.isText()) texts.push_back(std::move(e).takeText());
            f = std::move(texts);
        }
    }
};

template <typename E>
struct ZT_FieldKind<std::optional<std::vector<std::shared_ptr<E>>>> : ZT_ObjectFieldKind {
    static std::string typeName() { return "NSArray"; }
    static ZT_Value get(const std::optional<std::vector<std::shared_ptr<E>>>& f) {
        if (!f) return ZT_Value();
        ZT_List l;
        l.reserve(f->size());
        for (const auto& e : *f) l.push_back(e ? ZT_Value::object(e) : ZT_Value());
        return ZT_Value::list(std::move(l));
    }
    static void set(std::optional<std::vector<std::shared_ptr<E>>>& f, ZT_Value&& v) {
        if (v.isNil()) {
            f.reset();
        } else if (v.isList()) {
            // Elements of another class than the list holds are dropped.
            auto list = std::move(v).takeList();
            std::vector<std::shared_ptr<E>> items;
            items.reserve(list.size());
            for (auto& e : list)
                if (auto item = std::dynamic_pointer_cast<E>(std::move(e).takeObject())) items.push_back(std::move(item));
            f = std::move(items);
        }
    }
};

template <typename E>
struct ZT_FieldKind<std::shared_ptr<E>> : ZT_ObjectFieldKind {
    static std::string typeName() { return E::classObject().name(); }
    static ZT_Value get(const std::shared_ptr<E>& f) { return f ? ZT_Value::object(f) : ZT_Value(); }
    static void set(std::shared_ptr<E>& f, ZT_Value&& v) {
        if (v.isNil()) f.reset();
        else if (auto item = std::dynamic_pointer_cast<E>(std::move(v).takeObject())) f = std::move(item);
    }
};

template <typename C>
template <typename F>
ZT_Members<C>& ZT_Members<C>::member(const char* name, F C::*field) {
    using Kind = ZT_FieldKind<F>;
    std::function<void(ZT_NSObjectJSONSerializable&, ZT_Value&&)> set;
    if constexpr (Kind::isNumber) {
        // Named in the error a value of the wrong kind raises.
        set = [field, n = std::string(name)](ZT_NSObjectJSONSerializable& o, ZT_Value&& v) {
            Kind::set(static_cast<C&>(o).*field, std::move(v), n);
        };
    } else {
        set = [field](ZT_NSObjectJSONSerializable& o, ZT_Value&& v) { Kind::set(static_cast<C&>(o).*field, std::move(v)); };
    }
    _table.push_back({name, [] { return Kind::typeName(); }, Kind::isNumber,
                      [field](const ZT_NSObjectJSONSerializable& o) { return Kind::get(static_cast<const C&>(o).*field); },
                      std::move(set)});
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
