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

bool ZT_AdRequestManager::send(const std::shared_ptr<ZT_NSObjectJSONSerializable>& data, const char* relativeURL,
                               std::shared_ptr<const ZT_JSONMapperBase> mapper, std::type_index resultClass,
                               std::shared_ptr<void> delegate, ZT_CallerDescriptor::FinishedSelector finished,
                               ZT_CallerDescriptor::FailedSelector failed, End end) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(data, "data");
    auto mapping = std::make_shared<ZT_MappingDescriptor>(data, "data", std::move(mapper));
    auto caller = std::make_shared<ZT_CallerDescriptor>(std::move(delegate), std::move(finished), std::move(failed),
                                                        resultClass);
    auto descriptor = std::make_shared<ZT_RequestDescriptor>(relativeURL, mapping, caller);
    return postRequestWithAndEndSelector(descriptor, platform::base::bindWeak(this, end));
}

bool ZT_AdRequestManager::beginAdTrackRequestWithDelegateFinishedSelectorFailedSelector(
    const std::shared_ptr<ZT_TrkRequestData>& data, std::shared_ptr<void> delegate,
    ZT_CallerDescriptor::FinishedSelector finishedSelector, ZT_CallerDescriptor::FailedSelector failedSelector) {
    return send(data, "Services/PubAd.svc/Track", nullptr, std::type_index(typeid(ZT_VoidResult)), std::move(delegate),
         std::move(finishedSelector), std::move(failedSelector), &ZT_AdRequestManager::endAdTrack);
}

bool ZT_AdRequestManager::beginClickTrackRequestWithDelegateFinishedSelectorFailedSelector(
    const std::shared_ptr<ZT_ClkRequestData>& data, std::shared_ptr<void> delegate,
    ZT_CallerDescriptor::FinishedSelector finishedSelector, ZT_CallerDescriptor::FailedSelector failedSelector) {
    return send(data, "Services/PubAd.svc/Click", std::make_shared<ZT_ClkResponseDataMapper>(), std::type_index(typeid(ZT_ClkResponseData)),
         std::move(delegate), std::move(finishedSelector), std::move(failedSelector),
         &ZT_AdRequestManager::endClickTrack);
}

bool ZT_AdRequestManager::beginRequestAdWithDelegateFinishedSelectorFailedSelector(
    const std::shared_ptr<ZT_RequestData>& data, std::shared_ptr<void> delegate,
    ZT_CallerDescriptor::FinishedSelector finishedSelector, ZT_CallerDescriptor::FailedSelector failedSelector) {
    return send(data, "Services/PubAd.svc/GetSingleAdPlacement", std::make_shared<ZT_ResponseDataMapper>(),
         std::type_index(typeid(ZT_ResponseData)), std::move(delegate), std::move(finishedSelector), std::move(failedSelector),
         &ZT_AdRequestManager::endRequestAd);
}

void ZT_AdRequestManager::callFinished(const std::shared_ptr<ZT_RequestResult>& requestResult, bool withAnswer) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(requestResult, "requestResult");
    const auto& caller = requestResult->callerDescriptor();
    if (!caller->delegate() || !caller->finishedSelector()) return;
    caller->finishedSelector()(caller->delegate().get(),
                               withAnswer ? requestResult->retrievedObject().asObject() : nullptr);
}

void ZT_AdRequestManager::endAdTrack(const std::shared_ptr<ZT_RequestResult>& r) { callFinished(r, false); }
void ZT_AdRequestManager::endClickTrack(const std::shared_ptr<ZT_RequestResult>& r) { callFinished(r, true); }
void ZT_AdRequestManager::endRequestAd(const std::shared_ptr<ZT_RequestResult>& r) { callFinished(r, true); }
