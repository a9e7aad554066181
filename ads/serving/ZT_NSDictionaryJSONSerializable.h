#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ads/serving/ZT_Value.h"

// A map as the JSON layer writes it.
class ZT_NSDictionaryJSONSerializable {
public:
    explicit ZT_NSDictionaryJSONSerializable(ZT_Map dictionary) : _dictionary(std::move(dictionary)) {}

    const ZT_Map& dictionary() const { return _dictionary; }
    ZT_Value objectForKey(const std::string& key) const;
    std::size_t count() const { return _dictionary.size(); }

    // {"name":{entries}}: excluded keys left out, keys translated, values
    // serialized and left out when that gives nothing. None when the writer
    // cannot write a value.
    std::optional<std::string> toJSONAsExcludingInArrayWithTranslations(
        const std::string& name, const std::vector<std::string>& exclusions,
        const std::map<std::string, std::string>& translations) const;
    // The map as compact JSON text; none when a value cannot be written.
    std::optional<std::string> JSONRepresentation() const;
    std::optional<std::string> JSONFragment() const { return JSONRepresentation(); }

    static std::string translationForKeyWithTranslations(const std::string& key,
                                                         const std::map<std::string, std::string>& translations);

    // Compact JSON text of any writable value (null, booleans, numbers, texts,
    // lists, maps); none for anything else.
    static std::optional<std::string> write(const ZT_Value& value);

private:
    ZT_Map _dictionary;
};
