/*
 * Declares a catalogue entry, whose texts may each be absent, and its mapper.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "ads/serving/ZT_NSObjectJSONSerializable.h"
#include "store/VDRJSONMapperBase.h"

// One entry of the store's catalogue.
class VDRProductResponse : public ZT_NSObjectJSONSerializable {
public:
    std::optional<std::string> _name;
    std::optional<std::string> _productId;
    std::optional<std::string> _previewIconUrl;
    std::optional<std::string> _previewImageUrl;
    // Not optional, unlike the texts, so an entry whose revision was never set looks the same as
    // one with revision 0.
    std::int32_t _currentRevision = 0;

    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject();
};

class VDRProductResponseMapper : public VDRJSONMapperBase {
public:
    VDRProductResponseMapper();
};
