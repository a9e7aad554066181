/*
 * Answers picture requests from the image cache or local files at once, and fetches the others
 * over HTTP on worker threads. A request joins its URL's entry in _transfers, and pump() hands
 * waiting URLs to start(). The worker there fetches and decodes without touching the queue's
 * state, then posts to finished() on the main thread, which caches the picture and puts the answer
 * in _held for deliver() to hand out. Suspending stops pump() and deliver(), and resuming runs
 * both. _generation tells answers begun before a reset from current ones.
 */
#include "platform/toolkit/RequestQueue.h"

#include "platform/base/Clock.h"
#include "platform/base/MainThread.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/RecentRecords.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/net/UrlLoader.h"

namespace platform::toolkit {

namespace {
constexpr const char* kErrorDomain = "ImageRequest";
enum { kErrorNotFound = 1, kErrorNetwork = 2, kErrorNotAnImage = 3, kErrorOffline = 4 };
constexpr const char* kNotAPicture = "The answer is not a picture.";
// How many of the latest requests the record keeps.
constexpr std::size_t kRecordsKept = 512;

void fail(const std::function<void(const Error&)>& onFail, int code, const std::string& text) {
    if (onFail) onFail(Error{kErrorDomain, code, text});
}
}  // namespace

RequestQueue& RequestQueue::main() {
    // Made on the first call and kept in a plain pointer, so workers may go on using `this`. The
    // lambda may call the private reset() because it stands inside a member.
    static auto* queue = base::withReset(new RequestQueue(), base::ResetLayer::Toolkit, "request queue",
                                         [](RequestQueue& q) { q.reset(); });
    return *queue;
}

RequestQueue::RequestQueue() : _workers(std::make_shared<base::OperationQueue>(4, "images")) {}

ImageRequestRef RequestQueue::loadImage(const std::string& url, std::function<void(const ImageRef&)> onLoad,
                                        std::function<void(const Error&)> onFail, bool allowNetwork) {
    VORL_MAIN_THREAD_ONLY();
    double now = base::Clock::monotonicSeconds();
    auto& cache = ImageCache::shared();
    if (cache.inMemory(url)) {
        record({url, now, Record::From::Memory});
        auto image = cache.imageForURL(url);
        if (onLoad) onLoad(image);
        return nullptr;
    }
    // This also stops a bundle or documents file that is not cached, before the branch below would
    // read it.
    if (!allowNetwork && !cache.hasImageForURL(url, true)) {
        record({url, now, Record::From::Failed});
        fail(onFail, kErrorOffline, "The picture is not in the cache.");
        return nullptr;
    }
    if (!ImageCache::isHTTPURL(url)) {
        auto image = cache.imageForURL(url);
        record({url, now, image ? Record::From::File : Record::From::Failed});
        if (image) {
            if (onLoad) onLoad(image);
        } else {
            fail(onFail, kErrorNotFound, "The picture could not be found.");
        }
        return nullptr;
    }
    if (auto image = cache.imageForURL(url, true)) {
        record({url, now, Record::From::File});
        if (onLoad) onLoad(image);
        return nullptr;
    }
    // A kept file that is no picture (cut short, damaged) counts as not cached.
    if (cache.hasImageForURL(url, true)) cache.removeURL(url, true);
    // Reached without the network when a kept file passed the first check but gave no picture.
    if (!allowNetwork) {
        record({url, now, Record::From::Failed});
        fail(onFail, kErrorOffline, "The picture is not in the cache.");
        return nullptr;
    }
    record({url, now, Record::From::Network});
    auto request = std::make_shared<ImageRequest>(url);
    request->_onLoad = std::move(onLoad);
    request->_onFail = std::move(onFail);
    // The URL is already waiting or running, so the request shares that transfer and its answer.
    auto it = _transfers.find(url);
    if (it != _transfers.end()) {
        it->second.requests.push_back(request);
        return request;
    }
    _transfers[url].requests.push_back(request);
    _waiting.push_back(url);
    pump();
    return request;
}

void RequestQueue::record(Record entry) { base::appendRecent(_records, std::move(entry), kRecordsKept); }

void RequestQueue::pump() {
    while (!_suspended && !_waiting.empty() && static_cast<int>(_running.size()) < _maxConcurrent) {
        std::string url = _waiting.front();
        _waiting.pop_front();
        // A URL whose every request was cancelled is not fetched at all.
        auto& reqs = _transfers[url].requests;
        // Requests cancelled after this point are skipped in deliver(); their transfer still runs
        // and fills the cache.
        std::erase_if(reqs, [](const ImageRequestRef& r) { return r->isCancelled(); });
        if (reqs.empty()) {
            _transfers.erase(url);
            continue;
        }
        start(url);
    }
}

void RequestQueue::start(const std::string& url) {
    _running[url] = true;
    // Copied on the main thread now, so that finished() can compare it with the value at that
    // time.
    std::uint64_t generation = _generation;
    _workers->addOperation([this, url, generation] {
        ImageRef image;
        std::string bytes, error;
        // Whatever happens here, the request ends with an answer or a failure.
        try {
            auto parsed = net::Url::parse(url);
            std::optional<std::string> data;
            if (parsed) data = net::UrlLoader::dataWithContentsOfUrl(*parsed);
            if (!data) {
                error = "The picture could not be loaded.";
            } else if (auto decoded = graphics::Image::decode(*data)) {
                decoded->setSource(url);
                image = decoded;
                bytes = std::move(*data);
            } else {
                error = kNotAPicture;
            }
        } catch (const std::exception& e) {
            image.reset();
            error = std::string("The picture could not be loaded: ") + e.what();
        } catch (...) {
            image.reset();
            error = "The picture could not be loaded.";
        }
        base::post([this, generation, url, image, bytes = std::move(bytes), error] {
            finished(generation, url, image, bytes, error);
        });
    });
}

void RequestQueue::finished(std::uint64_t generation, const std::string& url, ImageRef image, std::string bytes,
                            std::string error) {
    // After a reset the count has moved on, say from 1 to 2, and an answer carrying 1 is dropped.
    // This comes before the erase, which could otherwise remove a newer transfer of the same URL.
    if (generation != _generation) return;
    _running.erase(url);
    // Cached before the callbacks run, and even if every request was cancelled.
    if (image) {
        ImageCache::shared().storeData(bytes, url);
        ImageCache::shared().storeImage(image, url);
    }
    _held.push_back({url, image, error});
    deliver();
    pump();
}

void RequestQueue::deliver() {
    while (!_suspended && !_held.empty()) {
        Done done = std::move(_held.front());
        _held.pop_front();
        auto it = _transfers.find(done.url);
        if (it == _transfers.end()) continue;
        // The requests are moved out and the entry erased before any callback runs, because a
        // callback may call loadImage() and change _transfers.
        auto requests = std::move(it->second.requests);
        _transfers.erase(it);
        for (auto& r : requests) {
            // Checked just before each call, so one callback can still cancel a later request.
            if (r->isCancelled()) continue;
            if (done.image) {
                if (r->_onLoad) r->_onLoad(done.image);
            } else {
                // The kind of failure is told by its text, so the worker must use this same
                // constant.
                fail(r->_onFail, done.error == kNotAPicture ? kErrorNotAnImage : kErrorNetwork,
                     done.error);
            }
        }
    }
}

void RequestQueue::setSuspended(bool suspended) {
    if (_suspended == suspended) return;
    _suspended = suspended;
    if (!_suspended) {
        // Held answers go out before new transfers start. If a callback suspends the queue again,
        // pump() does nothing.
        deliver();
        pump();
    }
}

void RequestQueue::reset() {
    // Workers are not stopped; raising the count makes finished() ignore what they still post.
    ++_generation;
    _transfers.clear();
    _waiting.clear();
    _running.clear();
    _held.clear();
    _records.clear();
    _suspended = false;
}

}  // namespace platform::toolkit
