#include "ads/serving/ZT_RequestManager.h"

#include <typeinfo>

#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_CallerDescriptor.h"
#include "ads/serving/ZT_DataContractBase.h"
#include "ads/serving/ZT_JSONMapperBase.h"
#include "ads/serving/ZT_LogManager.h"
#include "ads/serving/ZT_LogRequestManager.h"
#include "ads/serving/ZT_MappingDescriptor.h"
#include "ads/serving/ZT_RequestDescriptor.h"
#include "ads/serving/ZT_Settings.h"
#include "ads/serving/ZT_VoidResult.h"
#include "ads/serving/ZT_ZentrelManager.h"
#include "platform/base/BindWeak.h"
#include "platform/base/Exception.h"
#include "platform/base/Format.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"

using platform::base::Exception;
using platform::base::format;
using platform::net::HttpFetcher;

bool ZT_RequestManager::postRequestWithAndEndSelector(const std::shared_ptr<ZT_RequestDescriptor>& requestDescriptor,
                                                      ZT_RequestResult::EndSelector endSelector) {
    std::string filedId;
    try {
        ZT_AssertUtils::notNilArgumentWithValueAndName(requestDescriptor, "requestDescriptor");
        const auto& mapping = requestDescriptor->mappingDescriptor();
        // The descriptors' setters can empty what their constructors checked.
        if (!mapping || !mapping->requestData() || !requestDescriptor->callerDescriptor()) return false;
        auto body = mapping->requestData()->toJSONAs(mapping->requestDataName());
        if (!body) return false;
        if (std::dynamic_pointer_cast<ZT_DataContractBase>(mapping->requestData())) {
            ZT_ZentrelManager::current()->logManager()->addLogRecord(format("Sending request with data=%@", *body));
        }
        auto base = ZT_Settings::current()->serverDomainBase();
        if (!base) return false;
        auto url = platform::net::Url::parse(base->absoluteString() + requestDescriptor->relativeURL());
        if (!url) return false;
        auto result = std::make_shared<ZT_RequestResult>(requestDescriptor->callerDescriptor(), std::move(endSelector));
        _requestResults.add(requestDescriptor->uniqueId(), result);
        filedId = requestDescriptor->uniqueId();
        auto fetcher = ZT_jsonPostFetcher(*url, std::move(*body), requestDescriptor);
        platform::base::performOnMainThread(platform::base::bindWeak(this, &ZT_RequestManager::request, fetcher),
                                            false);
        return true;
    } catch (...) {
        // The caller's selectors hear nothing of a request that could not be posted.
        if (!filedId.empty()) removeResult(filedId);
        return false;
    }
}

void ZT_RequestManager::request(const std::shared_ptr<HttpFetcher>& fetcher) {
    fetcher->beginFetchWithDelegate(std::weak_ptr<platform::net::HttpFetcherDelegate>(shared_from_this()));
}

void ZT_RequestManager::fetcherFinishedWithData(HttpFetcher& fetcher, const std::string& data) {
    ZT_ZentrelManager::current()->operationQueue()->addOperation(platform::base::bindWeak(
        this, &ZT_RequestManager::handleReceivedDataFinishedWithData, fetcher.shared_from_this(), data));
}

void ZT_RequestManager::handleReceivedDataFinishedWithData(const std::shared_ptr<HttpFetcher>& fetcher,
                                                           const std::string& data) {
    std::shared_ptr<ZT_RequestDescriptor> descriptor;
    try {
        descriptor = takeDescriptor(*fetcher);
        if (!descriptor) return;
        const auto& caller = descriptor->callerDescriptor();
        ZT_Value answer;
        if (caller->resultClass() != std::type_index(typeid(ZT_VoidResult))) {
            answer = ZT_NSObjectJSONSerializable::fromJSONDataAndMapper(
                data, descriptor->mappingDescriptor()->responseMapper().get());
        }
        if (std::dynamic_pointer_cast<ZT_DataContractBase>(answer.asObject())) {
            ZT_ZentrelManager::current()->logManager()->addLogRecord(format("Response received with data=%@", data));
        }
        auto result = findResult(descriptor->uniqueId());
        if (result) {
            result->setRetrievedObject(answer);
            result->setResultStatus(1);
            if (result->endSelector()) result->endSelector()(result);
        }
        removeResult(descriptor->uniqueId());
    } catch (...) {
        if (descriptor) removeResult(descriptor->uniqueId());
        ZT_logCaughtExceptionAndUpload();
    }
}

void ZT_RequestManager::fetcherFailedWithStatusData(HttpFetcher& fetcher, int, const std::string&) { failed(fetcher); }

void ZT_RequestManager::fetcherFailedWithNetworkError(HttpFetcher& fetcher, const platform::net::NetError&) {
    failed(fetcher);
}

void ZT_RequestManager::failed(HttpFetcher& fetcher) {
    auto descriptor = takeDescriptor(fetcher);
    if (!descriptor) return;
    removeResult(descriptor->uniqueId());
    const auto& caller = descriptor->callerDescriptor();
    if (caller->delegate() && caller->failedSelector()) caller->failedSelector()(caller->delegate().get());
}

std::shared_ptr<ZT_RequestDescriptor> ZT_RequestManager::takeDescriptor(HttpFetcher& fetcher) {
    return ZT_takeDescriptor<ZT_RequestDescriptor>(fetcher);
}

std::shared_ptr<ZT_RequestResult> ZT_RequestManager::findResult(const std::string& uniqueId) const {
    return _requestResults.find(uniqueId);
}

void ZT_RequestManager::removeResult(const std::string& uniqueId) { _requestResults.remove(uniqueId); }

std::size_t ZT_RequestManager::pendingCount() const { return _requestResults.size(); }
