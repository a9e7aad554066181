/*
 * Pairs the caller to be answered with the function that ends the request, checking the caller
 * before it is moved from.
 */
#include "store/VDRRequestResult.h"

#include "ads/serving/ZT_AssertUtils.h"

VDRRequestResult::VDRRequestResult(std::shared_ptr<VDRCallerDescriptor> callerDescriptor, EndSelector endSelector) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(callerDescriptor, "callerDescriptor");
    _callerDescriptor = std::move(callerDescriptor);
    _endSelector = std::move(endSelector);
}
