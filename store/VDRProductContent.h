#pragma once
#include <optional>
#include <string>

#include "ads/serving/ZT_NSObjectJSONSerializable.h"
#include "store/VDRJSONMapperBase.h"

// The store server's answer to "GetProductContent": where the product's
// archive lies (none or empty: the product has no content) and what the
// product record shows.
class VDRProductContent : public ZT_NSObjectJSONSerializable {
public:
    std::optional<std::string> _contentUrl;
    std::optional<std::string> _name;
    std::optional<std::string> _description;
    std::optional<std::string> _price;
    std::optional<std::string> _previewImageUrl;

    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject();
};

class VDRProductContentMapper : public VDRJSONMapperBase {
public:
    VDRProductContentMapper();
};
