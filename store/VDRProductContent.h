#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ads/serving/ZT_NSObjectJSONSerializable.h"
#include "store/VDRJSONMapperBase.h"

// The store server's answer to "GetProductContent": where the product's
// archive lies (absent, null or empty: the product has no content) and what
// the product record shows. Every member is a text; one of another kind
// makes the answer a broken one.
class VDRProductContent : public ZT_NSObjectJSONSerializable {
public:
    std::optional<std::string> _contentUrl;
    std::optional<std::string> _name;
    std::optional<std::string> _description;
    std::optional<std::string> _price;
    std::optional<std::string> _previewImageUrl;
    // The members that held something other than a text, in answer order.
    std::vector<std::string> _wronglyTyped;

    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject();
};

class VDRProductContentMapper : public VDRJSONMapperBase {
public:
    VDRProductContentMapper();
};
