#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Make.h"

namespace platform::ui {
class ViewController;
}

namespace platform::toolkit {

// Extra arguments of an opening, by name.
using Query = std::map<std::string, std::shared_ptr<void>>;

// The route table: URL patterns to screen factories. A pattern is a URL
// without query or fragment ("tt://catalog") matched exactly, or "*", the
// catch-all that takes whatever no other pattern matches. Patterns are tried
// in registration order.
class URLMap {
public:
    using Factory = std::function<std::shared_ptr<ui::ViewController>(const std::string& url, const Query& query)>;

    void from(const std::string& pattern, Factory factory);
    // Each opening builds a new T with its plain constructor; a T that can
    // take the URL (`openURL(const std::string&)`) receives it.
    template <typename T>
    void from(const std::string& pattern) {
        from(pattern, [](const std::string& url, const Query&) -> std::shared_ptr<ui::ViewController> {
            auto screen = base::make<T>();
            if constexpr (requires { screen->openURL(url); }) screen->openURL(url);
            return screen;
        });
    }
    void removeURL(const std::string& pattern);
    void removeAll();

    // The pattern that would serve the URL, none when none does.
    std::optional<std::string> patternForURL(const std::string& url) const;
    // A new screen for the URL, without showing it; none when no route serves it.
    std::shared_ptr<ui::ViewController> viewControllerForURL(const std::string& url, const Query& query = {}) const;

    // Objects registered under a URL (they are handed out instead of a new screen).
    void setObject(const std::shared_ptr<ui::ViewController>& object, const std::string& url);
    std::shared_ptr<ui::ViewController> objectForURL(const std::string& url) const;
    // The URL generated for an object under a name; none: no generator is registered.
    std::optional<std::string> URLForObject(const void* object, const std::string& name = {}) const;

    // Schemes that some pattern names ("tt" for "tt://catalog").
    bool isSchemeSupported(const std::string& scheme) const;
    // Whether a URL belongs to another application: "mailto:", "tel:",
    // "sms:", or any scheme that is neither a route scheme nor http(s).
    bool isAppURL(const std::string& url) const;

    std::vector<std::string> patterns() const;

    // The scheme of a URL text, lower-cased; empty when it has none.
    static std::string schemeOf(const std::string& url);
    // The URL text without its query and fragment.
    static std::string stripQueryAndFragment(const std::string& url);

private:
    struct Route {
        std::string pattern;
        Factory factory;
    };
    std::vector<Route> _routes;
    std::map<std::string, std::shared_ptr<ui::ViewController>> _objects;
};

}  // namespace platform::toolkit
