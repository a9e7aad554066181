/*
 * Sets up the mapping of an ad answer: the lists "cookie" and "data" get mappers for their
 * elements, and "color" is named separately.
 */
#include "ads/serving/ZT_ResponseDataMapper.h"

#include "ads/serving/ZT_AdDataMapper.h"
#include "ads/serving/ZT_ResponseCookieDataMapper.h"
#include "ads/serving/ZT_ResponseData.h"

ZT_ResponseDataMapper::ZT_ResponseDataMapper()
    : ZT_JSONMapperBase(&ZT_ResponseData::classObject(),
                        {{"cookie", std::make_shared<ZT_ResponseCookieDataMapper>()},
                         {"data", std::make_shared<ZT_AdDataMapper>()}},
                        {}, {}, {"color"}) {}
