/*
 * Hands the base mapper the ZT_AdType class object and leaves its other arguments empty.
 */
#include "ads/serving/ZT_AdTypeMapper.h"

#include "ads/serving/ZT_AdType.h"

ZT_AdTypeMapper::ZT_AdTypeMapper() : ZT_JSONMapperBase(&ZT_AdType::classObject(), {}, {}, {}) {}
