#pragma once
#include <optional>
#include <string>

#include "ads/serving/ZT_NSObjectJSONSerializable.h"

// One cookie sent to the ad server, written as {"name":..,"value":..}.
class ZT_RequestCookieData : public ZT_NSObjectJSONSerializable {
public:
    // Fails the argument checks for a nil name or value and an empty name.
    ZT_RequestCookieData(const std::optional<std::string>& name, const std::optional<std::string>& value);

    const std::string& name() const { return *_name; }
    const std::string& value() const { return *_value; }

    ZT_Value serialize() const override;

    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject();

private:
    // Both always set: the constructor refuses nil.
    std::optional<std::string> _name;
    std::optional<std::string> _value;
};
