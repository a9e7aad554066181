#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace platform::json {

class Value;
namespace detail {
class OwnParser;
class SimdjsonBuilder;
}  // namespace detail
using Array = std::vector<Value>;

// A JSON object: text keys kept in the order they were added (for parsed text,
// the order of the text). Setting an existing key replaces its value in place.
class Object {
public:
    using Entry = std::pair<std::string, Value>;
    using const_iterator = std::vector<Entry>::const_iterator;

    Object();
    Object(std::initializer_list<Entry> entries);
    Object(const Object& other);
    Object(Object&& other) noexcept;
    Object& operator=(const Object& other);
    Object& operator=(Object&& other) noexcept;
    ~Object();

    // (Out of line: Value is not complete yet here.)
    std::size_t size() const;
    bool empty() const;
    const_iterator begin() const;
    const_iterator end() const;
    const std::vector<Entry>& entries() const { return _entries; }
    // Hands the members over, leaving the object empty (for callers that
    // convert a parsed tree without copying its texts).
    std::vector<Entry> takeEntries();

    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // The first key in order, or none for an empty object.
    const std::string* firstKey() const;
    std::vector<std::string> keys() const;

    // Replaces the value of an existing key (keeping its place) or appends;
    // answers the stored value.
    Value& set(std::string key, Value value);
    bool erase(std::string_view key);

    // Same keys in the same order with equal values.
    bool operator==(const Object& other) const;

private:
    // For the parsers, which build members in place. claim() answers the slot
    // for key's value where set() would put it: an existing key keeps its
    // slot, a new one gets a null member at the end. With `mayExist` false the
    // caller knows the key is new (an object with an index checks anyway).
    friend class detail::OwnParser;
    friend class detail::SimdjsonBuilder;
    void reserve(std::size_t count);
    Value& claim(std::string_view key, bool mayExist);

    std::ptrdiff_t indexOf(std::string_view key) const;
    void rebuildIndex();

    std::vector<Entry> _entries;
    // Only for large objects, so that hostile input with many keys stays linear.
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> _index;
};

// One JSON value, as the reader makes and the writer takes (what property lists
// and user defaults keep is base::Value). Integers and reals are different kinds:
// 12 is an integer, 12.0 and 1e3 are reals.
class Value {
public:
    enum class Kind { Null, Boolean, Integer, Real, String, Array, Object };

    Value() noexcept = default;
    Value(std::nullptr_t) noexcept {}
    Value(bool b) : _v(b) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    Value(T n) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            // Beyond the integer range only a real can hold it.
            if (n > static_cast<T>(INT64_MAX)) {
                _v = static_cast<double>(n);
                return;
            }
        }
        _v = static_cast<std::int64_t>(n);
    }
    Value(double d) : _v(d) {}
    Value(std::string s) : _v(std::move(s)) {}
    Value(std::string_view s) : _v(std::string(s)) {}
    Value(const char* s) : _v(std::string(s)) {}
    Value(json::Array a) : _v(std::move(a)) {}
    Value(json::Object o) : _v(std::move(o)) {}

    Kind kind() const { return static_cast<Kind>(_v.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBoolean() const { return kind() == Kind::Boolean; }
    bool isInteger() const { return kind() == Kind::Integer; }
    bool isReal() const { return kind() == Kind::Real; }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }

    // Each answers none (or nullptr) when the value is of another kind.
    std::optional<bool> boolean() const {
        if (auto* b = std::get_if<bool>(&_v)) return *b;
        return std::nullopt;
    }
    std::optional<std::int64_t> integer() const {
        if (auto* i = std::get_if<std::int64_t>(&_v)) return *i;
        return std::nullopt;
    }
    std::optional<double> real() const {
        if (auto* d = std::get_if<double>(&_v)) return *d;
        return std::nullopt;
    }
    // An integer or a real, as a double.
    std::optional<double> number() const;
    const std::string* string() const { return std::get_if<std::string>(&_v); }
    std::string* string() { return std::get_if<std::string>(&_v); }
    const json::Array* array() const { return std::get_if<json::Array>(&_v); }
    json::Array* array() { return std::get_if<json::Array>(&_v); }
    const json::Object* object() const { return std::get_if<json::Object>(&_v); }
    json::Object* object() { return std::get_if<json::Object>(&_v); }

    // The member `key` of an object; nullptr when missing or not an object.
    const Value* member(std::string_view key) const;

    // Same kind and equal contents (an integer never equals a real).
    bool operator==(const Value& other) const { return _v == other._v; }

private:
    // The parsers set values in place.
    friend class detail::OwnParser;
    friend class detail::SimdjsonBuilder;

    std::variant<std::monostate, bool, std::int64_t, double, std::string, json::Array, json::Object> _v;
};

const char* kindName(Value::Kind kind);

}  // namespace platform::json
