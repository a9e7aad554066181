/*
 * Maps JSON to ZT_AdType; the constructor is all it adds to its base.
 */
#pragma once
#include "ads/serving/ZT_JSONMapperBase.h"

class ZT_AdTypeMapper : public ZT_JSONMapperBase {
public:
    ZT_AdTypeMapper();
};
