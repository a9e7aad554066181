/*
 * Downloads a product's archive, unpacks it into Documents and tells VendraManager about each
 * stage. downloadProduct checks the address and starts a request whose delegate is this observer;
 * the request ends in requestFinished or requestFailed. A 200 answer puts decompressContent on the
 * unpacking queue, which takes one operation at a time. The constructor queues the mending of
 * leftovers there first, so it comes before any unpacking. The notices come from several threads:
 * the caller's, the main one and the unpacking one.
 */
#include "store/VDObserver.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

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

void removeArchive(const std::string& path) {
    if (!path.empty()) Files::remove(path);
}

// A missing product and a product without an id both give "(null)", so the log lines need no check
// of their own.
std::string idOf(const std::shared_ptr<VDRProduct>& product) {
    return product ? product->productId().value_or("(null)") : "(null)";
}

// Accepts whole names only, cutting each matched piece off the front until nothing may remain.
// Since mendLeftovers deletes what passes here, a looser match would delete other files.
bool isDownloadName(std::string_view name) {
    // "UUID.zip" as downloadProduct names an archive (upper-case hex), and the
    // download client's "UUID.zip.part-PID-N" while it arrives.
    constexpr std::size_t kUuid = 36;
    // Must come first: the loop reads 36 characters and remove_prefix cuts as many without
    // checking.
    if (name.size() < kUuid) return false;
    for (std::size_t i = 0; i < kUuid; ++i) {
        char c = name[i];
        // Dashes at 8, 13, 18 and 23 split the name into groups of 8, 4, 4, 4 and 12.
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    name.remove_prefix(kUuid);
    if (!name.starts_with(".zip")) return false;
    name.remove_prefix(4);
    if (name.empty()) return true;
    if (!name.starts_with(".part-")) return false;
    name.remove_prefix(6);
    // Cuts the leading digits off the name and tells whether there were any. From "4242-1" it
    // takes "4242" and leaves "-1".
    auto number = [&] {
        std::size_t digits = 0;
        while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
        name.remove_prefix(digits);
        return digits > 0;
    };
    if (!number() || !name.starts_with('-')) return false;
    name.remove_prefix(1);
    // The second number must end the name: "1-2.old" leaves ".old" here and is refused.
    return number() && name.empty();
}
}  // namespace

double VDObserver::downloadTimeOut() {
    return platform::system::Settings::getDouble("store.downloadTimeout");
}

std::uint64_t VDObserver::maxDownloadBytes() {
    // 0 (the default) follows the unpacked cap: no archive larger than what may be unpacked.
    auto cap = platform::system::Settings::getCount("store.maxDownloadBytes");
    return cap ? cap : VDRZipUnpacker::Limits::fromSettings().maxBytes;
}

VDObserver::VDObserver() : _unpackQueue(std::make_shared<platform::base::OperationQueue>(1, "unpacking")) {
    // What a run killed midway left goes before anything is unpacked again.
    // The archives are listed here, before a download of this run can add
    // one of the names.
    auto archives = leftoverDownloads(platform::system::Home::tmp());
    // The closure owns the list and calls a static method, so it needs nothing of the observer.
    _unpackQueue->addOperation([archives = std::move(archives)] { mendLeftovers(archives); });
}

// Works on the calling thread and is finished when it returns, while the constructor leaves its
// mending to the queue.
void VDObserver::mendDataFolder() {
    mendLeftovers(leftoverDownloads(platform::system::Home::tmp()));
    // Only here, where nothing writes yet: a temporary copy of this run's
    // own write is not a leftover.
    if (auto removed = Files::removeUnfinishedWrites(Files::join(platform::system::Home::documents(), "vdr"),
                                                     [](std::string_view name) { return name == "downloads"; }))
        platform::base::logf("Vendra: removed %llu temporary copies of the download history",
                             static_cast<unsigned long long>(removed));
}

void VDObserver::mendLeftovers(const std::vector<std::string>& archives) {
    // A move into Documents that had begun is finished first, so that
    // nothing reads a mix of old and new files.
    auto unpacking = VDRZipUnpacker::mendLeftovers(platform::system::Home::documents());
    if (unpacking.finished)
        platform::base::logf("Vendra: finished moving %llu unpacked updates into place",
                             static_cast<unsigned long long>(unpacking.finished));
    for (const auto& problem : unpacking.problems)
        platform::base::logf("Vendra: cannot finish moving an unpacked update into place: %s", problem);
    unsigned long long unlinked = 0;
    // unlink removes a link itself, not its target, and fails on a folder. Names that could not be
    // removed are left out of the count.
    for (const auto& archive : archives)
        if (::unlink(archive.c_str()) == 0) ++unlinked;
    if (unlinked) platform::base::logf("Vendra: removed %llu unfinished downloads", unlinked);
    // Folders whose move was finished have had their own line above, so they are taken off. With 3
    // removed and 1 finished it reports 2; the min keeps the unsigned difference from wrapping
    // when finished is the larger.
    if (auto removed = unpacking.removed - std::min(unpacking.removed, unpacking.finished))
        platform::base::logf("Vendra: removed %llu unfinished unpacking folders", static_cast<unsigned long long>(removed));
}

// Does not throw for a folder that is missing or cannot be read: the error ends the loop and what
// was found so far is returned.
std::vector<std::string> VDObserver::leftoverDownloads(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // symlink_status looks at the entry itself, so a link to a plain file does not count as
        // one. An entry that cannot be examined is passed over too.
        std::error_code statEc;
        if (isDownloadName(it->path().filename().string()) && it->symlink_status(statEc).type() ==
                                                                   std::filesystem::file_type::regular)
            found.push_back(it->path().string());
    }
    return found;
}

void VDObserver::downloadProduct(const std::shared_ptr<VDRProduct>& product, const std::string& contentUrl) {
    auto manager = VendraManager::current();
    if (contentUrl.empty()) {
        manager->callProductDelivered(product);
        return;
    }
    auto url = platform::net::Url::parse(contentUrl);
    auto scheme = url ? url->scheme() : std::nullopt;
    // A missing scheme is an empty optional, which differs from both strings and so is refused as
    // well.
    if (!url || !url->host() || (scheme != "http" && scheme != "https")) {
        platform::base::logf("Vendra: refused content address %s", contentUrl);
        manager->callDownloadFailed(product);
        return;
    }

    auto queue = platform::net::DownloadQueue::create();
    {
        // Guards the pointer alone, since networkQueue may be read from another thread; the calls
        // on the queue below are made outside the lock.
        std::lock_guard lock(_mutex);
        _networkQueue = queue;
    }
    // A new UUID keeps downloads from sharing a file. The form must stay one that isDownloadName
    // accepts, or the archive of a killed run would never be cleared away.
    std::string destination =
        Files::join(platform::system::Home::tmp(), platform::base::format("%@.zip", ZT_StringUtils::stringWithNewUUID()));
    platform::net::DownloadRequest::clearSession();
    auto progress = product ? std::make_shared<VDRDownloadHistoryItem>(*product) : nullptr;

    auto request = std::make_shared<VDRDownloadRequest>(*url);
    request->setProduct(product);
    request->setDownloadDestinationPath(destination);
    // Weak, so a running request does not keep the observer alive.
    request->setDelegate(weak_from_this());
    request->setRequestMethod("GET");
    request->setDownloadProgressDelegate(progress);
    request->setTimeOutSeconds(downloadTimeOut());
    // No archive larger than what may be unpacked fills the disk first.
    request->setMaxBodyBytes(maxDownloadBytes());

    queue->setShowAccurateProgress(true);
    queue->addOperation(request);
    // Raised before go, so that the started notice precedes those of the request's end.
    manager->callDownloadStarted(product);
    queue->go();
}

void VDObserver::requestFinished(const std::shared_ptr<platform::net::DownloadRequest>& request) {
    if (auto r = std::dynamic_pointer_cast<VDRDownloadRequest>(request)) downloadFinished(r);
}

void VDObserver::downloadFinished(const std::shared_ptr<VDRDownloadRequest>& request) {
    auto manager = VendraManager::current();
    // An error page also arrives as a finished request. Only 200 goes on to unpacking; a 404, or
    // even a 204, fails the product.
    if (int status = request->responseStatusCode(); status != 200) {
        platform::base::logf("Vendra: the content of %s was answered with HTTP status %d", idOf(request->product()),
                             status);
        removeArchive(request->downloadDestinationPath());
        manager->callDownloadFailed(request->product());
        return;
    }
    // Raised when the archive is queued, so the unpacking itself may still be waiting behind an
    // earlier one.
    manager->callDecompressionStarted(request->product());
    _unpackQueue->addOperation(platform::base::bindWeak(this, &VDObserver::decompressContent, request));
}

void VDObserver::requestFailed(const std::shared_ptr<platform::net::DownloadRequest>& request) {
    auto r = std::dynamic_pointer_cast<VDRDownloadRequest>(request);
    if (!r) return;
    // A failed request may carry no error, hence the fallback text.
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
    // Done before the result is looked at, so the archive goes after success and failure alike,
    // and before the manager hears of either.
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

// Waits for the constructor's mending too, as it shares the queue, but not for downloads still
// arriving.
void VDObserver::waitUntilUnpacked() { _unpackQueue->waitUntilAllOperationsAreFinished(); }
