/*
 * Ties JSON member names to the fields of ZT_AdData, in one description shared by all its objects.
 */
#include "ads/serving/ZT_AdData.h"

const ZT_Class& ZT_AdData::classObject() {
    using C = ZT_AdData;
    // Built on the first call and never deleted, so the returned reference stays valid. The names
    // are the JSON keys: "destType" fills the private _destinationType.
    static const auto* c = new ZT_Class(ZT_makeClass<C, ZT_NSObjectJSONSerializable>("ZT_AdData", [](ZT_Members<C>& m) {
        m.number("dataType", &C::dataType)
            .number("textAdType", &C::textAdType)
            .number("destType", &C::_destinationType)
            .object("adType", &C::adType)
            .text("adText", &C::adText)
            .text("clkData", &C::clkData)
            .text("iTrkData", &C::iTrkData)
            .text("data", &C::data)
            .text("name", &C::name)
            .text("parms", &C::parms)
            .text("imageUrl", &C::imageUrl)
            .number("crid", &C::crid)
            .number("aoid", &C::aoid)
            .number("adPool", &C::adPool)
            .objectList("cookie", &C::cookie);
    }));
    return *c;
}
