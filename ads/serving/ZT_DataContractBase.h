#pragma once
#include <optional>
#include <string>

#include "ads/serving/ZT_NSObjectJSONSerializable.h"

// Base of the ad server's requests and answers: members "Id" (a fresh 8-digit
// identifier for every contract made) and "type" (set by each request class).
class ZT_DataContractBase : public ZT_NSObjectJSONSerializable {
public:
    ZT_DataContractBase();

    const std::optional<std::string>& Id() const { return _id; }
    void setId(std::optional<std::string> id) { _id = std::move(id); }
    const std::optional<std::string>& type() const { return _type; }
    void setType(std::optional<std::string> type) { _type = std::move(type); }

    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject();

private:
    std::optional<std::string> _id;
    std::optional<std::string> _type;
};
