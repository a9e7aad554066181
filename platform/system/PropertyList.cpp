#include "platform/system/PropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "platform/system/Files.h"

namespace platform::system {

using base::Value;

namespace {
// Property-list dates count from 2001-01-01 00:00:00 UTC.
constexpr double kReferenceDate = 978307200.0;

struct PlistDeleter {
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using Node = std::unique_ptr<void, PlistDeleter>;

template <typename T>
struct Freed {
    T* p = nullptr;
    ~Freed() { std::free(p); }
};

plist_t toNode(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null: return nullptr;
        case Value::Type::Boolean: return plist_new_bool(v.boolValue() ? 1 : 0);
        case Value::Type::Integer: return plist_new_uint(static_cast<std::uint64_t>(v.integerValue()));
        case Value::Type::Real: return plist_new_real(v.doubleValue());
        case Value::Type::Text: return plist_new_string(v.text()->c_str());
        case Value::Type::Data: {
            const auto& d = *v.data();
            return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
        }
        case Value::Type::Date: {
            // Whole seconds; the element holds 32-bit seconds, so far dates are clamped.
            double s = std::floor(v.date()->secondsSince1970() - kReferenceDate);
            constexpr double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
            s = std::min(hi, std::max(lo, s));
            return plist_new_date(static_cast<std::int32_t>(s), 0);
        }
        case Value::Type::Array: {
            Node array(plist_new_array());
            for (const auto& e : *v.array()) {
                plist_t item = toNode(e);
                if (!item) return nullptr;
                plist_array_append_item(array.get(), item);
            }
            return array.release();
        }
        case Value::Type::Dictionary: {
            Node dict(plist_new_dict());
            for (const auto& [k, e] : *v.dictionary()) {
                plist_t item = toNode(e);
                if (!item) return nullptr;
                plist_dict_set_item(dict.get(), k.c_str(), item);
            }
            return dict.release();
        }
    }
    return nullptr;
}

std::optional<Value> fromNode(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            std::uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return Value(static_cast<long long>(u));
        }
        case PLIST_UID: {
            std::uint64_t u = 0;
            plist_get_uid_val(node, &u);
            return Value(static_cast<long long>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING: {
            // By pointer and length: the copying getter aborts on a text with a NUL in it.
            std::uint64_t len = 0;
            const char* p = plist_get_string_ptr(node, &len);
            return Value(p ? std::string(p, len) : std::string());
        }
        case PLIST_DATA: {
            Freed<char> d;
            std::uint64_t len = 0;
            plist_get_data_val(node, &d.p, &len);
            auto* b = reinterpret_cast<const std::uint8_t*>(d.p);
            return Value(base::Data(b, b + (d.p ? len : 0)));
        }
        case PLIST_DATE: {
            std::int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            return Value(base::Date(kReferenceDate + sec + usec / 1e6));
        }
        case PLIST_ARRAY: {
            base::Array a;
            std::uint32_t n = plist_array_get_size(node);
            a.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                auto e = fromNode(plist_array_get_item(node, i));
                if (!e) return std::nullopt;
                a.push_back(std::move(*e));
            }
            return Value(std::move(a));
        }
        case PLIST_DICT: {
            base::Dictionary d;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                Freed<char> key;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key.p, &item);
                if (!item) break;
                auto e = fromNode(item);
                if (!e || !key.p) {
                    std::free(it);
                    return std::nullopt;
                }
                d[key.p] = std::move(*e);
            }
            std::free(it);
            return Value(std::move(d));
        }
        default: return std::nullopt;
    }
}

// A whole XML property list ends with its closing tag; the parser forgives a file
// cut just before it, we do not.
bool looksComplete(std::string_view xml) {
    while (!xml.empty() && (xml.back() == '\0' || std::isspace(static_cast<unsigned char>(xml.back()))))
        xml.remove_suffix(1);
    return xml.ends_with("</plist>");
}
}  // namespace

std::optional<Value> PropertyList::parse(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    auto len = static_cast<std::uint32_t>(bytes.size());
    plist_t root = nullptr;
    if (plist_is_binary(bytes.data(), len)) {
        plist_from_bin(bytes.data(), len, &root);
    } else {
        if (!looksComplete(bytes)) return std::nullopt;
        plist_from_xml(bytes.data(), len, &root);
    }
    if (!root) return std::nullopt;
    Node owner(root);
    return fromNode(root);
}

std::optional<std::string> PropertyList::toXml(const Value& value) {
    Node root(toNode(value));
    if (!root) return std::nullopt;
    Freed<char> xml;
    std::uint32_t len = 0;
    plist_to_xml(root.get(), &xml.p, &len);
    if (!xml.p) return std::nullopt;
    return std::string(xml.p, len);
}

std::optional<Value> PropertyList::read(const std::string& path) {
    auto bytes = Files::read(path);
    if (!bytes) return std::nullopt;
    return parse(*bytes);
}

std::optional<base::Dictionary> PropertyList::readDictionary(const std::string& path) {
    auto v = read(path);
    if (!v || !v->isDictionary()) return std::nullopt;
    return *v->dictionary();
}

std::optional<base::Array> PropertyList::readArray(const std::string& path) {
    auto v = read(path);
    if (!v || !v->isArray()) return std::nullopt;
    return *v->array();
}

bool PropertyList::write(const std::string& path, const Value& value) {
    auto xml = toXml(value);
    return xml && Files::writeAtomically(path, *xml);
}

}  // namespace platform::system
