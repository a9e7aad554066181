/*
 * Builds the descriptor and checks a contract datum for nil before anything is stored.
 */
#include "store/VDRMappingDescriptor.h"

#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_JSONMapperBase.h"
#include "ads/serving/ZT_NSObjectJSONSerializable.h"

VDRMappingDescriptor::VDRMappingDescriptor(RequestData requestData, std::string requestDataName,
                                           std::shared_ptr<const ZT_JSONMapperBase> responseMapper) {
    // get_if gives null when the datum is a text, so a text passes unchecked, even an empty one.
    // The check must come before the move below.
    if (auto* contract = std::get_if<std::shared_ptr<ZT_NSObjectJSONSerializable>>(&requestData))
        ZT_AssertUtils::notNilArgumentWithValueAndName(*contract, "requestData");
    _requestData = std::move(requestData);
    _requestDataName = std::move(requestDataName);
    _responseMapper = std::move(responseMapper);
}
