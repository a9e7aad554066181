/*
 * Declares the catalogue answer and the mapper that describes it.
 */
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "ads/serving/ZT_NSObjectJSONSerializable.h"
#include "store/VDRJSONMapperBase.h"
#include "store/VDRProductResponse.h"

// The store's catalogue: {"List":[entries]}.
class VDRProductList : public ZT_NSObjectJSONSerializable {
public:
    // Unset differs from empty: it is nullopt until something fills it, while a catalogue without
    // entries can be an empty vector.
    std::optional<std::vector<std::shared_ptr<VDRProductResponse>>> _list;

    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject();
};

class VDRProductListMapper : public VDRJSONMapperBase {
public:
    VDRProductListMapper();
};
