/*
 * Names the click answer's members for the JSON layer in one class object, built on first call and
 * kept.
 */
#include "ads/serving/ZT_ClkResponseData.h"

const ZT_Class& ZT_ClkResponseData::classObject() {
    using C = ZT_ClkResponseData;
    static const auto* c =
        new ZT_Class(ZT_makeClass<C, ZT_DataContractBase>("ZT_ClkResponseData", [](ZT_Members<C>& m) {
            m.objectList("cookie", &C::cookie).text("location", &C::location).text("message", &C::message);
        }));
    return *c;
}
