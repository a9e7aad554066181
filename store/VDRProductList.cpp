/*
 * Describes the catalogue to the JSON reader: the class registers "List", and the mapper says
 * under the same key how its elements are read.
 */
#include "store/VDRProductList.h"

const ZT_Class& VDRProductList::classObject() {
    using C = VDRProductList;
    static const auto* c = new ZT_Class(ZT_makeClass<C, ZT_NSObjectJSONSerializable>(
        "VDRProductList", [](ZT_Members<C>& m) { m.objectList("List", &C::_list); }));
    return *c;
}

VDRProductListMapper::VDRProductListMapper()
    : VDRJSONMapperBase(&VDRProductList::classObject(), {{"List", std::make_shared<VDRProductResponseMapper>()}}, {},
                        {}) {}
