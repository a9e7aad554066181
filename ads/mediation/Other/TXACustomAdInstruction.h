#pragma once
#include <optional>
#include <string>

// The ad server's way of naming an outside network: the network key, "?",
// then a JSON object of that network adapter's parameters.
struct TXACustomAdInstruction {
    // Lower case, so that "AdMob" and "admob" name the same network.
    std::string networkKey;
    // Everything after the first "?" ("" without one); a "?" inside the JSON
    // text stays part of it.
    std::string parameterText;

    static TXACustomAdInstruction parse(const std::optional<std::string>& text);
};
