#include "ads/serving/ZT_StringUtils.h"

#include "platform/base/Uuid.h"

std::string ZT_StringUtils::stringWithNewUUID() {
    return platform::base::newUuidText();
}

std::string ZT_StringUtils::getDataContractId() {
    std::string uuid = stringWithNewUUID();
    return uuid.substr(uuid.size() - 8);
}

std::string ZT_StringUtils::encodeLength(const std::uint8_t* bytes, std::int32_t length) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (length <= 0 || bytes == nullptr) return {};
    std::size_t n = static_cast<std::size_t>(length);
    std::string out;
    out.reserve(4 * ((n + 2) / 3));
    for (std::size_t i = 0; i < n; i += 3) {
        std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        if (i + 1 < n) v |= std::uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < n) v |= bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < n ? kAlphabet[v & 63] : '=';
    }
    return out;
}
