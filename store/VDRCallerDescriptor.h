#pragma once
#include <any>
#include <memory>
#include <type_traits>
#include <typeindex>

#include "ads/serving/ZT_CallerDescriptorBase.h"
#include "ads/serving/ZT_Value.h"

// Who asked for a store request and how to tell them: the finished selector
// gets the answer object (nil when not read or not JSON) and the request's
// additional data, the failed one the additional data. Nothing is checked;
// either selector may be null.
class VDRCallerDescriptor : public ZT_CallerDescriptorBase<ZT_Value, std::any> {
public:
    explicit VDRCallerDescriptor(std::type_index resultClass) : ZT_CallerDescriptorBase(resultClass) {}

    template <typename D>
    VDRCallerDescriptor(std::type_identity_t<std::shared_ptr<D>> delegate, void (D::*finished)(const ZT_Value&, const std::any&),
                        void (D::*failed)(const std::any&), std::type_index resultClass)
        : ZT_CallerDescriptorBase(std::shared_ptr<D>(delegate), finished, failed, resultClass) {}
};
