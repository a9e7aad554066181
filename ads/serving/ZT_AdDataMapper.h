/*
 * Declares the ZT_AdData mapper, which its constructor sets up completely.
 */
#pragma once
#include "ads/serving/ZT_JSONMapperBase.h"

class ZT_AdDataMapper : public ZT_JSONMapperBase {
public:
    ZT_AdDataMapper();
};
