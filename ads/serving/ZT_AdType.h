/*
 * Holds three whole numbers that start at zero, and gives out the class object that describes them
 * to JSON code.
 */
#pragma once
#include <cstdint>

#include "ads/serving/ZT_NSObjectJSONSerializable.h"

// An ad's own size, in points.
class ZT_AdType : public ZT_NSObjectJSONSerializable {
public:
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t extendedProperty = 0;

    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject();
};
