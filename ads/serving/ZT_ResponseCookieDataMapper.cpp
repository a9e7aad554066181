/*
 * Sets up the cookie mapping, naming "expires" apart from the other members.
 */
#include "ads/serving/ZT_ResponseCookieDataMapper.h"

#include "ads/serving/ZT_ResponseCookieData.h"

ZT_ResponseCookieDataMapper::ZT_ResponseCookieDataMapper()
    : ZT_JSONMapperBase(&ZT_ResponseCookieData::classObject(), {}, {}, {"expires"}) {}
