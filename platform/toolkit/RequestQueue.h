#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/ImageCache.h"
#include "platform/toolkit/ToolkitTypes.h"

namespace platform::base {
class OperationQueue;
}

namespace platform::toolkit {

// One asked-for picture; cancelling it drops its callbacks.
class ImageRequest {
public:
    const std::string& url() const { return _url; }
    void cancel() { _cancelled = true; }
    bool isCancelled() const { return _cancelled; }

    explicit ImageRequest(std::string url) : _url(std::move(url)) {}

private:
    friend class RequestQueue;
    std::string _url;
    bool _cancelled = false;
    std::function<void(const ImageRef&)> _onLoad;
    std::function<void(const Error&)> _onFail;
};
using ImageRequestRef = std::shared_ptr<ImageRequest>;

// The toolkit's queue of picture requests. Pictures in the image cache, and
// "bundle://" and "documents://" files, are answered at once; HTTP pictures
// are fetched on worker threads (a few at a time, one transfer per URL),
// decoded there, kept in the memory and disk caches, and handed over on the
// main thread. While the queue is suspended nothing new starts and nothing is
// handed over; resuming goes on where it stopped. Main thread.
class RequestQueue {
public:
    static RequestQueue& main();

    // Calls `onLoad` with the picture (inside this call when it needs no
    // network), or `onFail` when it cannot be had; a failure leaves no image
    // anywhere. Without `allowNetwork` only cached pictures come (no file is
    // read, no transfer starts); others fail at once.
    // Answers none when the answer came inside the call.
    ImageRequestRef loadImage(const std::string& url, std::function<void(const ImageRef&)> onLoad,
                              std::function<void(const Error&)> onFail = {}, bool allowNetwork = true);

    void setSuspended(bool suspended);
    bool suspended() const { return _suspended; }
    int pendingTransfers() const { return static_cast<int>(_waiting.size()); }

    // The latest requests (several hundred at least), for tests and the host.
    struct Record {
        enum class From { Memory, File, Network, Failed };
        std::string url;
        double time;  // monotonic seconds when asked
        From from;
    };
    std::vector<Record> records() const { return _records; }
    void clearRecords() { _records.clear(); }

private:
    // Forgets every request; answers in flight are dropped: its reset,
    // registered where it is made.
    void reset();

    RequestQueue();
    struct Transfer {
        std::vector<ImageRequestRef> requests;
    };
    void start(const std::string& url);
    void pump();
    void finished(std::uint64_t generation, const std::string& url, ImageRef image, std::string bytes, std::string error);
    void deliver();
    void record(Record entry);

    bool _suspended = false;
    int _maxConcurrent = 4;
    std::uint64_t _generation = 1;
    std::map<std::string, Transfer> _transfers;  // by URL: waiting or running
    std::deque<std::string> _waiting;
    std::map<std::string, bool> _running;
    struct Done {
        std::string url;
        ImageRef image;
        std::string error;
    };
    std::deque<Done> _held;  // finished while suspended
    std::vector<Record> _records;
    std::shared_ptr<base::OperationQueue> _workers;
};

}  // namespace platform::toolkit
