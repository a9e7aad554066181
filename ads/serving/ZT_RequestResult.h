#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "ads/serving/ZT_Value.h"

class ZT_CallerDescriptor;
class ZT_RequestResult;

// The pending result of one request, filled when its answer has been read.
class ZT_RequestResult {
public:
    // The manager's own method that receives the filled result.
    using EndSelector = std::function<void(const std::shared_ptr<ZT_RequestResult>&)>;

    // The caller descriptor is checked for nil ("callerDescriptor").
    ZT_RequestResult(std::shared_ptr<ZT_CallerDescriptor> callerDescriptor, EndSelector endSelector);

    const ZT_Value& retrievedObject() const { return _retrievedObject; }
    void setRetrievedObject(ZT_Value object) { _retrievedObject = std::move(object); }
    // 0 until the answer has been read, then 1.
    std::int32_t resultStatus() const { return _resultStatus; }
    void setResultStatus(std::int32_t status) { _resultStatus = status; }
    const std::shared_ptr<ZT_CallerDescriptor>& callerDescriptor() const { return _callerDescriptor; }
    const EndSelector& endSelector() const { return _endSelector; }

private:
    ZT_Value _retrievedObject;
    std::int32_t _resultStatus = 0;
    std::shared_ptr<ZT_CallerDescriptor> _callerDescriptor;
    EndSelector _endSelector;
};
