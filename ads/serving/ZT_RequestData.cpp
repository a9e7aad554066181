/*
 * Binds the request's fields to their JSON keys in a single class object, built on the first call
 * and shared by all later ones. The kind of each binding follows the field's C++ type, and each
 * key is spelled exactly like its field.
 */
#include "ads/serving/ZT_RequestData.h"

const ZT_Class& ZT_RequestData::classObject() {
    using C = ZT_RequestData;
    // Initialised once, even with concurrent first calls, and never deleted, so the returned
    // reference stays valid during program shutdown.
    static const auto* c = new ZT_Class(ZT_makeClass<C, ZT_DataContractBase>("ZT_RequestData", [](ZT_Members<C>& m) {
        // A new field needs an entry here as well as its declaration; the class object learns of
        // fields only through this table.
        m.text("publisher", &C::publisher)
            .text("zone", &C::zone)
            .text("placement", &C::placement)
            .text("bundleId", &C::bundleId)
            .textList("adSizes", &C::adSizes)
            .text("adPool", &C::adPool)
            .text("noTrack", &C::noTrack)
            .text("debugFlags", &C::debugFlags)
            .list("selectThisCreative", &C::selectThisCreative)
            .text("rvCR", &C::rvCR)
            .text("rvAO", &C::rvAO)
            .text("page", &C::page)
            .list("category", &C::category)
            .list("keywords", &C::keywords)
            .text("pubTargeting", &C::pubTargeting)
            .text("crParms", &C::crParms)
            .text("searchString", &C::searchString)
            .text("clientDateTime", &C::clientDateTime)
            .text("postalCode", &C::postalCode)
            .text("areaCode", &C::areaCode)
            .text("locationCoordinates", &C::locationCoordinates)
            .date("dateOfBirth", &C::dateOfBirth)
            .text("gender", &C::gender)
            .text("ipAddress", &C::ipAddress)
            .text("userAgent", &C::userAgent)
            .text("acceptLanguage", &C::acceptLanguage)
            .text("referer", &C::referer)
            .objectList("cookie", &C::cookie)
            .text("deviceId", &C::deviceId);
    }));
    return *c;
}
