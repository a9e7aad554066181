#pragma once
#include <memory>
#include <type_traits>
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
    template <typename D>
    bool beginAdTrackRequestWithDelegateFinishedSelectorFailedSelector(const std::shared_ptr<ZT_TrkRequestData>& data,
                                                                       std::type_identity_t<std::shared_ptr<D>> delegate,
                                                                       void (D::*finished)(), void (D::*failed)()) {
        return beginAdTrack(data, std::make_shared<ZT_CallerDescriptor>(delegate, finished, failed, voidResult()));
    }
    template <typename D>
    bool beginClickTrackRequestWithDelegateFinishedSelectorFailedSelector(
        const std::shared_ptr<ZT_ClkRequestData>& data, std::type_identity_t<std::shared_ptr<D>> delegate,
        void (D::*finished)(std::shared_ptr<ZT_ClkResponseData>), void (D::*failed)()) {
        return beginClickTrack(data, std::make_shared<ZT_CallerDescriptor>(delegate, finished, failed,
                                                                           clickResult()));
    }
    template <typename D>
    bool beginRequestAdWithDelegateFinishedSelectorFailedSelector(const std::shared_ptr<ZT_RequestData>& data,
                                                                  std::type_identity_t<std::shared_ptr<D>> delegate,
                                                                  void (D::*finished)(std::shared_ptr<ZT_ResponseData>),
                                                                  void (D::*failed)()) {
        return beginRequestAd(data, std::make_shared<ZT_CallerDescriptor>(delegate, finished, failed, adResult()));
    }

    // End selectors: the caller's finished selector, with the answer object
    // (ad request, click report) or without argument (show report).
    void endAdTrack(const std::shared_ptr<ZT_RequestResult>& requestResult);
    void endClickTrack(const std::shared_ptr<ZT_RequestResult>& requestResult);
    void endRequestAd(const std::shared_ptr<ZT_RequestResult>& requestResult);

private:
    using End = void (ZT_AdRequestManager::*)(const std::shared_ptr<ZT_RequestResult>&);
    static std::type_index voidResult();
    static std::type_index clickResult();
    static std::type_index adResult();
    bool beginAdTrack(const std::shared_ptr<ZT_TrkRequestData>& data, std::shared_ptr<ZT_CallerDescriptor> caller);
    bool beginClickTrack(const std::shared_ptr<ZT_ClkRequestData>& data, std::shared_ptr<ZT_CallerDescriptor> caller);
    bool beginRequestAd(const std::shared_ptr<ZT_RequestData>& data, std::shared_ptr<ZT_CallerDescriptor> caller);
    bool send(const std::shared_ptr<ZT_NSObjectJSONSerializable>& data, const char* relativeURL,
              std::shared_ptr<const ZT_JSONMapperBase> mapper, std::shared_ptr<ZT_CallerDescriptor> caller, End end);
    static void callFinished(const std::shared_ptr<ZT_RequestResult>& requestResult, bool withAnswer);
};
