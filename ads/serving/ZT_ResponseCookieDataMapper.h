/*
 * Declares the cookies' JSON mapper, which is configured entirely in its constructor.
 */
#pragma once
#include "ads/serving/ZT_JSONMapperBase.h"

class ZT_ResponseCookieDataMapper : public ZT_JSONMapperBase {
public:
    ZT_ResponseCookieDataMapper();
};
