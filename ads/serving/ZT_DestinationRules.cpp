/*
 * Decides by allow-list what a click may open: an address or number that matches no rule is
 * refused. The three address checks share one web page test, which two of them widen by the
 * configured schemes or the blank page.
 */
#include "ads/serving/ZT_DestinationRules.h"

#include <cctype>
#include <string_view>

#include "platform/base/Strings.h"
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

bool isStoreScheme(const std::string& scheme) {
    // The setting is read anew on each call. In "shop, ,music" the middle item trims to nothing
    // and is skipped.
    for (const auto& item : platform::base::split(platform::system::Settings::get("ads.storeSchemes"), ",")) {
        std::string name = platform::base::trimWhitespace(item);
        if (!name.empty() && platform::base::equalsIgnoringCase(name, scheme)) return true;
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
    // "+-()" passes the character test but holds no digit, so it gives none; "12;3" is refused at
    // the semicolon.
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
