/*
 * Maps JSON to the click answer; its constructor supplies the whole setup.
 */
#pragma once
#include "ads/serving/ZT_JSONMapperBase.h"

class ZT_ClkResponseDataMapper : public ZT_JSONMapperBase {
public:
    ZT_ClkResponseDataMapper();
};
