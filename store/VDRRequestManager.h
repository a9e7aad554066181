#pragma once
#include <memory>
#include <optional>
#include <string>

#include "ads/serving/ZT_RequestSupport.h"
#include "platform/net/HttpFetcher.h"
#include "store/VDRRequestResult.h"

class VDRRequestDescriptor;

// The store's request layer: a described request becomes a JSON POST
// ("Content-Type: text/json") to the store's base address plus its relative
// path; the answer is read on the store manager's operation queue and handed
// to the end method; failures reach the caller's failed selector on the main
// thread. Managers are held by shared pointers (the fetcher knows them weakly).
class VDRRequestManager : public platform::net::HttpFetcherDelegate,
                          public std::enable_shared_from_this<VDRRequestManager> {
public:
    virtual ~VDRRequestManager() = default;

    // Any thread. False, with nothing sent, when the request cannot be made
    // (a nil descriptor, a datum that cannot be written, no usable address).
    bool postRequestWithAndEndSelector(const std::shared_ptr<VDRRequestDescriptor>& requestDescriptor,
                                       VDRRequestResult::EndSelector endSelector);

    // Begins the fetch; main thread.
    void request(const std::shared_ptr<platform::net::HttpFetcher>& fetcher);
    // The fetcher's callbacks, on the main thread.
    void fetcherFinishedWithData(platform::net::HttpFetcher& fetcher, const std::string& data) override;
    void fetcherFailedWithStatusData(platform::net::HttpFetcher& fetcher, int status, const std::string& data) override;
    void fetcherFailedWithNetworkError(platform::net::HttpFetcher& fetcher, const platform::net::NetError& error) override;
    // Reads an answer; on the operation queue. An answer that cannot be read
    // ends the request with the caller's failed selector.
    void handleReceivedDataFinishedWithData(const std::shared_ptr<platform::net::HttpFetcher>& fetcher,
                                            const std::string& data);

    // Requests posted and not yet ended.
    std::size_t pendingCount() const;
    // The body of a request: {"name":"text"} for a text datum, the contract
    // written under the name otherwise; none when it cannot be written.
    static std::optional<std::string> bodyFor(const VDRRequestDescriptor& descriptor);

private:
    // The content store's reset forgets pending requests.
    friend class VendraManager;
    void reset();

    static std::shared_ptr<VDRRequestDescriptor> takeDescriptor(platform::net::HttpFetcher& fetcher);
    std::shared_ptr<VDRRequestResult> findResult(const std::string& uniqueId) const;
    void removeResult(const std::string& uniqueId);
    // Ends the request with the caller's failed selector, on the main thread.
    void fail(const std::shared_ptr<VDRRequestDescriptor>& descriptor);

    ZT_PendingResults<VDRRequestResult> _requestResults;
};
