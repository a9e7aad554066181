/*
 * Bundles a request's address, payload mapping and caller under a fresh UUID that no setter
 * changes, so the identifier stays the same even when the other parts are replaced.
 */
#include "ads/serving/ZT_RequestDescriptor.h"

#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_StringUtils.h"

ZT_RequestDescriptor::ZT_RequestDescriptor(std::string relativeURL,
                                           std::shared_ptr<ZT_MappingDescriptor> mappingDescriptor,
                                           std::shared_ptr<ZT_CallerDescriptor> callerDescriptor) {
    // Checked before the moves below, which leave the parameters null.
    ZT_AssertUtils::notNilArgumentWithValueAndName(mappingDescriptor, "mappingDescriptor");
    ZT_AssertUtils::notNilArgumentWithValueAndName(callerDescriptor, "callerDescriptor");
    _relativeURL = std::move(relativeURL);
    _mappingDescriptor = std::move(mappingDescriptor);
    _callerDescriptor = std::move(callerDescriptor);
    _uniqueId = ZT_StringUtils::stringWithNewUUID();
}
