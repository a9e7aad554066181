/*
 * Sends the collected log as a request and discards the answer, and turns an exception being
 * handled into a log record followed by such an upload. The record has to be added first, because
 * the log text is read while the request is being built.
 */
#include "ads/serving/ZT_LogRequestManager.h"

#include <exception>
#include <typeindex>

#include "ads/serving/ZT_CallerDescriptor.h"
#include "ads/serving/ZT_LogManager.h"
#include "ads/serving/ZT_LogRequestData.h"
#include "ads/serving/ZT_MappingDescriptor.h"
#include "ads/serving/ZT_RequestDescriptor.h"
#include "ads/serving/ZT_VoidResult.h"
#include "ads/serving/ZT_ZentrelManager.h"
#include "platform/base/Exception.h"
#include "platform/base/BindWeak.h"
#include "platform/base/Format.h"

void ZT_LogRequestManager::beginUploadCrashLogs() {
    try {
        // The text is fixed here: later records wait for another upload. Nothing here clears the
        // log, so records still kept are sent again.
        auto data = std::make_shared<ZT_LogRequestData>(ZT_ZentrelManager::current()->logManager()->getLog());
        auto mapping = std::make_shared<ZT_MappingDescriptor>(data, "log", nullptr);
        auto caller = std::make_shared<ZT_CallerDescriptor>(std::type_index(typeid(ZT_VoidResult)));
        auto descriptor =
            std::make_shared<ZT_RequestDescriptor>("Services/Log.svc/UploadCrashLog", mapping, caller);
        postRequestWithAndEndSelector(descriptor,
                                      platform::base::bindWeak(this, &ZT_LogRequestManager::endUploadCrashLogs));
    } catch (...) {
        // An upload that cannot be made is dropped like any other.
    }
}

void ZT_LogRequestManager::endUploadCrashLogs(const std::shared_ptr<ZT_RequestResult>&) {}

// Forgets the request and its stored result without reading the data. A fetcher that has no
// descriptor is ignored.
void ZT_LogRequestManager::handleReceivedDataFinishedWithData(
    const std::shared_ptr<platform::net::HttpFetcher>& fetcher, const std::string&) {
    try {
        if (auto descriptor = takeDescriptor(*fetcher)) removeResult(descriptor->uniqueId());
    } catch (...) {
    }
}

void ZT_logCaughtExceptionAndUpload() {
    // These texts remain when no exception is current or its type is not known below.
    std::string name = "unknown", reason = "(null)";
    try {
        // Rethrowing is the way to sort the current exception by type, so the caller must still be
        // inside its catch block.
        if (auto current = std::current_exception()) std::rethrow_exception(current);
    } catch (const platform::base::Exception& e) {
        name = e.name();
        reason = e.reason();
    } catch (const std::exception& e) {
        name = "std::exception";
        reason = e.what();
    } catch (...) {
    }
    // A second block, so that a failure while logging or uploading does not escape into the
    // caller's handler.
    try {
        auto manager = ZT_ZentrelManager::current();
        manager->logManager()->addLogRecord(platform::base::format("Zentrel: Caught %@: %@", name, reason));
        manager->logRequestManager()->beginUploadCrashLogs();
    } catch (...) {
    }
}
