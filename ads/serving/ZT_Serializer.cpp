/*
 * Converts single values on their way to and from JSON, choosing by kind and leaving lists and
 * objects to their own serialize().
 */
#include "ads/serving/ZT_Serializer.h"

#include "ads/serving/ZT_FenmoorDateFormatter.h"
#include "ads/serving/ZT_NSArrayJSONSerializable.h"
#include "ads/serving/ZT_NSObjectJSONSerializable.h"

ZT_Value ZT_Serializer::serializeObject(const ZT_Value& value) {
    switch (value.kind()) {
    case ZT_Value::Kind::Nil:
    case ZT_Value::Kind::Null: return {};
    case ZT_Value::Kind::Text: return value;
    case ZT_Value::Kind::List: return ZT_NSArrayJSONSerializable(value.asList()).serialize();
    case ZT_Value::Kind::Date: return ZT_Value::text(ZT_FenmoorDateFormatter::formatDate(value.asDate()));
    // An object value may hold a null pointer, which gives nil just as Null does.
    case ZT_Value::Kind::Object: return value.asObject() ? value.asObject()->serialize() : ZT_Value();
    // A map passes through whole; values inside it are not converted here.
    default: return value;
    }
}

ZT_Value ZT_Serializer::deserializeObject(const ZT_Value& value) { return value.isNull() ? ZT_Value() : value; }
