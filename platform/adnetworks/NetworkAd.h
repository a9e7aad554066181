#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform::adnetworks {

// One ad of an outside network's server. The server answers a request with
// status 200 and the JSON object {"text": "...", "link": "http://..."}; a
// network that sizes its ads adds "width" and "height".
struct NetworkAd {
    std::string text;
    // Where a touch leads; only http and https addresses are kept.
    std::optional<std::string> link;
    // Within 1 to 2048 points each, else none.
    std::optional<graphics::Size> size;

    // None when the body is not such an object or its text is missing.
    static std::optional<NetworkAd> fromJSON(std::string_view body);
};

using QueryItems = std::vector<std::pair<std::string, std::string>>;
// The end of a request: the ad, or none with a reason for the log.
using NetworkAdHandler = std::function<void(std::optional<NetworkAd> ad, const std::string& error)>;

// Asks a network's server for one ad: a GET of the address in the setting
// `serverSetting`, with the query items added (percent-encoded). The handler
// runs on the main thread on a later turn, exactly once, also when there is
// no server setting, the address is no http address, the server cannot be
// reached within kRequestTimeout seconds, or it answers another status.
void requestNetworkAd(const std::string& serverSetting, const QueryItems& query, NetworkAdHandler done);

inline constexpr double kRequestTimeout = 10;

}  // namespace platform::adnetworks
