#pragma once
#include <memory>
#include <string>

class ZT_NSObjectJSONSerializable;
class ZT_JSONMapperBase;

// What a request sends and how its answer is read.
class ZT_MappingDescriptor {
public:
    // The data is checked for nil ("requestData"); the mapper may be nil.
    ZT_MappingDescriptor(std::shared_ptr<ZT_NSObjectJSONSerializable> requestData, std::string requestDataName,
                         std::shared_ptr<const ZT_JSONMapperBase> responseMapper);

    const std::shared_ptr<ZT_NSObjectJSONSerializable>& requestData() const { return _requestData; }
    const std::string& requestDataName() const { return _requestDataName; }
    const std::shared_ptr<const ZT_JSONMapperBase>& responseMapper() const { return _responseMapper; }
    void setRequestData(std::shared_ptr<ZT_NSObjectJSONSerializable> data) { _requestData = std::move(data); }
    void setRequestDataName(std::string name) { _requestDataName = std::move(name); }
    void setResponseMapper(std::shared_ptr<const ZT_JSONMapperBase> mapper) { _responseMapper = std::move(mapper); }

private:
    std::shared_ptr<ZT_NSObjectJSONSerializable> _requestData;
    std::string _requestDataName;
    std::shared_ptr<const ZT_JSONMapperBase> _responseMapper;
};
