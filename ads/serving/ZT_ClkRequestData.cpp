/*
 * Lists the click report's own members for the JSON layer, with ZT_DataContractBase as parent
 * class; the object is built on the first call and never deleted.
 */
#include "ads/serving/ZT_ClkRequestData.h"

const ZT_Class& ZT_ClkRequestData::classObject() {
    using C = ZT_ClkRequestData;
    static const auto* c =
        new ZT_Class(ZT_makeClass<C, ZT_DataContractBase>("ZT_ClkRequestData", [](ZT_Members<C>& m) {
            m.text("encData", &C::encData)
                .objectList("cookie", &C::cookie)
                .number("noTrack", &C::noTrack)
                .text("ipAddress", &C::ipAddress)
                .text("deviceId", &C::deviceId);
        }));
    return *c;
}
