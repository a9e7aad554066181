/*
 * Prepares outgoing ad requests and delivers their answers. A request becomes a server base
 * address plus a JSON body, or nothing if a part is missing. When data arrives, the fetcher leads
 * back to its descriptor, the data is read into an answer and filed as a result, and the caller's
 * end selector runs before that result is removed.
 */
#include "ads/serving/ZT_RequestManager.h"

#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_CallerDescriptor.h"
#include "ads/serving/ZT_DataContractBase.h"
#include "ads/serving/ZT_JSONMapperBase.h"
#include "ads/serving/ZT_LogManager.h"
#include "ads/serving/ZT_LogRequestManager.h"
#include "ads/serving/ZT_MappingDescriptor.h"
#include "ads/serving/ZT_RequestDescriptor.h"
#include "ads/serving/ZT_Settings.h"
#include "ads/serving/ZT_ZentrelManager.h"
#include "platform/base/BindWeak.h"
#include "platform/base/Exception.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"

using platform::base::Exception;
using platform::base::format;
using platform::net::HttpFetcher;

std::optional<ZT_RequestManager::Outgoing> ZT_RequestManager::outgoingRequest(
    const ZT_RequestDescriptor& requestDescriptor) {
    const auto& mapping = requestDescriptor.mappingDescriptor();
    // The descriptors' setters can empty what their constructors checked.
    if (!mapping || !mapping->requestData() || !requestDescriptor.callerDescriptor()) return std::nullopt;
    auto body = mapping->requestData()->toJSONAs(mapping->requestDataName());
    if (!body) return std::nullopt;
    // Only data contract payloads are logged; for other types the cast gives null.
    if (std::dynamic_pointer_cast<ZT_DataContractBase>(mapping->requestData())) {
        ZT_ZentrelManager::current()->logManager()->addLogRecord(format("Sending request with data=%@", *body));
    }
    auto base = ZT_Settings::current()->serverDomainBase();
    if (!base) return std::nullopt;
    // Carries the server base alone; the descriptor's relative URL is not added here.
    return Outgoing{base->absoluteString(), std::move(*body)};
}

std::shared_ptr<platform::base::OperationQueue> ZT_RequestManager::answerQueue() const {
    return ZT_ZentrelManager::current()->operationQueue();
}

void ZT_RequestManager::handleReceivedDataFinishedWithData(const std::shared_ptr<HttpFetcher>& fetcher,
                                                           const std::string& data) {
    // Declared outside the try so that the handler can still find the identifier to clean up.
    std::shared_ptr<ZT_RequestDescriptor> descriptor;
    try {
        descriptor = takeDescriptor(*fetcher);
        // Without a descriptor there is no caller to answer and no result to remove.
        if (!descriptor) return;
        ZT_Value answer = readAnswer(*descriptor, data);
        // Tested before the answer is moved into fileAnswer below.
        if (std::dynamic_pointer_cast<ZT_DataContractBase>(answer.asObject())) {
            ZT_ZentrelManager::current()->logManager()->addLogRecord(format("Response received with data=%@", data));
        }
        // A missing result or an unset end selector skips the callback, but the removal below
        // still runs.
        if (auto result = fileAnswer(*descriptor, std::move(answer)); result && result->endSelector())
            result->endSelector()(result);
        // Comes after the callback, so the result stays filed while the caller handles it.
        removeResult(descriptor->uniqueId());
    } catch (...) {
        // Reading, filing or the caller's own callback may throw; the pending result is dropped
        // here too, so it does not linger. The descriptor is still null if finding it was what
        // threw.
        if (descriptor) removeResult(descriptor->uniqueId());
        ZT_logCaughtExceptionAndUpload();
    }
}

// The descriptor must not be null, since it is dereferenced at once; its caller may be, as a
// setter can clear it.
void ZT_RequestManager::reportFailure(const std::shared_ptr<ZT_RequestDescriptor>& descriptor,
                                      const std::string& reason) {
    platform::base::logf("Zentrel: %s failed: %s", descriptor->relativeURL(), reason);
    if (const auto& caller = descriptor->callerDescriptor()) caller->failed();
}
