#pragma once
#include <memory>
#include <optional>
#include <string>

#include "ads/serving/ZT_RequestManagerBase.h"
#include "store/VDRRequestDescriptor.h"
#include "store/VDRRequestResult.h"

// The store's request layer: a described request becomes a JSON POST
// ("Content-Type: text/json") to the store's base address plus its relative
// path; the answer is read on the store manager's operation queue and handed
// to the end method; failures reach the caller's failed selector on the main
// thread. Posting (postRequestWithAndEndSelector) is the base's.
class VDRRequestManager : public ZT_RequestManagerBase<VDRRequestDescriptor, VDRRequestResult> {
public:
    // Reads an answer; on the operation queue. An answer that cannot be read
    // ends the request with the caller's failed selector.
    void handleReceivedDataFinishedWithData(const std::shared_ptr<platform::net::HttpFetcher>& fetcher,
                                            const std::string& data) override;

    // The body of a request: {"name":"text"} for a text datum, the contract
    // written under the name otherwise; none when it cannot be written.
    static std::optional<std::string> bodyFor(const VDRRequestDescriptor& descriptor);

protected:
    // The body (bodyFor) to the store's base address; none without a caller
    // or a body.
    std::optional<Outgoing> outgoingRequest(const VDRRequestDescriptor& requestDescriptor) override;
    std::shared_ptr<platform::base::OperationQueue> answerQueue() const override;
    // Ends the request with the caller's failed selector, on the main thread.
    void reportFailure(const std::shared_ptr<VDRRequestDescriptor>& descriptor, const std::string& reason) override;

private:
    // The content store's reset forgets pending requests.
    friend class VendraManager;
    void reset();
};
