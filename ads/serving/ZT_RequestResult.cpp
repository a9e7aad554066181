/*
 * Builds a pending result, checking the caller descriptor before moving it, since the parameter is
 * empty after the move.
 */
#include "ads/serving/ZT_RequestResult.h"

#include "ads/serving/ZT_AssertUtils.h"

ZT_RequestResult::ZT_RequestResult(std::shared_ptr<ZT_CallerDescriptor> callerDescriptor, EndSelector endSelector) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(callerDescriptor, "callerDescriptor");
    _callerDescriptor = std::move(callerDescriptor);
    _endSelector = std::move(endSelector);
}
