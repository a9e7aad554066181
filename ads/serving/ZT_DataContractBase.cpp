/*
 * Gives each new contract its identifier on construction and describes its two JSON members in a
 * class object built on first use and never freed.
 */
#include "ads/serving/ZT_DataContractBase.h"

#include "ads/serving/ZT_StringUtils.h"

ZT_DataContractBase::ZT_DataContractBase() : _id(ZT_StringUtils::getDataContractId()) {}

const ZT_Class& ZT_DataContractBase::classObject() {
    static const auto* c = new ZT_Class(ZT_makeClass<ZT_DataContractBase, ZT_NSObjectJSONSerializable>(
        "ZT_DataContractBase", [](ZT_Members<ZT_DataContractBase>& m) {
            m.text("Id", &ZT_DataContractBase::_id).text("type", &ZT_DataContractBase::_type);
        }));
    return *c;
}
