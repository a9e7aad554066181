/*
 * Holds one ad answer in public members that classObject() describes to the JSON layer. The
 * optional members can tell a missing value from an empty one; width and height start at 0 and
 * cannot.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/serving/ZT_AdData.h"
#include "ads/serving/ZT_DataContractBase.h"
#include "ads/serving/ZT_ResponseCookieData.h"

// The answer to an ad request.
class ZT_ResponseData : public ZT_DataContractBase {
public:
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::optional<std::string> selCR;
    std::optional<std::string> selAO;
    std::optional<std::string> selPool;
    // No list differs from an empty one, so check for presence before looping.
    std::optional<std::vector<std::shared_ptr<ZT_ResponseCookieData>>> cookie;
    std::optional<std::vector<std::shared_ptr<ZT_AdData>>> data;
    std::optional<std::string> message;
    std::optional<ZT_Map> color;
    std::optional<std::string> trans;

    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject();
};
