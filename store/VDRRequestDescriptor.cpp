/*
 * Builds a store request from a path and two descriptors, and gives it a fresh UUID, the key by
 * which VDRRequestManager later drops its result.
 */
#include "store/VDRRequestDescriptor.h"

#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_StringUtils.h"

VDRRequestDescriptor::VDRRequestDescriptor(std::string relativeURL,
                                           std::shared_ptr<VDRMappingDescriptor> mappingDescriptor,
                                           std::shared_ptr<VDRCallerDescriptor> callerDescriptor) {
    // Checked before the moves below empty the parameters. The setters make no such check.
    ZT_AssertUtils::notNilArgumentWithValueAndName(mappingDescriptor, "mappingDescriptor");
    ZT_AssertUtils::notNilArgumentWithValueAndName(callerDescriptor, "callerDescriptor");
    _uniqueIdentifier = ZT_StringUtils::stringWithNewUUID();
    _relativeURL = std::move(relativeURL);
    _mappingDescriptor = std::move(mappingDescriptor);
    _callerDescriptor = std::move(callerDescriptor);
}
