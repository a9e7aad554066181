#pragma once
#include "ads/serving/ZT_Value.h"

// The value conversion of both JSON directions.
class ZT_Serializer {
public:
    // A value as the writer takes it: nil for nil and null (the member is left
    // out), lists element by element, dates as "yyyy-MM-dd" in GMT, contracts
    // as their serialize(); texts, numbers and maps as they are.
    static ZT_Value serializeObject(const ZT_Value& value);
    // A parsed value as a member takes it: null gives nil.
    static ZT_Value deserializeObject(const ZT_Value& value);
};
