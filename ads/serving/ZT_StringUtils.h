#pragma once
#include <cstdint>
#include <string>

class ZT_StringUtils {
public:
    // A new UUID, 36 characters: 8-4-4-4-12 upper-case hexadecimal digits.
    static std::string stringWithNewUUID();
    // The last 8 characters of a new UUID: a data contract's identifier.
    static std::string getDataContractId();
    // Standard Base64 with "=" padding and no line breaks; a negative length
    // counts as 0.
    static std::string encodeLength(const std::uint8_t* bytes, std::int32_t length);
};
