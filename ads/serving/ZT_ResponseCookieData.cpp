/*
 * Lists the cookie's four texts and its date by name for the JSON layer.
 */
#include "ads/serving/ZT_ResponseCookieData.h"

const ZT_Class& ZT_ResponseCookieData::classObject() {
    using C = ZT_ResponseCookieData;
    // Built at the first call and never deleted, so references to it stay valid.
    static const auto* c =
        new ZT_Class(ZT_makeClass<C, ZT_NSObjectJSONSerializable>("ZT_ResponseCookieData", [](ZT_Members<C>& m) {
            m.text("name", &C::name)
                .text("value", &C::value)
                .text("path", &C::path)
                .text("domain", &C::domain)
                .date("expires", &C::expires);
        }));
    return *c;
}
