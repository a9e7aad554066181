/*
 * Lists the answer's members by name for the JSON layer, each with its kind of value: number,
 * text, object list or map.
 */
#include "ads/serving/ZT_ResponseData.h"

const ZT_Class& ZT_ResponseData::classObject() {
    using C = ZT_ResponseData;
    // Built once, at the first call, and shared by all answers.
    static const auto* c = new ZT_Class(ZT_makeClass<C, ZT_DataContractBase>("ZT_ResponseData", [](ZT_Members<C>& m) {
        m.number("width", &C::width)
            .number("height", &C::height)
            .text("selCR", &C::selCR)
            .text("selAO", &C::selAO)
            .text("selPool", &C::selPool)
            .objectList("cookie", &C::cookie)
            .objectList("data", &C::data)
            .text("message", &C::message)
            .map("color", &C::color)
            .text("trans", &C::trans);
    }));
    return *c;
}
