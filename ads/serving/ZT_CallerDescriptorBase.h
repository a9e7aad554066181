#pragma once
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <utility>

// Who asked for a request and how to answer them, shared by the ad client's
// and the store's request layers. The callbacks are member functions of the
// delegate's own class, so a delegate of the wrong type does not compile.
// The descriptor keeps its delegate alive until it is released (the request
// has ended); the callbacks reach it through a weak reference, so one that
// outlives the descriptor keeps nothing alive and calls nobody.
template <typename Answer, typename... Extra>
class ZT_CallerDescriptorBase {
public:
    using FinishedSelector = std::function<void(const Answer&, const Extra&...)>;
    using FailedSelector = std::function<void(const Extra&...)>;

    // No delegate: the request's end is heard by nobody.
    explicit ZT_CallerDescriptorBase(std::type_index resultClass) : _resultClass(resultClass) {}

    // `finished` is called as (D&, answer, extra...) and `failed` as
    // (D&, extra...); either may be empty.
    template <typename D, typename Finished, typename Failed>
    ZT_CallerDescriptorBase(const std::shared_ptr<D>& delegate, Finished finished, Failed failed,
                            std::type_index resultClass)
        : _finishedSelector(bind<FinishedSelector>(delegate, std::move(finished))),
          _failedSelector(bind<FailedSelector>(delegate, std::move(failed))),
          _resultClass(resultClass),
          _delegate(delegate) {}

    const FinishedSelector& finishedSelector() const { return _finishedSelector; }
    const FailedSelector& failedSelector() const { return _failedSelector; }
    std::type_index resultClass() const { return _resultClass; }

    // Each does nothing without a selector or a delegate.
    void finished(const Answer& answer, const Extra&... extra) const {
        if (_finishedSelector) _finishedSelector(answer, extra...);
    }
    void failed(const Extra&... extra) const {
        if (_failedSelector) _failedSelector(extra...);
    }

private:
    template <typename Selector, typename D, typename Method>
    static Selector bind(const std::shared_ptr<D>& delegate, Method method) {
        if constexpr (std::is_constructible_v<bool, const Method&>) {
            if (!method) return {};
        }
        if (!delegate) return {};
        return [delegate = std::weak_ptr<D>(delegate), method = std::move(method)](const auto&... args) {
            if (auto strong = delegate.lock()) std::invoke(method, *strong, args...);
        };
    }

    FinishedSelector _finishedSelector;
    FailedSelector _failedSelector;
    std::type_index _resultClass;
    // Ownership only: every call goes through the typed selectors.
    std::shared_ptr<const void> _delegate;
};
