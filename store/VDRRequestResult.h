#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <memory>

#include "ads/serving/ZT_Value.h"

class VDRCallerDescriptor;

// The outcome of one store request while it is pending and when it is
// handed to the request manager's end method.
class VDRRequestResult {
public:
    using EndSelector = std::function<void(const std::shared_ptr<VDRRequestResult>&)>;

    // The caller descriptor is checked for nil ("callerDescriptor").
    VDRRequestResult(std::shared_ptr<VDRCallerDescriptor> callerDescriptor, EndSelector endSelector);

    const ZT_Value& retrievedObject() const { return _retrievedObject; }
    void setRetrievedObject(ZT_Value object) { _retrievedObject = std::move(object); }
    // 0 until an answer has been received, then 1.
    std::int32_t resultStatus() const { return _resultStatus; }
    void setResultStatus(std::int32_t status) { _resultStatus = status; }
    const std::shared_ptr<VDRCallerDescriptor>& callerDescriptor() const { return _callerDescriptor; }
    const EndSelector& endSelector() const { return _endSelector; }
    const std::any& additionalData() const { return _additionalData; }
    void setAdditionalData(std::any data) { _additionalData = std::move(data); }

private:
    ZT_Value _retrievedObject;
    std::int32_t _resultStatus = 0;
    std::shared_ptr<VDRCallerDescriptor> _callerDescriptor;
    EndSelector _endSelector;
    std::any _additionalData;
};
