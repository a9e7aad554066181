/*
 * Ties each answer name to its field of a catalogue entry, four as texts and the revision as a
 * number.
 */
#include "store/VDRProductResponse.h"

const ZT_Class& VDRProductResponse::classObject() {
    using C = VDRProductResponse;
    // Built once on first use and never deleted, so the pointer handed to the mapper stays valid
    // until exit.
    static const auto* c =
        new ZT_Class(ZT_makeClass<C, ZT_NSObjectJSONSerializable>("VDRProductResponse", [](ZT_Members<C>& m) {
            m.text("Name", &C::_name)
                .text("ProductId", &C::_productId)
                .text("PreviewIconUrl", &C::_previewIconUrl)
                .text("PreviewImageUrl", &C::_previewImageUrl)
                .number("CurrentRevision", &C::_currentRevision);
        }));
    return *c;
}

VDRProductResponseMapper::VDRProductResponseMapper()
    : VDRJSONMapperBase(&VDRProductResponse::classObject(), {}, {}, {}) {}
