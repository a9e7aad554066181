#pragma once
#include <optional>
#include <string>

#include "ads/serving/ZT_NSObjectJSONSerializable.h"

// One cookie given by the ad server inside an answer.
class ZT_ResponseCookieData : public ZT_NSObjectJSONSerializable {
public:
    std::optional<std::string> name;
    std::optional<std::string> value;
    std::optional<std::string> path;
    std::optional<std::string> domain;
    std::optional<ZT_Date> expires;

    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject();
};
