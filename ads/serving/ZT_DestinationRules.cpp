#include "ads/serving/ZT_DestinationRules.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/net/Url.h"
#include "platform/system/Settings.h"

using platform::net::Url;

namespace {
bool isWebPage(const std::string& address) {
    auto url = Url::parse(address);
    if (!url || !url->host()) return false;
    auto scheme = url->scheme();
    return scheme == "http" || scheme == "https";
}

std::string trimmedLower(std::string s) {
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
    s.erase(std::find_if_not(s.rbegin(), s.rend(), blank).base(), s.end());
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool isStoreScheme(const std::string& scheme) {
    std::string list = platform::system::Settings::get("ads.storeSchemes");
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        std::string item = trimmedLower(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!item.empty() && item == scheme) return true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return false;
}
}  // namespace

bool ZT_DestinationRules::mayOpenInAnotherApplication(const std::string& address) {
    if (isWebPage(address)) return true;
    auto url = Url::parse(address);
    if (!url || !url->scheme()) return false;
    return isStoreScheme(*url->scheme());
}

bool ZT_DestinationRules::mayOpenInBrowser(const std::string& address) { return isWebPage(address); }

bool ZT_DestinationRules::mayLoadInBrowser(const std::string& address) {
    return isWebPage(address) || address == "about:blank";
}

std::optional<std::string> ZT_DestinationRules::callAddress(const std::string& number) {
    bool digit = false;
    for (unsigned char c : number) {
        if (std::isdigit(c)) {
            digit = true;
        } else if (c != ' ' && std::string_view("+*#-.()").find(static_cast<char>(c)) == std::string_view::npos) {
            return std::nullopt;
        }
    }
    if (!digit) return std::nullopt;
    return "tel://" + Url::percentEncode(number, "+");
}
