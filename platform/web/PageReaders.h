#pragma once
#include <string>
#include <string_view>

#include "platform/json/Value.h"

// What the web layer reads out of the engine's answers and events: a missing or
// mistyped member reads as empty or 0. Internal to the web layer's files.
namespace platform::web::detail {

inline std::string str(const json::Value* v) { return v && v->string() ? *v->string() : std::string(); }
inline std::string str(const json::Value& v, std::string_view key) { return str(v.member(key)); }
inline double num(const json::Value& v, std::string_view key) {
    auto* m = v.member(key);
    return m ? m->number().value_or(0) : 0;
}

}  // namespace platform::web::detail
