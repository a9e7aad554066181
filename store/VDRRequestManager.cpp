/*
 * Turns a described request into a JSON body with a base address on the way out, and an answer
 * into a call of the result's end selector on the way back. An answer is matched to its
 * descriptor, read and filed in a result, which is dropped by the descriptor's identifier once the
 * end selector has run. A throw while the answer is being read goes to reportFailure instead,
 * which posts the caller's failed selector.
 */
#include "store/VDRRequestManager.h"

#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_JSONMapperBase.h"
#include "ads/serving/ZT_NSDictionaryJSONSerializable.h"
#include "ads/serving/ZT_NSObjectJSONSerializable.h"
#include "ads/serving/ZT_Settings.h"
#include "ads/serving/ZT_ZentrelManager.h"
#include "platform/base/BindWeak.h"
#include "platform/base/Log.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"
#include "store/VDRCallerDescriptor.h"
#include "store/VDRMappingDescriptor.h"
#include "store/VDRRequestDescriptor.h"
#include "store/VendraManager.h"

using platform::net::HttpFetcher;

std::optional<std::string> VDRRequestManager::bodyFor(const VDRRequestDescriptor& descriptor) {
    const auto& mapping = descriptor.mappingDescriptor();
    // setMappingDescriptor takes a null unchecked, so the constructor's check does not cover this
    // case.
    if (!mapping) return std::nullopt;
    const auto& name = mapping->requestDataName();
    if (const auto* text = std::get_if<std::string>(&mapping->requestData())) {
        // Through the JSON writer, so that no datum can change the body's shape.
        return ZT_NSDictionaryJSONSerializable::write(ZT_Value::map({{name, ZT_Value::text(*text)}}));
    }
    const auto& contract = std::get<std::shared_ptr<ZT_NSObjectJSONSerializable>>(mapping->requestData());
    if (!contract) return std::nullopt;
    return contract->toJSONAs(name);
}

std::optional<VDRRequestManager::Outgoing> VDRRequestManager::outgoingRequest(
    const VDRRequestDescriptor& requestDescriptor) {
    if (!requestDescriptor.callerDescriptor()) return std::nullopt;
    auto body = bodyFor(requestDescriptor);
    if (!body) return std::nullopt;
    return Outgoing{ZT_ZentrelManager::current()->settings()->inappUrlBase(), std::move(*body)};
}

std::shared_ptr<platform::base::OperationQueue> VDRRequestManager::answerQueue() const {
    return VendraManager::current()->operationQueue();
}

void VDRRequestManager::handleReceivedDataFinishedWithData(const std::shared_ptr<HttpFetcher>& fetcher,
                                                           const std::string& data) {
    std::shared_ptr<VDRRequestDescriptor> descriptor;
    std::shared_ptr<VDRRequestResult> result;
    try {
        descriptor = takeDescriptor(*fetcher);
        // Without a descriptor there is no caller to tell, so the answer is dropped.
        if (!descriptor) return;
        result = fileAnswer(*descriptor, readAnswer(*descriptor, data));
        if (!result) return;
        // Set before the end selector runs, because that gets only the result and not the
        // descriptor.
        result->setAdditionalData(descriptor->additionalData());
    } catch (...) {
        // The caller hears of it, so nothing waits for an answer that never comes.
        if (descriptor) {
            removeResult(descriptor->uniqueId());
            reportFailure(descriptor, "the answer cannot be read");
        }
        return;
    }
    // A try block of its own: a throw from the end selector must not reach the handler above, or
    // the caller could hear of a failure after it was told of the end. The result is removed
    // either way.
    try {
        if (result->endSelector()) result->endSelector()(result);
    } catch (...) {
    }
    removeResult(descriptor->uniqueId());
}

void VDRRequestManager::reportFailure(const std::shared_ptr<VDRRequestDescriptor>& descriptor,
                                      const std::string& reason) {
    platform::base::logf("Vendra: %s failed: %s", descriptor->relativeURL(), reason);
    auto caller = descriptor->callerDescriptor();
    if (!caller || !caller->failedSelector()) return;
    // Copied, so that the posted task holds the caller and its data itself and needs neither the
    // descriptor nor this manager by the time it runs.
    auto data = descriptor->additionalData();
    platform::base::post([caller, data] {
        try {
            caller->failed(data);
        } catch (...) {
        }
    });
}

void VDRRequestManager::reset() { clearResults(); }
