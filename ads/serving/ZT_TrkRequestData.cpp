/*
 * Tells the JSON layer which key each field of the tracking request goes by.
 */
#include "ads/serving/ZT_TrkRequestData.h"

const ZT_Class& ZT_TrkRequestData::classObject() {
    using C = ZT_TrkRequestData;
    // Built on first use and never deleted, so references to it stay valid until the process ends.
    static const auto* c =
        new ZT_Class(ZT_makeClass<C, ZT_DataContractBase>("ZT_TrkRequestData", [](ZT_Members<C>& m) {
            m.text("publisher", &C::publisher)
                .text("zone", &C::zone)
                .text("placement", &C::placement)
                .text("encData", &C::encData)
                .objectList("cookie", &C::cookie);
        }));
    return *c;
}
