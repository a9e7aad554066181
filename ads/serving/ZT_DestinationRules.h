#pragma once
#include <optional>
#include <string>

// What the ad server's answers may open. They come from the network, so a
// click opens only web pages and the store's own addresses in other
// applications, only web pages in the browser, and a call only to a number.
class ZT_DestinationRules {
public:
    // Another application: http and https addresses, and those of the schemes
    // named in the setting "ads.storeSchemes" (comma-separated; none by
    // default). Never mail, messages, files, phone calls or other
    // applications' schemes, this one's included.
    static bool mayOpenInAnotherApplication(const std::string& address);
    // The first page of the in-app browser: http or https with a host.
    static bool mayOpenInBrowser(const std::string& address);
    // Later pages of the in-app browser: those, and the empty page.
    static bool mayLoadInBrowser(const std::string& address);
    // The "tel://" address of a number made only of digits, blanks and
    // "+*#-.()", with at least one digit; none for anything else.
    static std::optional<std::string> callAddress(const std::string& number);
};
