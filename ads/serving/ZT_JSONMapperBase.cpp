#include "ads/serving/ZT_JSONMapperBase.h"

ZT_JSONMapperBase::ZT_JSONMapperBase(const ZT_Class* objectClass, MapperMap collectionElementMappers,
                                     MapperMap propertyMappers, std::vector<std::string> dateProperties,
                                     std::vector<std::string> dictionaryProperties)
    : _objectClass(objectClass),
      _collectionElementMappers(std::move(collectionElementMappers)),
      _propertyMappers(std::move(propertyMappers)),
      _dateProperties(std::move(dateProperties)),
      _dictionaryProperties(std::move(dictionaryProperties)) {}
