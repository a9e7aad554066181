#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ads/serving/ZT_Value.h"

// A list as the JSON layer writes it.
class ZT_NSArrayJSONSerializable {
public:
    explicit ZT_NSArrayJSONSerializable(ZT_List array) : _array(std::move(array)) {}

    // A new list of each element's serialized value, in order; elements that
    // serialize to nothing are left out.
    ZT_Value serialize() const;
    // "[" each contract element written under its jsonClassName "," ... "]"; the
    // name is not used. None when an element is not a contract or fails.
    std::optional<std::string> toJSONAsExcludingInArrayWithTranslations(
        const std::string& name, const std::vector<std::string>& exclusions,
        const std::map<std::string, std::string>& translations) const;

private:
    ZT_List _array;
};
