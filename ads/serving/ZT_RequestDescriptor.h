#pragma once
#include <memory>
#include <string>

class ZT_MappingDescriptor;
class ZT_CallerDescriptor;

// Where a request goes, what it sends and whom it answers; its unique
// identifier keys the pending result.
class ZT_RequestDescriptor {
public:
    // The two descriptors are checked for nil.
    ZT_RequestDescriptor(std::string relativeURL, std::shared_ptr<ZT_MappingDescriptor> mappingDescriptor,
                         std::shared_ptr<ZT_CallerDescriptor> callerDescriptor);

    const std::string& uniqueId() const { return _uniqueId; }
    const std::string& relativeURL() const { return _relativeURL; }
    const std::shared_ptr<ZT_MappingDescriptor>& mappingDescriptor() const { return _mappingDescriptor; }
    const std::shared_ptr<ZT_CallerDescriptor>& callerDescriptor() const { return _callerDescriptor; }
    void setRelativeURL(std::string url) { _relativeURL = std::move(url); }
    void setMappingDescriptor(std::shared_ptr<ZT_MappingDescriptor> d) { _mappingDescriptor = std::move(d); }
    void setCallerDescriptor(std::shared_ptr<ZT_CallerDescriptor> d) { _callerDescriptor = std::move(d); }

private:
    std::string _uniqueId;
    std::string _relativeURL;
    std::shared_ptr<ZT_MappingDescriptor> _mappingDescriptor;
    std::shared_ptr<ZT_CallerDescriptor> _callerDescriptor;
};
