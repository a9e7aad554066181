#pragma once
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_NSObjectJSONSerializable.h"
#include "ads/serving/ZT_RequestSupport.h"
#include "ads/serving/ZT_VoidResult.h"
#include "platform/base/BindWeak.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpFetcher.h"
#include "platform/net/Url.h"

// What the ad client's and the store's request managers share: the posting
// of a described request to its base address plus its relative path, the
// pending results, the fetch begun on the main thread, the answer handed to
// an operation queue and read as the caller's result class, and a failure
// that ends the request once. Managers are held by shared pointers (the
// fetcher knows them weakly).
template <typename Descriptor, typename Result>
class ZT_RequestManagerBase : public platform::net::HttpFetcherDelegate,
                              public std::enable_shared_from_this<ZT_RequestManagerBase<Descriptor, Result>> {
public:
    using EndSelector = typename Result::EndSelector;

    virtual ~ZT_RequestManagerBase() = default;

    // Any thread. False, with nothing sent and nothing said to the caller's
    // selectors, when the request cannot be made (a nil descriptor, nothing
    // to send, no usable address).
    bool postRequestWithAndEndSelector(const std::shared_ptr<Descriptor>& requestDescriptor, EndSelector endSelector) {
        try {
            ZT_AssertUtils::notNilArgumentWithValueAndName(requestDescriptor, "requestDescriptor");
            auto outgoing = outgoingRequest(*requestDescriptor);
            if (!outgoing) return false;
            auto url = platform::net::Url::parse(outgoing->base + requestDescriptor->relativeURL());
            if (!url) return false;
            send(requestDescriptor, std::move(endSelector), *url, std::move(outgoing->body));
            return true;
        } catch (...) {
            return false;
        }
    }

    // Starts the fetch; main thread.
    void request(const std::shared_ptr<platform::net::HttpFetcher>& fetcher) {
        fetcher->beginFetchWithDelegate(std::weak_ptr<platform::net::HttpFetcherDelegate>(this->shared_from_this()));
    }

    // The fetcher's callbacks, on the main thread.
    void fetcherFinishedWithData(platform::net::HttpFetcher& fetcher, const std::string& data) override {
        answerQueue()->addOperation(platform::base::bindWeak(
            this, &ZT_RequestManagerBase::handleReceivedDataFinishedWithData, fetcher.shared_from_this(), data));
    }
    void fetcherFailedWithStatusData(platform::net::HttpFetcher& fetcher, int status, const std::string&) override {
        failed(fetcher, "HTTP status " + std::to_string(status));
    }
    void fetcherFailedWithNetworkError(platform::net::HttpFetcher& fetcher, const platform::net::NetError& error) override {
        failed(fetcher, error.message);
    }

    // Reads an answer; on the operation queue.
    virtual void handleReceivedDataFinishedWithData(const std::shared_ptr<platform::net::HttpFetcher>& fetcher,
                                                    const std::string& data) = 0;

    // Requests posted and not yet ended.
    std::size_t pendingCount() const { return _requestResults.size(); }

protected:
    // Where a request goes (the base address its relative path is added to)
    // and the body it carries.
    struct Outgoing {
        std::string base;
        std::string body;
    };
    // None when the request cannot be made; may throw.
    virtual std::optional<Outgoing> outgoingRequest(const Descriptor& descriptor) = 0;

    // Files the pending result and has the fetch begun on the main thread.
    // Throws, with nothing left filed, when the fetch cannot be made.
    void send(const std::shared_ptr<Descriptor>& descriptor, EndSelector endSelector, const platform::net::Url& url,
              std::string body) {
        const auto& id = descriptor->uniqueId();
        _requestResults.add(id, std::make_shared<Result>(descriptor->callerDescriptor(), std::move(endSelector)));
        try {
            auto fetcher = ZT_jsonPostFetcher(url, std::move(body), descriptor);
            platform::base::performOnMainThread(
                platform::base::bindWeak(this, &ZT_RequestManagerBase::request, fetcher), false);
        } catch (...) {
            removeResult(id);
            throw;
        }
    }

    // Where answers are read.
    virtual std::shared_ptr<platform::base::OperationQueue> answerQueue() const = 0;
    // Tells the caller of a request that failed, and the log why; its
    // pending result is gone.
    virtual void reportFailure(const std::shared_ptr<Descriptor>& descriptor, const std::string& reason) = 0;

    // The answer read as the caller's result class (nothing for a void
    // result); throws when it cannot be read.
    static ZT_Value readAnswer(const Descriptor& descriptor, const std::string& data) {
        if (descriptor.callerDescriptor()->resultClass() == std::type_index(typeid(ZT_VoidResult))) return {};
        return ZT_NSObjectJSONSerializable::fromJSONDataAndMapper(data,
                                                                  descriptor.mappingDescriptor()->responseMapper().get());
    }
    // The request's pending result, now holding the answer with status 1;
    // none when the request is no longer pending.
    std::shared_ptr<Result> fileAnswer(const Descriptor& descriptor, ZT_Value answer) {
        auto result = findResult(descriptor.uniqueId());
        if (!result) return nullptr;
        result->setRetrievedObject(std::move(answer));
        result->setResultStatus(1);
        return result;
    }

    // Takes the request descriptor from the fetcher and clears it there.
    static std::shared_ptr<Descriptor> takeDescriptor(platform::net::HttpFetcher& fetcher) {
        return ZT_takeDescriptor<Descriptor>(fetcher);
    }
    std::shared_ptr<Result> findResult(const std::string& uniqueId) const { return _requestResults.find(uniqueId); }
    void removeResult(const std::string& uniqueId) { _requestResults.remove(uniqueId); }
    void clearResults() { _requestResults.clear(); }

private:
    void failed(platform::net::HttpFetcher& fetcher, const std::string& reason) {
        auto descriptor = takeDescriptor(fetcher);
        if (!descriptor) return;
        removeResult(descriptor->uniqueId());
        reportFailure(descriptor, reason);
    }

    ZT_PendingResults<Result> _requestResults;
};
