#include "store/VDRProductContent.h"

const ZT_Class& VDRProductContent::classObject() {
    using C = VDRProductContent;
    static const auto* c =
        new ZT_Class(ZT_makeClass<C, ZT_NSObjectJSONSerializable>("VDRProductContent", [](ZT_Members<C>& m) {
            m.text("ContentUrl", &C::_contentUrl)
                .text("Name", &C::_name)
                .text("Description", &C::_description)
                .text("Price", &C::_price)
                .text("PreviewImageUrl", &C::_previewImageUrl);
        }));
    return *c;
}

VDRProductContentMapper::VDRProductContentMapper()
    : VDRJSONMapperBase(&VDRProductContent::classObject(), {}, {}, {}) {}
