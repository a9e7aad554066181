#include "store/VDObserver.h"

#include "ads/serving/ZT_StringUtils.h"
#include "platform/base/BindWeak.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/OperationQueue.h"
#include "platform/net/DownloadQueue.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"
#include "platform/system/Settings.h"
#include "store/VDRDownloadHistoryItem.h"
#include "store/VDRDownloadRequest.h"
#include "store/VDRProduct.h"
#include "store/VDRZipUnpacker.h"
#include "store/VendraManager.h"

using platform::system::Files;

namespace {
constexpr double kDownloadTimeOut = 10.0;

void removeArchive(const std::string& path) {
    if (!path.empty()) Files::remove(path);
}

std::string idOf(const std::shared_ptr<VDRProduct>& product) {
    return product ? product->productId().value_or("(null)") : "(null)";
}
}  // namespace

double VDObserver::downloadTimeOut() {
    return platform::system::Settings::getDouble("store.downloadTimeout", kDownloadTimeOut, 0.001, 86400);
}

std::uint64_t VDObserver::maxDownloadBytes() {
    return platform::system::Settings::getCount("store.maxDownloadBytes", VDRZipUnpacker::Limits::fromSettings().maxBytes,
                                                1, std::uint64_t(1) << 50);
}

VDObserver::VDObserver() : _unpackQueue(std::make_shared<platform::base::OperationQueue>(1, "unpacking")) {
    // What an unpack killed midway left goes before anything is unpacked again.
    _unpackQueue->addOperation([] {
        std::string documents = platform::system::Home::documents();
        if (auto removed = VDRZipUnpacker::removeLeftovers(documents))
            platform::base::logf("Vendra: removed %llu unfinished unpacking folders", static_cast<unsigned long long>(removed));
    });
}

void VDObserver::downloadProduct(const std::shared_ptr<VDRProduct>& product, const std::string& contentUrl) {
    auto manager = VendraManager::current();
    if (contentUrl.empty()) {
        manager->callProductDelivered(product);
        return;
    }
    auto url = platform::net::Url::parse(contentUrl);
    auto scheme = url ? url->scheme() : std::nullopt;
    if (!url || !url->host() || (scheme != "http" && scheme != "https")) {
        platform::base::logf("Vendra: refused content address %s", contentUrl);
        manager->callDownloadFailed(product);
        return;
    }

    auto queue = platform::net::DownloadQueue::create();
    {
        std::lock_guard lock(_mutex);
        _networkQueue = queue;
    }
    std::string destination =
        Files::join(platform::system::Home::tmp(), platform::base::format("%@.zip", ZT_StringUtils::stringWithNewUUID()));
    platform::net::DownloadRequest::clearSession();
    auto progress = product ? std::make_shared<VDRDownloadHistoryItem>(*product) : nullptr;

    auto request = std::make_shared<VDRDownloadRequest>(*url);
    request->setProduct(product);
    request->setDownloadDestinationPath(destination);
    request->setDelegate(weak_from_this());
    request->setRequestMethod("GET");
    request->setDownloadProgressDelegate(progress);
    request->setTimeOutSeconds(downloadTimeOut());
    // No archive larger than what may be unpacked fills the disk first.
    request->setMaxBodyBytes(maxDownloadBytes());

    queue->setShowAccurateProgress(true);
    queue->addOperation(request);
    manager->callDownloadStarted(product);
    queue->go();
}

void VDObserver::requestFinished(const std::shared_ptr<platform::net::DownloadRequest>& request) {
    if (auto r = std::dynamic_pointer_cast<VDRDownloadRequest>(request)) downloadFinished(r);
}

void VDObserver::downloadFinished(const std::shared_ptr<VDRDownloadRequest>& request) {
    auto manager = VendraManager::current();
    if (int status = request->responseStatusCode(); status != 200) {
        platform::base::logf("Vendra: the content of %s was answered with HTTP status %d", idOf(request->product()),
                             status);
        removeArchive(request->downloadDestinationPath());
        manager->callDownloadFailed(request->product());
        return;
    }
    manager->callDecompressionStarted(request->product());
    _unpackQueue->addOperation(platform::base::bindWeak(this, &VDObserver::decompressContent, request));
}

void VDObserver::requestFailed(const std::shared_ptr<platform::net::DownloadRequest>& request) {
    auto r = std::dynamic_pointer_cast<VDRDownloadRequest>(request);
    if (!r) return;
    auto error = r->error();
    platform::base::logf("Vendra: the content download of %s failed: %s", idOf(r->product()),
                         error ? error->message : std::string("no answer"));
    removeArchive(r->downloadDestinationPath());
    VendraManager::current()->callDownloadFailed(r->product());
}

void VDObserver::decompressContent(const std::shared_ptr<VDRDownloadRequest>& request) {
    std::string archive = request->downloadDestinationPath();
    auto result = VDRZipUnpacker::unpack(archive, platform::system::Home::documents(),
                                         VDRZipUnpacker::Limits::fromSettings());
    removeArchive(archive);
    auto manager = VendraManager::current();
    if (result) {
        manager->callProductDelivered(request->product());
    } else {
        platform::base::logf("Vendra: cannot unpack the content of %s: %s", idOf(request->product()), result.error);
        manager->callDownloadFailed(request->product());
    }
}

std::shared_ptr<platform::net::DownloadQueue> VDObserver::networkQueue() const {
    std::lock_guard lock(_mutex);
    return _networkQueue;
}

void VDObserver::waitUntilUnpacked() { _unpackQueue->waitUntilAllOperationsAreFinished(); }
