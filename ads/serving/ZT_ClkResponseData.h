/*
 * Carries the server's reply to a click report; its members are optional, so one that was never
 * set can be told from an empty text or list.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/serving/ZT_DataContractBase.h"
#include "ads/serving/ZT_ResponseCookieData.h"

// The answer to a click report: where the click leads.
class ZT_ClkResponseData : public ZT_DataContractBase {
public:
    std::optional<std::vector<std::shared_ptr<ZT_ResponseCookieData>>> cookie;
    std::optional<std::string> location;
    std::optional<std::string> message;

    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject();
};
