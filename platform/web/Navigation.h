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

}  // namespace platform::web
