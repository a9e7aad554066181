#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/serving/ZT_DataContractBase.h"
#include "ads/serving/ZT_RequestCookieData.h"

// The click report ("cq") to Services/PubAd.svc/Click.
class ZT_ClkRequestData : public ZT_DataContractBase {
public:
    ZT_ClkRequestData() { setType(std::string("cq")); }

    std::optional<std::string> encData;
    std::optional<std::vector<std::shared_ptr<ZT_RequestCookieData>>> cookie;
    // A number here, unlike the text "noTrack" of the ad request.
    std::int32_t noTrack = 0;
    std::optional<std::string> ipAddress;
    std::optional<std::string> deviceId;

    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject();
};
