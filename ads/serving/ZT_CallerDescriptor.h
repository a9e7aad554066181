#pragma once
#include <functional>
#include <memory>
#include <typeindex>

class ZT_NSObjectJSONSerializable;

// Who asked for a request and how to answer them. The descriptor keeps its
// delegate alive until the request has ended.
class ZT_CallerDescriptor {
public:
    // A member function of the delegate, called with the delegate and the
    // answer object (nil when the answer was not read or not JSON).
    using FinishedSelector =
        std::function<void(void* delegate, const std::shared_ptr<ZT_NSObjectJSONSerializable>& answer)>;
    using FailedSelector = std::function<void(void* delegate)>;

    // Any of the four may be empty.
    ZT_CallerDescriptor(std::shared_ptr<void> delegate, FinishedSelector finishedSelector,
                        FailedSelector failedSelector, std::type_index resultClass)
        : _delegate(std::move(delegate)),
          _finishedSelector(std::move(finishedSelector)),
          _failedSelector(std::move(failedSelector)),
          _resultClass(resultClass) {}

    const std::shared_ptr<void>& delegate() const { return _delegate; }
    const FinishedSelector& finishedSelector() const { return _finishedSelector; }
    const FailedSelector& failedSelector() const { return _failedSelector; }
    std::type_index resultClass() const { return _resultClass; }

    // Selectors from member functions: one that takes the answer (as its own
    // class; nil when the answer is of another one) or one without argument.
    template <typename D, typename A>
    static FinishedSelector selector(void (D::*method)(std::shared_ptr<A>)) {
        if (!method) return {};
        return [method](void* d, const std::shared_ptr<ZT_NSObjectJSONSerializable>& answer) {
            (static_cast<D*>(d)->*method)(std::dynamic_pointer_cast<A>(answer));
        };
    }
    template <typename D>
    static FinishedSelector selector(void (D::*method)()) {
        if (!method) return {};
        return [method](void* d, const std::shared_ptr<ZT_NSObjectJSONSerializable>&) { (static_cast<D*>(d)->*method)(); };
    }
    template <typename D>
    static FailedSelector failedSelector(void (D::*method)()) {
        if (!method) return {};
        return [method](void* d) { (static_cast<D*>(d)->*method)(); };
    }

private:
    std::shared_ptr<void> _delegate;
    FinishedSelector _finishedSelector;
    FailedSelector _failedSelector;
    std::type_index _resultClass;
};
