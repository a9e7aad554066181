/*
 * Names the mappers for the nested parts of ZT_AdData: its "cookie" list and its "adType" object.
 */
#include "ads/serving/ZT_AdDataMapper.h"

#include "ads/serving/ZT_AdData.h"
#include "ads/serving/ZT_AdTypeMapper.h"
#include "ads/serving/ZT_ResponseCookieDataMapper.h"

ZT_AdDataMapper::ZT_AdDataMapper()
    : ZT_JSONMapperBase(&ZT_AdData::classObject(), {{"cookie", std::make_shared<ZT_ResponseCookieDataMapper>()}},
                        {{"adType", std::make_shared<ZT_AdTypeMapper>()}}, {}) {}
