#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "ads/serving/ZT_Value.h"

// An adapter's parameters: the members of a custom-ad instruction's JSON
// object. They come from the ad server, so they are read by kind: a member of
// a kind that does not fit, or out of range, reads as absent and its reader
// falls back to its default.
class TXAAdProperties {
public:
    static constexpr float kLargestSide = 2048;

    TXAAdProperties() = default;
    explicit TXAAdProperties(ZT_Map members) : _members(std::move(members)) {}
    // The members of a JSON object text; none for an empty text, a text that
    // is not JSON or another JSON value.
    static TXAAdProperties fromJSONText(const std::string& text);

    const ZT_Map& members() const { return _members; }
    bool empty() const { return _members.empty(); }
    // The member's value as it came (the last of duplicate keys).
    const ZT_Value* find(const std::string& key) const;
    bool contains(const std::string& key) const { return find(key) != nullptr; }
    void set(const std::string& key, ZT_Value value);

    // A number, a boolean (1 or 0) or a text holding a decimal number, finite.
    std::optional<double> number(const std::string& key) const;
    // A number (not 0), a boolean, a text holding a decimal number, or one
    // of the words true, false, yes and no in any letter case.
    std::optional<bool> boolean(const std::string& key) const;
    // A number toward zero that fits in 32 bits.
    std::optional<std::int32_t> integer(const std::string& key) const;
    // A number within 1 to kLargestSide points.
    std::optional<float> size(const std::string& key) const;
    // A text.
    std::optional<std::string> text(const std::string& key) const;
    // A text, number or boolean just as it came; not a list, object or null.
    std::optional<ZT_Value> scalar(const std::string& key) const;

private:
    ZT_Map _members;
};
