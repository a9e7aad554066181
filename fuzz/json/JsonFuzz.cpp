// Any bytes through the JSON reader, and the second parser kept beside it, in
// both modes. An independent strict parser (keys in text order, a repeated
// key keeping its first place) must agree with each: all refuse the text, or
// all read the same value. Whatever reads must write, and the written text
// must read back to the same value.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/json/Parsers.h"
#include "tests/support/SimdjsonParser.h"
#include "platform/json/Reader.h"
#include "platform/json/Writer.h"

using platform::json::Reader;
using platform::json::Value;
using platform::json::Writer;
using Oracle = nlohmann::ordered_json;

namespace {

constexpr std::size_t kDepth = 64;

// Deepest nesting of objects and arrays in a valid text, as the reader's
// limit counts it (a member replaced by a repeated key counts too).
std::size_t nesting(std::string_view text) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

bool sameReal(const Value& v, double d) {
    auto r = v.real();
    return r && std::bit_cast<std::uint64_t>(*r) == std::bit_cast<std::uint64_t>(d);
}

bool same(const Oracle& j, const Value& v) {
    switch (j.type()) {
        case Oracle::value_t::null: return v.isNull();
        case Oracle::value_t::boolean: return v.boolean() == j.get<bool>();
        case Oracle::value_t::number_integer: return v.integer() == j.get<std::int64_t>();
        case Oracle::value_t::number_unsigned: {
            // Beyond the integer range only a real holds it.
            auto u = j.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(INT64_MAX)) return v.integer() == static_cast<std::int64_t>(u);
            return sameReal(v, static_cast<double>(u));
        }
        case Oracle::value_t::number_float: return sameReal(v, j.get<double>());
        case Oracle::value_t::string: return v.string() && *v.string() == j.get_ref<const std::string&>();
        case Oracle::value_t::array: {
            auto* a = v.array();
            if (!a || a->size() != j.size()) return false;
            for (std::size_t i = 0; i < a->size(); ++i)
                if (!same(j[i], (*a)[i])) return false;
            return true;
        }
        case Oracle::value_t::object: {
            auto* o = v.object();
            if (!o || o->size() != j.size()) return false;
            auto entry = o->begin();
            for (const auto& [key, child] : j.items()) {
                if (entry->first != key || !same(child, entry->second)) return false;
                ++entry;
            }
            return true;
        }
        default: return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The oracle stops at a NUL byte as at the end of the text; for us it is
    // a byte after the value like any other, so such a text never reads.
    const bool hasNul = text.find('\0') != std::string_view::npos;
    const Oracle oracle = hasNul ? Oracle() : Oracle::parse(text.begin(), text.end(), nullptr, false);
    const bool oracleReads = !hasNul && !oracle.is_discarded();
    const std::size_t oracleDepth = oracleReads ? nesting(text) : 0;

    for (auto mode : {Reader::Mode::ObjectOrArray, Reader::Mode::Fragment}) {
        auto value = Reader::parse(text, mode, kDepth);
        const bool expected = oracleReads && (mode == Reader::Mode::Fragment || oracle.is_structured()) &&
                              oracleDepth <= kDepth;
        if (value.has_value() != expected) __builtin_trap();
        auto second = platform::json::detail::parseSimdjson(text, mode, kDepth);
        if (second.has_value() != expected) __builtin_trap();
        if (!value) continue;
        if (!same(oracle, *value) || !same(oracle, *second)) __builtin_trap();

        // The limit holds exactly at the text's own nesting.
        if (oracleDepth > 0) {
            if (!Reader::parse(text, mode, oracleDepth)) __builtin_trap();
            if (Reader::parse(text, mode, oracleDepth - 1)) __builtin_trap();
            if (!platform::json::detail::parseSimdjson(text, mode, oracleDepth)) __builtin_trap();
            if (platform::json::detail::parseSimdjson(text, mode, oracleDepth - 1)) __builtin_trap();
        }

        auto written = Writer::write(*value);
        if (!written) __builtin_trap();
        auto again = Reader::parse(*written, mode, kDepth);
        if (!again || !(*again == *value)) __builtin_trap();
        if (Writer::write(*again) != written) __builtin_trap();
    }
    return 0;
}
