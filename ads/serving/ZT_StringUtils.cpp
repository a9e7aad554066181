/*
 * Makes identifiers and Base64 text with the platform's helpers.
 */
#include "ads/serving/ZT_StringUtils.h"

#include "platform/base/Strings.h"
#include "platform/base/Uuid.h"

std::string ZT_StringUtils::stringWithNewUUID() {
    return platform::base::newUuidText();
}

std::string ZT_StringUtils::getDataContractId() {
    std::string uuid = stringWithNewUUID();
    // Keeps positions 28 to 35 of 36, all within the last group of 12 digits, so no hyphen gets
    // in.
    return uuid.substr(uuid.size() - 8);
}

std::string ZT_StringUtils::encodeLength(const std::uint8_t* bytes, std::int32_t length) {
    std::string out;
    // The length is tested before the cast, which would turn -1 into a huge size.
    if (length > 0 && bytes != nullptr) platform::base::appendBase64(out, bytes, static_cast<std::size_t>(length));
    return out;
}
