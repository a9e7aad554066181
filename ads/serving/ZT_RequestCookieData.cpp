/*
 * Builds a cookie from a checked name and value and describes it to the JSON layer in two ways: a
 * directly built map, and a class object that binds the same two keys to the fields. A key changed
 * in one must be changed in the other.
 */
#include "ads/serving/ZT_RequestCookieData.h"

#include "ads/serving/ZT_AssertUtils.h"

ZT_RequestCookieData::ZT_RequestCookieData(const std::optional<std::string>& name,
                                           const std::optional<std::string>& value) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(name, "name");
    ZT_AssertUtils::notNilArgumentWithValueAndName(value, "value");
    ZT_AssertUtils::notEmptyArgumentWithValueAndName(name, "name");
    // Stored only after the checks, because name() and value() dereference these without testing
    // them.
    _name = name;
    _value = value;
}

ZT_Value ZT_RequestCookieData::serialize() const {
    return ZT_Value::map({{"name", ZT_Value::text(name())}, {"value", ZT_Value::text(value())}});
}

const ZT_Class& ZT_RequestCookieData::classObject() {
    static const auto* c = new ZT_Class(ZT_makeClass<ZT_RequestCookieData, ZT_NSObjectJSONSerializable>(
        "ZT_RequestCookieData", [](ZT_Members<ZT_RequestCookieData>& m) {
            m.text("name", &ZT_RequestCookieData::_name).text("value", &ZT_RequestCookieData::_value);
        }));
    return *c;
}
