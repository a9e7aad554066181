#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "platform/base/Date.h"

namespace platform::base {

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;
using Data = std::vector<std::uint8_t>;

// A boxed value as the phone's services keep and post it (property lists, user
// defaults, notifications): null, boolean, integer, real, text, data, date, array
// or dictionary. JSON texts are read into json::Value instead. A boolean, an
// integer and a text stay distinct kinds; the number views below read numbers and
// texts alike. Copies are cheap: arrays and dictionaries are shared and never
// changed once boxed.
class Value {
public:
    enum class Type { Null, Boolean, Integer, Real, Text, Data, Date, Array, Dictionary };

    Value() = default;  // null
    Value(std::nullptr_t) {}
    Value(bool b) : _v(b) {}
    Value(int i) : _v(static_cast<std::int64_t>(i)) {}
    Value(long i) : _v(static_cast<std::int64_t>(i)) {}
    Value(long long i) : _v(static_cast<std::int64_t>(i)) {}
    Value(unsigned i) : _v(static_cast<std::int64_t>(i)) {}
    Value(unsigned long i) : _v(static_cast<std::int64_t>(i)) {}       // past INT64_MAX wraps
    Value(unsigned long long i) : _v(static_cast<std::int64_t>(i)) {}
    Value(double d) : _v(d) {}
    Value(float f) : _v(static_cast<double>(f)) {}
    Value(const char* s) : _v(std::string(s)) {}
    Value(char* s) : _v(std::string(s)) {}
    template <typename T>
    Value(T*) = delete;  // any other pointer would silently become a boolean
    Value(std::string s) : _v(std::move(s)) {}
    Value(std::string_view s) : _v(std::string(s)) {}
    Value(platform::base::Data d) : _v(std::move(d)) {}
    Value(platform::base::Date d) : _v(d) {}
    Value(Array a) : _v(std::make_shared<const Array>(std::move(a))) {}
    Value(Dictionary d) : _v(std::make_shared<const Dictionary>(std::move(d))) {}

    Type type() const { return static_cast<Type>(_v.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    // Boolean, integer or real.
    bool isNumber() const { return isBoolean() || isInteger() || isReal(); }
    bool isText() const { return type() == Type::Text; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // The contents of one kind; nullptr when the value is of another kind.
    const std::string* text() const { return std::get_if<std::string>(&_v); }
    const platform::base::Data* data() const { return std::get_if<platform::base::Data>(&_v); }
    const platform::base::Date* date() const { return std::get_if<platform::base::Date>(&_v); }
    const Array* array() const;
    const Dictionary* dictionary() const;

    // Number views of numbers and texts: a text reads its leading number ("12abc" is
    // 12, "abc" is 0) and is true when it starts with Y, y, T, t or a digit 1-9 after
    // optional blanks, sign and zeros. Other kinds read as 0 / false.
    bool boolValue() const;
    std::int64_t integerValue() const;
    int intValue() const;  // integerValue clamped to 32 bits
    double doubleValue() const;
    float floatValue() const { return static_cast<float>(doubleValue()); }

    // Dictionary member by key; nullptr when absent or not a dictionary.
    const Value* find(const std::string& key) const;
    // Text of a text value, or `fallback`.
    std::string textOr(const std::string& fallback) const;

    // What "%@" prints: a text as it is, numbers in decimal (booleans as 1 / 0), data in
    // hexadecimal groups "<0a1b2c3d 4e>", dates "yyyy-MM-dd HH:mm:ss +0000", arrays
    // "(a, b)", dictionaries "{k = v; }", null "<null>".
    std::string description() const;

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, platform::base::Data, platform::base::Date,
                 std::shared_ptr<const Array>, std::shared_ptr<const Dictionary>>
        _v;
};

}  // namespace platform::base

// Lets format("%@", value) print the value's description.
template <>
struct fmt::formatter<platform::base::Value> : fmt::formatter<std::string> {
    template <typename Ctx>
    auto format(const platform::base::Value& v, Ctx& ctx) const {
        return fmt::formatter<std::string>::format(v.description(), ctx);
    }
};
