#pragma once
#include <memory>
#include <string>
#include <variant>

class ZT_NSObjectJSONSerializable;
class ZT_JSONMapperBase;

// What a store request sends and how its answer is read. The datum is a
// text or a data contract; it stands in the body under its name.
class VDRMappingDescriptor {
public:
    using RequestData = std::variant<std::string, std::shared_ptr<ZT_NSObjectJSONSerializable>>;

    // A nil contract raises ("requestData"); the mapper may be nil.
    VDRMappingDescriptor(RequestData requestData, std::string requestDataName,
                         std::shared_ptr<const ZT_JSONMapperBase> responseMapper);

    const RequestData& requestData() const { return _requestData; }
    const std::string& requestDataName() const { return _requestDataName; }
    const std::shared_ptr<const ZT_JSONMapperBase>& responseMapper() const { return _responseMapper; }
    void setRequestData(RequestData data) { _requestData = std::move(data); }
    void setRequestDataName(std::string name) { _requestDataName = std::move(name); }
    void setResponseMapper(std::shared_ptr<const ZT_JSONMapperBase> mapper) { _responseMapper = std::move(mapper); }

private:
    RequestData _requestData;
    std::string _requestDataName;
    std::shared_ptr<const ZT_JSONMapperBase> _responseMapper;
};
