/*
 * Generates the record's getter and setter pairs from one macro, with one mutex shared by all five
 * fields.
 */
#include "store/VDRProduct.h"

// The getter returns a copy made under the lock, so the caller's string stays valid when another
// thread sets the field. Two calls in a row are two separate locks.
#define VDR_PRODUCT_FIELD(getter, setter, field)                 \
    std::optional<std::string> VDRProduct::getter() const {      \
        std::lock_guard lock(_mutex);                            \
        return field;                                            \
    }                                                            \
    void VDRProduct::setter(std::optional<std::string> value) {  \
        std::lock_guard lock(_mutex);                            \
        field = std::move(value);                                \
    }

VDR_PRODUCT_FIELD(productId, setProductId, _productId)
VDR_PRODUCT_FIELD(title, setTitle, _title)
VDR_PRODUCT_FIELD(description, setDescription, _description)
VDR_PRODUCT_FIELD(price, setPrice, _price)
VDR_PRODUCT_FIELD(previewImageUrl, setPreviewImageUrl, _previewImageUrl)

#undef VDR_PRODUCT_FIELD
