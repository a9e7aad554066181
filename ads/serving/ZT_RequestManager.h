#pragma once
#include <memory>
#include <string>

#include "ads/serving/ZT_RequestSupport.h"
#include "ads/serving/ZT_RequestResult.h"
#include "platform/net/HttpFetcher.h"

class ZT_RequestDescriptor;

// Turns a described request into a JSON POST to the ad server, reads the
// answer on the service object's operation queue and hands it to the end
// selector; failures reach the caller's failed selector on the main thread.
// Managers are held by shared pointers (the fetcher knows them weakly).
class ZT_RequestManager : public platform::net::HttpFetcherDelegate,
                          public std::enable_shared_from_this<ZT_RequestManager> {
public:
    // Any thread. Problems while posting are dropped without a word to the
    // caller's selectors; the answer says whether the request went out.
    bool postRequestWithAndEndSelector(const std::shared_ptr<ZT_RequestDescriptor>& requestDescriptor,
                                       ZT_RequestResult::EndSelector endSelector);

    // The fetcher's callbacks, on the main thread.
    void fetcherFinishedWithData(platform::net::HttpFetcher& fetcher, const std::string& data) override;
    void fetcherFailedWithStatusData(platform::net::HttpFetcher& fetcher, int status, const std::string& data) override;
    void fetcherFailedWithNetworkError(platform::net::HttpFetcher& fetcher, const platform::net::NetError& error) override;

    // Starts the fetch; main thread.
    void request(const std::shared_ptr<platform::net::HttpFetcher>& fetcher);
    // Reads an answer; on the operation queue.
    virtual void handleReceivedDataFinishedWithData(const std::shared_ptr<platform::net::HttpFetcher>& fetcher,
                                                    const std::string& data);

    // Requests posted and not yet ended.
    std::size_t pendingCount() const;

    virtual ~ZT_RequestManager() = default;

protected:
    // Takes the request descriptor from the fetcher and clears it there.
    static std::shared_ptr<ZT_RequestDescriptor> takeDescriptor(platform::net::HttpFetcher& fetcher);
    std::shared_ptr<ZT_RequestResult> findResult(const std::string& uniqueId) const;
    void removeResult(const std::string& uniqueId);

private:
    void failed(platform::net::HttpFetcher& fetcher);

    ZT_PendingResults<ZT_RequestResult> _requestResults;
};
