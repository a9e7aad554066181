#pragma once
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>

#include "ads/serving/ZT_CallerDescriptorBase.h"

class ZT_NSObjectJSONSerializable;

// Who asked for an ad-server request and how to answer them: the finished
// selector gets the answer object (nil when the answer was not read or not
// JSON), the failed one nothing.
class ZT_CallerDescriptor : public ZT_CallerDescriptorBase<std::shared_ptr<ZT_NSObjectJSONSerializable>> {
public:
    using Answer = std::shared_ptr<ZT_NSObjectJSONSerializable>;
    // No delegate: the request's end is heard by nobody.
    explicit ZT_CallerDescriptor(std::type_index resultClass) : ZT_CallerDescriptorBase(resultClass) {}

    // A finished selector that takes the answer as its own class (nil when
    // the answer is of another one), or one without argument; either
    // selector may be null.
    template <typename D, typename A>
    ZT_CallerDescriptor(std::type_identity_t<std::shared_ptr<D>> delegate, void (D::*finished)(std::shared_ptr<A>),
                        void (D::*failed)(), std::type_index resultClass)
        : ZT_CallerDescriptorBase(std::shared_ptr<D>(delegate), answerAs(finished), failed, resultClass) {}
    template <typename D>
    ZT_CallerDescriptor(std::type_identity_t<std::shared_ptr<D>> delegate, void (D::*finished)(), void (D::*failed)(),
                        std::type_index resultClass)
        : ZT_CallerDescriptorBase(std::shared_ptr<D>(delegate), withoutAnswer(finished), failed, resultClass) {}

private:
    template <typename D, typename A>
    static std::function<void(D&, const Answer&)> answerAs(void (D::*method)(std::shared_ptr<A>)) {
        if (!method) return {};
        return [method](D& d, const Answer& answer) { (d.*method)(std::dynamic_pointer_cast<A>(answer)); };
    }
    template <typename D>
    static std::function<void(D&, const Answer&)> withoutAnswer(void (D::*method)()) {
        if (!method) return {};
        return [method](D& d, const Answer&) { (d.*method)(); };
    }
};
