#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/DownloadRequest.h"

namespace platform::base {
class OperationQueue;
}
namespace platform::net {
class DownloadQueue;
}

class VDRProduct;
class VDRDownloadRequest;

// Runs content downloads and their unpacking, and raises the manager's
// notices on the way: started, progress, unpacking started, then delivered
// or failed. Archives are unpacked one at a time, in the order their
// downloads finished; the temporary archive is removed in every case. At its
// start it mends what runs killed midway left, as mendDataFolder does.
class VDObserver : public platform::net::DownloadRequestDelegate, public std::enable_shared_from_this<VDObserver> {
public:
    VDObserver();

    // From the product step's thread. An empty address delivers the product
    // at once; one that is not http or https fails it.
    void downloadProduct(const std::shared_ptr<VDRProduct>& product, const std::string& contentUrl);

    // The request's end, on the main thread.
    void downloadFinished(const std::shared_ptr<VDRDownloadRequest>& request);
    void requestFailed(const std::shared_ptr<platform::net::DownloadRequest>& request) override;
    void requestFinished(const std::shared_ptr<platform::net::DownloadRequest>& request) override;

    // Unpacks the request's archive into Documents; on the unpacking thread.
    void decompressContent(const std::shared_ptr<VDRDownloadRequest>& request);

    // The setting "store.downloadTimeout": seconds a download may go
    // without a byte, 10 by default.
    static double downloadTimeOut();
    // The setting "store.maxDownloadBytes"; by default the unpacked cap.
    static std::uint64_t maxDownloadBytes();

    // The plain files of the folder named as the store's downloads are:
    // "UUID.zip", or "UUID.zip.part-PID-N" while one arrives. At the start of
    // a run that holds its data folder alone, what killed runs left.
    static std::vector<std::string> leftoverDownloads(const std::string& folder);

    // At the start of a program that holds its data folder alone, before
    // anything reads Documents: what killed runs left there, finished or
    // removed. An update whose move into Documents had begun is finished;
    // staging folders, downloads and temporary copies of the store's files go.
    static void mendDataFolder();

    // The queue of the latest download.
    std::shared_ptr<platform::net::DownloadQueue> networkQueue() const;
    // Blocks until every archive handed to unpacking has been unpacked.
    void waitUntilUnpacked();

private:
    static void mendLeftovers(const std::vector<std::string>& archives);

    mutable std::mutex _mutex;
    std::shared_ptr<platform::net::DownloadQueue> _networkQueue;
    std::shared_ptr<platform::base::OperationQueue> _unpackQueue;
};
