#pragma once
#include <memory>
#include <string>

#include "ads/serving/ZT_RequestDescriptor.h"
#include "ads/serving/ZT_RequestManagerBase.h"
#include "ads/serving/ZT_RequestResult.h"

// Turns a described request into a JSON POST to the ad server, reads the
// answer on the service object's operation queue and hands it to the end
// selector; failures reach the caller's failed selector on the main thread.
// Posting (postRequestWithAndEndSelector) is the base's.
class ZT_RequestManager : public ZT_RequestManagerBase<ZT_RequestDescriptor, ZT_RequestResult> {
public:
    // Reads an answer; on the operation queue.
    void handleReceivedDataFinishedWithData(const std::shared_ptr<platform::net::HttpFetcher>& fetcher,
                                            const std::string& data) override;

protected:
    // The request data as JSON (logged when it is a data contract), to the
    // ad server's base address.
    std::optional<Outgoing> outgoingRequest(const ZT_RequestDescriptor& requestDescriptor) override;
    std::shared_ptr<platform::base::OperationQueue> answerQueue() const override;
    void reportFailure(const std::shared_ptr<ZT_RequestDescriptor>& descriptor, const std::string& reason) override;
};
