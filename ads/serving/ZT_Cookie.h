#pragma once
#include <memory>
#include <optional>
#include <string>

#include "ads/serving/ZT_Value.h"

class ZT_ResponseCookieData;

// One stored cookie of the ad server.
class ZT_Cookie {
public:
    // Each of the three is checked for nil ("name", "value", "expires").
    ZT_Cookie(const std::optional<std::string>& name, const std::optional<std::string>& value,
              const std::optional<ZT_Date>& expires);
    // Takes name, value and expiry of a server cookie ("cookieData" checked).
    explicit ZT_Cookie(const std::shared_ptr<ZT_ResponseCookieData>& cookieData);

    const std::string& name() const { return _name; }
    const std::string& value() const { return _value; }
    ZT_Date expires() const { return _expires; }

private:
    void init(const std::optional<std::string>& name, const std::optional<std::string>& value,
              const std::optional<ZT_Date>& expires);
    std::string _name;
    std::string _value;
    ZT_Date _expires;
};
