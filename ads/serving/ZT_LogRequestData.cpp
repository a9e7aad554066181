/*
 * Builds the member description on first use and does not free it, so references to it stay valid
 * until exit.
 */
#include "ads/serving/ZT_LogRequestData.h"

const ZT_Class& ZT_LogRequestData::classObject() {
    static const auto* c = new ZT_Class(ZT_makeClass<ZT_LogRequestData, ZT_NSObjectJSONSerializable>(
        "ZT_LogRequestData", [](ZT_Members<ZT_LogRequestData>& m) { m.text("log", &ZT_LogRequestData::log); }));
    return *c;
}
