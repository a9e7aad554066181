/*
 * Sets up the base mapper for ZT_ClkResponseData and gives the "cookie" member a mapper of its
 * own.
 */
#include "ads/serving/ZT_ClkResponseDataMapper.h"

#include "ads/serving/ZT_ClkResponseData.h"
#include "ads/serving/ZT_ResponseCookieDataMapper.h"

ZT_ClkResponseDataMapper::ZT_ClkResponseDataMapper()
    : ZT_JSONMapperBase(&ZT_ClkResponseData::classObject(),
                        {{"cookie", std::make_shared<ZT_ResponseCookieDataMapper>()}}, {}, {}) {}
