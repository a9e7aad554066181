/*
 * Carries one optional text to the JSON writer; jsonClass() returns the same shared description
 * for each instance, listing that single member.
 */
#pragma once
#include <optional>
#include <string>

#include "ads/serving/ZT_NSObjectJSONSerializable.h"

// The traffic log upload: {"log":{"log":...}}.
class ZT_LogRequestData : public ZT_NSObjectJSONSerializable {
public:
    explicit ZT_LogRequestData(std::optional<std::string> log) : log(std::move(log)) {}

    std::optional<std::string> log;

    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject();
};
