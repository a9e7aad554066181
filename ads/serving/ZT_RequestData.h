/*
 * Holds the parameters of one ad request as plain public fields, which the caller fills in
 * directly before the object is serialized. Every field is optional and starts unset. The class
 * object ties the fields to their JSON keys, and the base class carries the type.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/serving/ZT_DataContractBase.h"
#include "ads/serving/ZT_RequestCookieData.h"

// The ad request ("iq") to Services/PubAd.svc/GetSingleAdPlacement.
class ZT_RequestData : public ZT_DataContractBase {
public:
    ZT_RequestData() { setType(std::string("iq")); }

    std::optional<std::string> publisher;
    std::optional<std::string> zone;
    std::optional<std::string> placement;
    std::optional<std::string> bundleId;
    // Unset and an empty list are different states here, as for the other optional lists.
    std::optional<std::vector<std::string>> adSizes;
    std::optional<std::string> adPool;
    // Held as text, not as a boolean.
    std::optional<std::string> noTrack;
    std::optional<std::string> debugFlags;
    // A list of generic values, unlike adSizes, whose elements must be strings.
    std::optional<ZT_List> selectThisCreative;
    std::optional<std::string> rvCR;
    std::optional<std::string> rvAO;
    std::optional<std::string> page;
    std::optional<ZT_List> category;
    std::optional<ZT_List> keywords;
    std::optional<std::string> pubTargeting;
    std::optional<std::string> crParms;
    std::optional<std::string> searchString;
    std::optional<std::string> clientDateTime;
    std::optional<std::string> postalCode;
    std::optional<std::string> areaCode;
    std::optional<std::string> locationCoordinates;
    std::optional<ZT_Date> dateOfBirth;
    std::optional<std::string> gender;
    std::optional<std::string> ipAddress;
    std::optional<std::string> userAgent;
    std::optional<std::string> acceptLanguage;
    std::optional<std::string> referer;
    // The cookies are shared with whoever else holds them, not copied into the request.
    std::optional<std::vector<std::shared_ptr<ZT_RequestCookieData>>> cookie;
    std::optional<std::string> deviceId;

    // Lets code that holds only a base reference reach this class's field table.
    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject();
};
