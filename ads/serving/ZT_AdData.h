/*
 * Holds one ad's fields as plain data, with a class description that links them to JSON. Numbers
 * start at 0, so an unset one looks like a sent 0, while the optional texts can tell absent from
 * empty.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/serving/ZT_AdType.h"
#include "ads/serving/ZT_NSObjectJSONSerializable.h"
#include "ads/serving/ZT_ResponseCookieData.h"

// One candidate ad of an ad answer.
class ZT_AdData : public ZT_NSObjectJSONSerializable {
public:
    std::int32_t dataType = 0;
    std::int32_t textAdType = 0;
    std::int32_t destType() const { return _destinationType; }
    void setDestType(std::int32_t t) { _destinationType = t; }
    // Null until set, so check it before use.
    std::shared_ptr<ZT_AdType> adType;
    std::optional<std::string> adText;
    std::optional<std::string> clkData;
    std::optional<std::string> iTrkData;
    std::optional<std::string> data;
    std::optional<std::string> name;
    std::optional<std::string> parms;
    std::optional<std::string> imageUrl;
    std::int32_t crid = 0;
    std::int32_t aoid = 0;
    std::int32_t adPool = 0;
    // No list and an empty list are different states.
    std::optional<std::vector<std::shared_ptr<ZT_ResponseCookieData>>> cookie;

    // Gives the description through a base reference; classObject needs no instance.
    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject();

private:
    std::int32_t _destinationType = 0;
};
