/*
 * Builds a cookie either from three separate parts or from a server record. Both constructors end
 * in init, which checks every part before it copies the first, so a finished cookie has all three.
 */
#include "ads/serving/ZT_Cookie.h"

#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_ResponseCookieData.h"

ZT_Cookie::ZT_Cookie(const std::optional<std::string>& name, const std::optional<std::string>& value,
                     const std::optional<ZT_Date>& expires) {
    init(name, value, expires);
}

ZT_Cookie::ZT_Cookie(const std::shared_ptr<ZT_ResponseCookieData>& cookieData) {
    // Must come before the next line, which reads through the pointer.
    ZT_AssertUtils::notNilArgumentWithValueAndName(cookieData, "cookieData");
    init(cookieData->name, cookieData->value, cookieData->expires);
}

void ZT_Cookie::init(const std::optional<std::string>& name, const std::optional<std::string>& value,
                     const std::optional<ZT_Date>& expires) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(name, "name");
    ZT_AssertUtils::notNilArgumentWithValueAndName(value, "value");
    ZT_AssertUtils::notNilArgumentWithValueAndName(expires, "expires");
    _name = *name;
    _value = *value;
    _expires = *expires;
}
