#pragma once
#include <any>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/HttpFetcher.h"
#include "platform/net/Request.h"
#include "platform/net/Url.h"

// What the ad client's and the store's request layers share.

// The results of requests on their way, by their descriptor's identifier:
// filed on the thread that posts, found and removed on the threads that end
// them.
template <typename Result>
class ZT_PendingResults {
public:
    void add(const std::string& uniqueId, std::shared_ptr<Result> result) {
        std::lock_guard lock(_mutex);
        _results[uniqueId] = std::move(result);
    }
    std::shared_ptr<Result> find(const std::string& uniqueId) const {
        std::lock_guard lock(_mutex);
        auto it = _results.find(uniqueId);
        return it == _results.end() ? nullptr : it->second;
    }
    void remove(const std::string& uniqueId) {
        std::shared_ptr<Result> dropped;  // goes after the lock, with whatever it holds
        std::lock_guard lock(_mutex);
        auto it = _results.find(uniqueId);
        if (it == _results.end()) return;
        dropped = std::move(it->second);
        _results.erase(it);
    }
    std::size_t size() const {
        std::lock_guard lock(_mutex);
        return _results.size();
    }
    void clear() {
        std::map<std::string, std::shared_ptr<Result>> dropped;
        std::lock_guard lock(_mutex);
        dropped.swap(_results);
    }

private:
    mutable std::mutex _mutex;
    std::map<std::string, std::shared_ptr<Result>> _results;
};

// Takes the request descriptor a fetcher carries and clears it there, so
// that a request ends once.
template <typename Descriptor>
std::shared_ptr<Descriptor> ZT_takeDescriptor(platform::net::HttpFetcher& fetcher) {
    std::any data = fetcher.userData();
    fetcher.clearUserData();
    if (auto* d = std::any_cast<std::shared_ptr<Descriptor>>(&data)) return *d;
    return nullptr;
}

// The fetch of a request: a POST of its JSON body, with its descriptor riding
// along for the answer.
template <typename Descriptor>
std::shared_ptr<platform::net::HttpFetcher> ZT_jsonPostFetcher(const platform::net::Url& url, std::string body,
                                                              const std::shared_ptr<Descriptor>& descriptor) {
    platform::net::Request request(url);
    request.setMethod("POST");
    request.setHeader("Content-Type", "text/json");
    auto fetcher = platform::net::HttpFetcher::fetcherWithRequest(std::move(request));
    fetcher->setPostData(std::move(body));
    fetcher->setUserData(descriptor);
    return fetcher;
}
