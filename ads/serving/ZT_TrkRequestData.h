/*
 * Carries the data of one tracking report as optional fields, with the class table that names them
 * for the JSON layer.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/serving/ZT_DataContractBase.h"
#include "ads/serving/ZT_RequestCookieData.h"

// The show report ("tq") to Services/PubAd.svc/Track.
class ZT_TrkRequestData : public ZT_DataContractBase {
public:
    // The type is set at construction, so a sender fills in just the fields below.
    ZT_TrkRequestData() { setType(std::string("tq")); }

    std::optional<std::string> publisher;
    std::optional<std::string> zone;
    std::optional<std::string> placement;
    std::optional<std::string> encData;
    // Unset differs from an empty list.
    std::optional<std::vector<std::shared_ptr<ZT_RequestCookieData>>> cookie;

    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject();
};
