/*
 * Stores what a request sends and how its answer is read, refusing to be built without data.
 */
#include "ads/serving/ZT_MappingDescriptor.h"

#include "ads/serving/ZT_AssertUtils.h"

ZT_MappingDescriptor::ZT_MappingDescriptor(std::shared_ptr<ZT_NSObjectJSONSerializable> requestData,
                                           std::string requestDataName,
                                           std::shared_ptr<const ZT_JSONMapperBase> responseMapper) {
    // Must come before the move below, which leaves the argument null.
    ZT_AssertUtils::notNilArgumentWithValueAndName(requestData, "requestData");
    _requestData = std::move(requestData);
    _requestDataName = std::move(requestDataName);
    _responseMapper = std::move(responseMapper);
}
