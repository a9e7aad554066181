/*
 * Reads a boxed value in the form a caller asks for: a pointer to its contents, a number, a flag
 * or printable text. Conversions switch on type(), the index of the variant's active alternative,
 * so the Type enum and the variant's alternatives must stay in one order. The number views give 0
 * or false for kinds that hold neither a number nor a text. Printing and comparing recurse through
 * arrays and dictionaries down to the plain values.
 */
#include "platform/base/Value.h"

#include <cmath>
#include <limits>

#include "platform/base/DateFormatter.h"
#include "platform/base/Strings.h"

namespace platform::base {

// The pointer is borrowed from the shared array, so it is good only as long as some Value still
// shares that array.
const Array* Value::array() const {
    auto* p = std::get_if<std::shared_ptr<const Array>>(&_v);
    return p ? p->get() : nullptr;
}

const Dictionary* Value::dictionary() const {
    auto* p = std::get_if<std::shared_ptr<const Dictionary>>(&_v);
    return p ? p->get() : nullptr;
}

bool Value::boolValue() const {
    switch (type()) {
        case Type::Boolean: return std::get<bool>(_v);
        case Type::Integer: return std::get<std::int64_t>(_v) != 0;
        case Type::Real: return std::get<double>(_v) != 0.0;
        case Type::Text: return leadingBool(std::get<std::string>(_v));
        default: return false;
    }
}

std::int64_t Value::integerValue() const {
    switch (type()) {
        case Type::Boolean: return std::get<bool>(_v) ? 1 : 0;
        case Type::Integer: return std::get<std::int64_t>(_v);
        case Type::Real: {
            double d = std::get<double>(_v);
            // Casting NaN or an out-of-range double to an integer is undefined in C++, so NaN
            // gives 0 and both ends, infinities included, are cut off before the cast. In range,
            // -2.7 gives -2.
            if (std::isnan(d)) return 0;
            if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
            if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
            return static_cast<std::int64_t>(d);  // integer part
        }
        case Type::Text: return leadingInteger(std::get<std::string>(_v));
        default: return 0;
    }
}

int Value::intValue() const {
    std::int64_t v = integerValue();
    // Clamps rather than wraps: 3000000000 gives 2147483647.
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

double Value::doubleValue() const {
    switch (type()) {
        case Type::Boolean: return std::get<bool>(_v) ? 1.0 : 0.0;
        case Type::Integer: return static_cast<double>(std::get<std::int64_t>(_v));
        case Type::Real: return std::get<double>(_v);
        case Type::Text: return leadingDouble(std::get<std::string>(_v));
        default: return 0.0;
    }
}

const Value* Value::find(const std::string& key) const {
    const Dictionary* d = dictionary();
    if (!d) return nullptr;
    auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

std::string Value::textOr(const std::string& fallback) const {
    const std::string* t = text();
    return t ? *t : fallback;
}

namespace {
std::string realText(double d) {
    // A whole number below 1e15 in size prints without a fraction, 3.0 as "3"; the size test also
    // keeps infinity away from the integer cast.
    if (d == std::floor(d) && std::fabs(d) < 1e15) return fmt::format("{}", static_cast<long long>(d));
    return fmt::format("{}", d);
}
}  // namespace

std::string Value::description() const {
    switch (type()) {
        case Type::Null: return "<null>";
        case Type::Boolean: return std::get<bool>(_v) ? "1" : "0";
        case Type::Integer: return std::to_string(std::get<std::int64_t>(_v));
        case Type::Real: return realText(std::get<double>(_v));
        case Type::Text: return std::get<std::string>(_v);
        case Type::Data: {
            const auto& d = std::get<platform::base::Data>(_v);
            std::string s = "<";
            for (std::size_t i = 0; i < d.size(); ++i) {
                // A space goes before bytes 4, 8 and so on, which makes groups of eight digits.
                if (i && i % 4 == 0) s += ' ';
                s += fmt::format("{:02x}", d[i]);
            }
            return s + ">";
        }
        case Type::Date: {
            // Fixed to GMT, which is what makes the appended +0000 true.
            DateFormatter f("yyyy-MM-dd HH:mm:ss", TimeZone::gmt(), "en_US");
            return f.stringFromDate(std::get<platform::base::Date>(_v)) + " +0000";
        }
        case Type::Array: {
            std::string s = "(";
            bool first = true;
            for (const auto& e : *array()) {
                s += first ? "" : ", ";
                s += e.description();
                first = false;
            }
            return s + ")";
        }
        case Type::Dictionary: {
            std::string s = "{";
            for (const auto& [k, v] : *dictionary()) s += k + " = " + v.description() + "; ";
            return s + "}";
        }
    }
    return {};
}

bool Value::operator==(const Value& o) const {
    if (type() != o.type()) return false;
    switch (type()) {
        // The variant's own comparison would compare the shared pointers, so equal arrays boxed
        // separately would differ; the contents are compared instead.
        case Type::Array: return *array() == *o.array();
        case Type::Dictionary: return *dictionary() == *o.dictionary();
        default: return _v == o._v;
    }
}

}  // namespace platform::base
