#pragma once
#include <any>
#include <functional>
#include <memory>
#include <typeindex>

#include "ads/serving/ZT_Value.h"

// Who asked for a store request and how to tell them. The descriptor keeps
// its delegate alive until the request has ended.
class VDRCallerDescriptor {
public:
    // Called with the delegate, the answer object (nil when not read or not
    // JSON) and the request's additional data.
    using FinishedSelector = std::function<void(void* delegate, const ZT_Value& answer, const std::any& additionalData)>;
    // Called with the delegate and the request's additional data.
    using FailedSelector = std::function<void(void* delegate, const std::any& additionalData)>;

    // Nothing is checked; any of the four may be empty.
    VDRCallerDescriptor(std::shared_ptr<void> delegate, FinishedSelector finishedSelector,
                        FailedSelector failedSelector, std::type_index resultClass)
        : _delegate(std::move(delegate)),
          _finishedSelector(std::move(finishedSelector)),
          _failedSelector(std::move(failedSelector)),
          _resultClass(resultClass) {}

    const std::shared_ptr<void>& delegate() const { return _delegate; }
    const FinishedSelector& finishedSelector() const { return _finishedSelector; }
    const FailedSelector& failedSelector() const { return _failedSelector; }
    std::type_index resultClass() const { return _resultClass; }

    // Selectors from member functions of the delegate's class.
    template <typename D>
    static FinishedSelector selector(void (D::*method)(const ZT_Value&, const std::any&)) {
        if (!method) return {};
        return [method](void* d, const ZT_Value& answer, const std::any& data) {
            (static_cast<D*>(d)->*method)(answer, data);
        };
    }
    template <typename D>
    static FailedSelector failedSelector(void (D::*method)(const std::any&)) {
        if (!method) return {};
        return [method](void* d, const std::any& data) { (static_cast<D*>(d)->*method)(data); };
    }

private:
    std::shared_ptr<void> _delegate;
    FinishedSelector _finishedSelector;
    FailedSelector _failedSelector;
    std::type_index _resultClass;
};
