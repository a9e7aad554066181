/*
 * Writes a list in two ways: serialize() converts the elements to plain values, while the text
 * form takes contracts only and lets each write itself. The first drops elements without a value;
 * the second gives up altogether.
 */
#include "ads/serving/ZT_NSArrayJSONSerializable.h"

#include "ads/serving/ZT_NSObjectJSONSerializable.h"
#include "ads/serving/ZT_Serializer.h"

ZT_Value ZT_NSArrayJSONSerializable::serialize() const {
    ZT_List out;
    out.reserve(_array.size());
    for (const auto& e : _array) {
        ZT_Value v = ZT_Serializer::serializeObject(e);
        if (!v.isNil()) out.push_back(std::move(v));
    }
    return ZT_Value::list(std::move(out));
}

std::optional<std::string> ZT_NSArrayJSONSerializable::toJSONAsExcludingInArrayWithTranslations(
    const std::string& /*name*/, const std::vector<std::string>& exclusions,
    const std::map<std::string, std::string>& translations) const {
    std::string out = "[";
    bool first = true;
    for (const auto& e : _array) {
        const auto& contract = e.asObject();
        // No partial text is returned: one element that is not a contract fails the whole list.
        if (!contract) return std::nullopt;
        auto text = contract->toJSONAsExcludingInArrayWithTranslations(contract->jsonClassName(), exclusions,
                                                                       translations);
        if (!text) return std::nullopt;
        // An empty list skips the loop and gives "[]".
        out += first ? "" : ",";
        out += *text;
        first = false;
    }
    return out + "]";
}
