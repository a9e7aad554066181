/*
 * Declares the ad answer's JSON mapper, which its constructor configures completely.
 */
#pragma once
#include "ads/serving/ZT_JSONMapperBase.h"

class ZT_ResponseDataMapper : public ZT_JSONMapperBase {
public:
    ZT_ResponseDataMapper();
};
