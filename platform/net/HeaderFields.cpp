/*
 * Keeps HTTP fields in a plain vector, so order and repeated names survive, and each lookup is a
 * linear scan through sameName. The first match wins in get, and it is also the one that set
 * overwrites.
 */
#include "platform/net/HeaderFields.h"

#include <algorithm>
#include <cctype>

namespace platform::net {

bool HeaderFields::sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char above 127 may be,
               // hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void HeaderFields::set(std::string_view name, std::string_view value) {
    auto it = std::find_if(_fields.begin(), _fields.end(), [&](const Field& f) { return sameName(f.first, name); });
    if (it == _fields.end()) {
        _fields.emplace_back(std::string(name), std::string(value));
        return;
    }
    it->second = std::string(value);
    // Later duplicates go: setting "A" to 9 in A:1, B:2, a:3 leaves A:9, B:2.
    _fields.erase(std::remove_if(std::next(it), _fields.end(), [&](const Field& f) { return sameName(f.first, name); }),
                  _fields.end());
}

void HeaderFields::add(std::string_view name, std::string_view value) {
    _fields.emplace_back(std::string(name), std::string(value));
}

void HeaderFields::remove(std::string_view name) {
    _fields.erase(std::remove_if(_fields.begin(), _fields.end(), [&](const Field& f) { return sameName(f.first, name); }),
                  _fields.end());
}

std::optional<std::string> HeaderFields::get(std::string_view name) const {
    for (const auto& f : _fields)
        if (sameName(f.first, name)) return f.second;
    return std::nullopt;
}

}  // namespace platform::net
