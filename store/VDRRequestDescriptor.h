#pragma once
#include <any>
#include <memory>
#include <string>

class VDRMappingDescriptor;
class VDRCallerDescriptor;

// One store request: the path below the store's base address, what it sends,
// whom it answers, and data of the caller's that comes back with the outcome.
class VDRRequestDescriptor {
public:
    // The two descriptors are checked for nil.
    VDRRequestDescriptor(std::string relativeURL, std::shared_ptr<VDRMappingDescriptor> mappingDescriptor,
                         std::shared_ptr<VDRCallerDescriptor> callerDescriptor);

    const std::string& uniqueId() const { return _uniqueIdentifier; }
    const std::string& relativeURL() const { return _relativeURL; }
    const std::shared_ptr<VDRMappingDescriptor>& mappingDescriptor() const { return _mappingDescriptor; }
    const std::shared_ptr<VDRCallerDescriptor>& callerDescriptor() const { return _callerDescriptor; }
    const std::any& additionalData() const { return _addidionalData; }
    void setRelativeURL(std::string url) { _relativeURL = std::move(url); }
    void setMappingDescriptor(std::shared_ptr<VDRMappingDescriptor> d) { _mappingDescriptor = std::move(d); }
    void setCallerDescriptor(std::shared_ptr<VDRCallerDescriptor> d) { _callerDescriptor = std::move(d); }
    void setAdditionalData(std::any data) { _addidionalData = std::move(data); }

private:
    std::string _uniqueIdentifier;
    std::string _relativeURL;
    std::shared_ptr<VDRMappingDescriptor> _mappingDescriptor;
    std::shared_ptr<VDRCallerDescriptor> _callerDescriptor;
    std::any _addidionalData;
};
