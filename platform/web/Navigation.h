#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::web {

enum class NavigationKind { Link, Form, BackForward, Reload, Other };

// What one navigation asks for.
struct Navigation {
    Navigation() = default;
    explicit Navigation(std::string address, std::string verb = "GET")
        : url(std::move(address)), method(std::move(verb)) {}
    std::string url;
    std::string method = "GET";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // A document to show at about:blank instead of loading one.
    std::optional<std::string> html;
};

// Whether `url` is an address that pages load here (http or https). Another
// program's address (mailto:, tel:, a store's) opens nothing in a page.
inline bool isWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

}  // namespace platform::web
