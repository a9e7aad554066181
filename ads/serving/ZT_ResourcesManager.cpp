/*
 * Loads images by file name or address and keeps each named one in a field of its own. The
 * blocking path runs from a getter through cached and loadImageFromServer to loadImageByUrl. The
 * background path finds the getter's entry in named(), queues the completion and starts a fetch
 * whose callback fills the same field. _mutex guards the fields and the waiting lists; it is
 * released before a fetch starts and before completions run. Images loaded by address alone are
 * not kept.
 */
#include "ads/serving/ZT_ResourcesManager.h"

#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_Settings.h"
#include "platform/base/ProcessWide.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpFetcher.h"
#include "platform/net/UrlLoader.h"

using platform::graphics::Image;
using platform::net::HttpFetcher;

std::shared_ptr<ZT_ResourcesManager> ZT_ResourcesManager::current() {
    return platform::base::processWide<ZT_ResourcesManager>(platform::base::ResetLayer::Subsystem, "ad images", [] {
        // The constructor is private, so make_shared cannot reach it; weak_from_this later relies
        // on this shared ownership.
        return std::shared_ptr<ZT_ResourcesManager>(new ZT_ResourcesManager());
    });
}

ZT_ResourcesManager::ImagePtr ZT_ResourcesManager::cached(ImagePtr ZT_ResourcesManager::*field, const char* fileName) {
    {
        std::lock_guard lock(_mutex);
        if (this->*field) return this->*field;
    }
    // No lock over the fetch: two first uses may both fetch; one result stays.
    ImagePtr image = loadImageFromServer(std::string(fileName));
    if (!image) return nullptr;
    std::lock_guard lock(_mutex);
    // Whichever load finished first, here or in the background, stays; a later image is dropped so
    // that callers share one object.
    if (!(this->*field)) this->*field = image;
    return this->*field;
}

// Each image of the icon server: its getter (with its field) and its file.
#define ZT_NAMED_IMAGES(X)                                  \
    X(forwardButtonImage, "forward.png")                    \
    X(forwardDisabledButtonImage, "forward_disabled.png")   \
    X(backwardButtonImage, "backward.png")                  \
    X(backwardDisabledButtonImage, "backward_disabled.png") \
    X(destinationUnknownIcon, "dest_unknown.gif")           \
    X(destinationWebSiteIcon, "dest_website.png")           \
    X(destinationAppStoreIcon, "dest_appstore.png")         \
    X(destinationVideoIcon, "dest_video.png")               \
    X(destinationAudioIcon, "dest_audio.png")               \
    X(destinationCallIcon, "dest_call.png")                 \
    X(destinationITunesIcon, "dest_itunes.png")             \
    X(destinationTwitterIcon, "dest_twitter.png")           \
    X(destinationRSSIcon, "dest_rss.png")                   \
    X(destinationInAppPurchaseIcon, "dest_inapp.png")       \
    X(downloadsImage, "downloads.png")

// The field must be named like the getter with an underscore in front: forwardButtonImage uses
// _forwardButtonImage.
#define ZT_IMAGE(getter, file) \
    ZT_ResourcesManager::ImagePtr ZT_ResourcesManager::getter() { return cached(&ZT_ResourcesManager::_##getter, file); }
ZT_NAMED_IMAGES(ZT_IMAGE)
#undef ZT_IMAGE

const std::vector<ZT_ResourcesManager::Named>& ZT_ResourcesManager::named() {
// The same list expanded as table rows, so a getter added there is also found by
// imageInBackground.
#define ZT_NAMED(getter, file) {&ZT_ResourcesManager::getter, &ZT_ResourcesManager::_##getter, file},
    static const std::vector<Named> table = {ZT_NAMED_IMAGES(ZT_NAMED)};
#undef ZT_NAMED
    return table;
}

#undef ZT_NAMED_IMAGES

// An unknown getter or an image already held is answered before this returns; otherwise the
// completion waits for a fetch.
void ZT_ResourcesManager::imageInBackground(ImageGetter getter, Completion completion) {
    const Named* entry = nullptr;
    for (const auto& n : named())
        if (n.getter == getter) {
            entry = &n;
            break;
        }
    if (!entry) {
        if (completion) completion(nullptr);
        return;
    }
    std::string name = entry->fileName;
    ImagePtr held;
    {
        // The check and the queueing share one lock; a delivery slipping in between would leave
        // this caller starting a needless second fetch.
        std::lock_guard lock(_mutex);
        held = this->*(entry->field);
        if (!held) {
            auto& waiting = _waiting[name];
            // An empty completion is queued too, so a call without one still fetches and keeps the
            // image.
            waiting.push_back(std::move(completion));
            // Two calls for "dest_call.png" in a row: the first makes the size 1 and goes on to
            // fetch, the second makes it 2 and returns.
            if (waiting.size() > 1) return;  // one fetch serves everyone waiting
        }
    }
    if (held) {
        if (completion) completion(held);
        return;
    }
    auto url = platform::net::Url::parse(ZT_Settings::current()->imagesUrlBase() + name);
    // A reset (between tests) lets go of the manager and of whoever waited.
    auto deliver = [weak = weak_from_this(), name, field = entry->field](ImagePtr image) {
        auto self = weak.lock();
        if (!self) return;
        std::vector<Completion> waiting;
        {
            std::lock_guard lock(self->_mutex);
            // A blocking getter may have filled the field during the fetch; its image is then kept
            // and handed out instead.
            if (image && !(self.get()->*field)) self.get()->*field = image;
            if (image) image = self.get()->*field;
            auto it = self->_waiting.find(name);
            if (it == self->_waiting.end()) return;
            waiting = std::move(it->second);
            // Erased before the completions run, so that one asking again after a failure finds no
            // list and starts a new fetch.
            self->_waiting.erase(it);
        }
        // Runs without the lock, because a completion may call back into the manager and _mutex
        // cannot be locked twice by one thread.
        for (auto& c : waiting)
            if (c) c(image);
    };
    // The completion is already queued, so this path must also go through deliver; a list left
    // behind would make later calls wait for a fetch that never began.
    if (!url) {
        platform::base::RunLoop::main().post([deliver] { deliver(nullptr); });
        return;
    }
    loadImageByUrlInBackground(*url, deliver);
}

void ZT_ResourcesManager::loadImageByUrlInBackground(const platform::net::Url& imageUrl, Completion completion) {
    auto fetcher = HttpFetcher::fetcherWithRequest(platform::net::Request(imageUrl));
    // Held by a shared pointer because any of the three callbacks below may be the one to call it.
    auto shared = std::make_shared<Completion>(std::move(completion));
    auto fail = [shared] {
        if (*shared) (*shared)(nullptr);
    };
    HttpFetcher::Callbacks callbacks;
    callbacks.finished = [shared](HttpFetcher& f, const std::string& data) {
        int status = f.statusCode();
        // Only statuses 200 to 299 are decoded; a 304 arriving here gives none.
        ImagePtr image = status >= 200 && status < 300 ? Image::decode(data) : nullptr;
        if (*shared) (*shared)(image);
    };
    callbacks.failedWithStatus = [fail](HttpFetcher&, int, const std::string&) { fail(); };
    callbacks.failedWithNetworkError = [fail](HttpFetcher&, const platform::net::NetError&) { fail(); };
    fetcher->beginFetch(std::move(callbacks));
}


ZT_ResourcesManager::ImagePtr ZT_ResourcesManager::loadImageFromServer(const std::optional<std::string>& relativeUrl) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(relativeUrl, "relativeUrl");
    // Base and name are joined as plain text, so the base must bring its own slash: "icons" and
    // "forward.png" would give "iconsforward.png".
    auto url = platform::net::Url::parse(ZT_Settings::current()->imagesUrlBase() + *relativeUrl);
    if (!url) return nullptr;  // a name that makes no address cannot load
    return loadImageByUrl(url);
}

ZT_ResourcesManager::ImagePtr ZT_ResourcesManager::loadImageByUrl(const std::optional<platform::net::Url>& imageUrl) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(imageUrl, "imageUrl");
    auto bytes = platform::net::UrlLoader::dataWithContentsOfUrl(*imageUrl);
    if (!bytes) return nullptr;
    return Image::decode(*bytes);
}
