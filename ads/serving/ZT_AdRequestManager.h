#pragma once
#include <memory>
#include <typeindex>

#include "ads/serving/ZT_CallerDescriptor.h"
#include "ads/serving/ZT_RequestManager.h"

class ZT_RequestData;
class ZT_ClkRequestData;
class ZT_TrkRequestData;
class ZT_ResponseData;
class ZT_ClkResponseData;
class ZT_JSONMapperBase;

// Sends the ad server's three requests: ad request, click report and show
// report. The finished selector runs on the operation queue; the failed one
// on the main thread. Both are member functions of the delegate, which is
// kept alive until the request has ended. Each begin answers whether the
// request went out (a contract that cannot be written does not).
class ZT_AdRequestManager : public ZT_RequestManager {
public:
    bool beginAdTrackRequestWithDelegateFinishedSelectorFailedSelector(
        const std::shared_ptr<ZT_TrkRequestData>& data, std::shared_ptr<void> delegate,
        ZT_CallerDescriptor::FinishedSelector finishedSelector, ZT_CallerDescriptor::FailedSelector failedSelector);
    bool beginClickTrackRequestWithDelegateFinishedSelectorFailedSelector(
        const std::shared_ptr<ZT_ClkRequestData>& data, std::shared_ptr<void> delegate,
        ZT_CallerDescriptor::FinishedSelector finishedSelector, ZT_CallerDescriptor::FailedSelector failedSelector);
    bool beginRequestAdWithDelegateFinishedSelectorFailedSelector(
        const std::shared_ptr<ZT_RequestData>& data, std::shared_ptr<void> delegate,
        ZT_CallerDescriptor::FinishedSelector finishedSelector, ZT_CallerDescriptor::FailedSelector failedSelector);

    // The same with member functions of the delegate's class.
    template <typename D>
    bool beginAdTrackRequestWithDelegateFinishedSelectorFailedSelector(const std::shared_ptr<ZT_TrkRequestData>& data,
                                                                       const std::shared_ptr<D>& delegate,
                                                                       void (D::*finished)(), void (D::*failed)()) {
        return beginAdTrackRequestWithDelegateFinishedSelectorFailedSelector(
            data, std::shared_ptr<void>(delegate), ZT_CallerDescriptor::selector(finished),
            ZT_CallerDescriptor::failedSelector(failed));
    }
    template <typename D>
    bool beginClickTrackRequestWithDelegateFinishedSelectorFailedSelector(
        const std::shared_ptr<ZT_ClkRequestData>& data, const std::shared_ptr<D>& delegate,
        void (D::*finished)(std::shared_ptr<ZT_ClkResponseData>), void (D::*failed)()) {
        return beginClickTrackRequestWithDelegateFinishedSelectorFailedSelector(
            data, std::shared_ptr<void>(delegate), ZT_CallerDescriptor::selector(finished),
            ZT_CallerDescriptor::failedSelector(failed));
    }
    template <typename D>
    bool beginRequestAdWithDelegateFinishedSelectorFailedSelector(const std::shared_ptr<ZT_RequestData>& data,
                                                                  const std::shared_ptr<D>& delegate,
                                                                  void (D::*finished)(std::shared_ptr<ZT_ResponseData>),
                                                                  void (D::*failed)()) {
        return beginRequestAdWithDelegateFinishedSelectorFailedSelector(data, std::shared_ptr<void>(delegate),
                                                                 ZT_CallerDescriptor::selector(finished),
                                                                 ZT_CallerDescriptor::failedSelector(failed));
    }

    // End selectors: the caller's finished selector, with the answer object
    // (ad request, click report) or without argument (show report).
    void endAdTrack(const std::shared_ptr<ZT_RequestResult>& requestResult);
    void endClickTrack(const std::shared_ptr<ZT_RequestResult>& requestResult);
    void endRequestAd(const std::shared_ptr<ZT_RequestResult>& requestResult);

private:
    using End = void (ZT_AdRequestManager::*)(const std::shared_ptr<ZT_RequestResult>&);
    bool send(const std::shared_ptr<ZT_NSObjectJSONSerializable>& data, const char* relativeURL,
              std::shared_ptr<const ZT_JSONMapperBase> mapper, std::type_index resultClass, std::shared_ptr<void> delegate,
              ZT_CallerDescriptor::FinishedSelector finished, ZT_CallerDescriptor::FailedSelector failed, End end);
    static void callFinished(const std::shared_ptr<ZT_RequestResult>& requestResult, bool withAnswer);
};
