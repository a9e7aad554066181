#pragma once
#include "ads/serving/ZT_JSONMapperBase.h"

// The store's mapper descriptions. The JSON reader reads a mapper only
// through the five getters, so the store's mappers are the ad client's kind.
class VDRJSONMapperBase : public ZT_JSONMapperBase {
public:
    VDRJSONMapperBase() = default;
    VDRJSONMapperBase(const ZT_Class* objectClass, MapperMap collectionElementMappers, MapperMap propertyMappers,
                      std::vector<std::string> dateProperties, std::vector<std::string> dictionaryProperties)
        : ZT_JSONMapperBase(objectClass, std::move(collectionElementMappers), std::move(propertyMappers),
                            std::move(dateProperties), std::move(dictionaryProperties)) {}
    VDRJSONMapperBase(const ZT_Class* objectClass, MapperMap collectionElementMappers, MapperMap propertyMappers,
                      std::vector<std::string> dateProperties)
        : VDRJSONMapperBase(objectClass, std::move(collectionElementMappers), std::move(propertyMappers),
                            std::move(dateProperties), {}) {}
};
