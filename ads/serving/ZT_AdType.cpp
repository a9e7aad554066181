/*
 * Names the size's three numbers for the JSON layer in one class object, built on first use and
 * never freed.
 */
#include "ads/serving/ZT_AdType.h"

const ZT_Class& ZT_AdType::classObject() {
    using C = ZT_AdType;
    static const auto* c = new ZT_Class(ZT_makeClass<C, ZT_NSObjectJSONSerializable>("ZT_AdType", [](ZT_Members<C>& m) {
        m.number("width", &C::width).number("height", &C::height).number("extendedProperty", &C::extendedProperty);
    }));
    return *c;
}
