/*
 * Turns a typed begin call into one posted request and hands the result back to its caller. The
 * begin functions differ in service path, response mapper and end selector; send wraps the data
 * and mapper in a mapping descriptor, adds the caller and posts the whole with the end selector.
 * When that selector runs, callFinished takes the caller descriptor out of the result and calls
 * its finished selector.
 */
#include "ads/serving/ZT_AdRequestManager.h"

#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_ClkRequestData.h"
#include "ads/serving/ZT_ClkResponseData.h"
#include "ads/serving/ZT_ClkResponseDataMapper.h"
#include "ads/serving/ZT_MappingDescriptor.h"
#include "ads/serving/ZT_RequestData.h"
#include "ads/serving/ZT_RequestDescriptor.h"
#include "ads/serving/ZT_ResponseData.h"
#include "ads/serving/ZT_ResponseDataMapper.h"
#include "ads/serving/ZT_TrkRequestData.h"
#include "ads/serving/ZT_VoidResult.h"
#include "platform/base/BindWeak.h"

std::type_index ZT_AdRequestManager::voidResult() { return typeid(ZT_VoidResult); }
std::type_index ZT_AdRequestManager::clickResult() { return typeid(ZT_ClkResponseData); }
std::type_index ZT_AdRequestManager::adResult() { return typeid(ZT_ResponseData); }

bool ZT_AdRequestManager::send(const std::shared_ptr<ZT_NSObjectJSONSerializable>& data, const char* relativeURL,
                               std::shared_ptr<const ZT_JSONMapperBase> mapper,
                               std::shared_ptr<ZT_CallerDescriptor> caller, End end) {
    // Null data gets no further than this line: either the assertion handler throws or the check
    // throws after it returns, so nothing is posted.
    ZT_AssertUtils::notNilArgumentWithValueAndName(data, "data");
    auto mapping = std::make_shared<ZT_MappingDescriptor>(data, "data", std::move(mapper));
    auto descriptor = std::make_shared<ZT_RequestDescriptor>(relativeURL, mapping, std::move(caller));
    return postRequestWithAndEndSelector(descriptor, platform::base::bindWeak(this, end));
}

bool ZT_AdRequestManager::beginAdTrack(const std::shared_ptr<ZT_TrkRequestData>& data,
                                       std::shared_ptr<ZT_CallerDescriptor> caller) {
    // The null mapper goes with an end selector that passes on no answer, so a show report needs
    // no response class to map to.
    return send(data, "Services/PubAd.svc/Track", nullptr, std::move(caller), &ZT_AdRequestManager::endAdTrack);
}

bool ZT_AdRequestManager::beginClickTrack(const std::shared_ptr<ZT_ClkRequestData>& data,
                                          std::shared_ptr<ZT_CallerDescriptor> caller) {
    return send(data, "Services/PubAd.svc/Click", std::make_shared<ZT_ClkResponseDataMapper>(), std::move(caller),
                &ZT_AdRequestManager::endClickTrack);
}

bool ZT_AdRequestManager::beginRequestAd(const std::shared_ptr<ZT_RequestData>& data,
                                         std::shared_ptr<ZT_CallerDescriptor> caller) {
    return send(data, "Services/PubAd.svc/GetSingleAdPlacement", std::make_shared<ZT_ResponseDataMapper>(),
                std::move(caller), &ZT_AdRequestManager::endRequestAd);
}

void ZT_AdRequestManager::callFinished(const std::shared_ptr<ZT_RequestResult>& requestResult, bool withAnswer) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(requestResult, "requestResult");
    // The show report passes null, which its wrapped selector ignores. For the other two, the
    // caller descriptor casts the object to the class the selector takes, so an object of another
    // class arrives there as null.
    requestResult->callerDescriptor()->finished(withAnswer ? requestResult->retrievedObject().asObject() : nullptr);
}

void ZT_AdRequestManager::endAdTrack(const std::shared_ptr<ZT_RequestResult>& r) { callFinished(r, false); }
void ZT_AdRequestManager::endClickTrack(const std::shared_ptr<ZT_RequestResult>& r) { callFinished(r, true); }
void ZT_AdRequestManager::endRequestAd(const std::shared_ptr<ZT_RequestResult>& r) { callFinished(r, true); }
