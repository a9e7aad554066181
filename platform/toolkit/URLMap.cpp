/*
 * Resolves URLs to screens through an ordered list of routes and a map of registered objects. Both
 * are searched by a canonical form of the URL, so the query, the fragment and the letter case of
 * scheme and host make no difference. viewControllerForURL prefers a registered object, then picks
 * a pattern and runs its factory with the URL as given, query included.
 */
#include "platform/toolkit/URLMap.h"

#include <algorithm>
#include <cctype>

#include "platform/base/Strings.h"

namespace platform::toolkit {

namespace {
// Scheme and host compare without letter case, the rest exactly.
std::string canonical(const std::string& url) {
    std::string u = URLMap::stripQueryAndFragment(url);
    auto colon = u.find(':');
    if (colon == std::string::npos || URLMap::schemeOf(u).empty()) return u;
    std::string head = base::toLower(u.substr(0, colon + 1));
    std::string rest = u.substr(colon + 1);
    if (rest.rfind("//", 0) == 0) {
        auto slash = rest.find('/', 2);
        std::string host = rest.substr(0, slash);
        std::string path = slash == std::string::npos ? "" : rest.substr(slash);
        if (path == "/") path.clear();
        return head + base::toLower(host) + path;
    }
    return head + rest;
}
}  // namespace

std::string URLMap::schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = url[i];
        // In "photos/a:b" the slash before the colon ends the check, so the text has no scheme.
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return base::toLower(url.substr(0, colon));
}

std::string URLMap::stripQueryAndFragment(const std::string& url) {
    auto cut = url.find_first_of("?#");
    return cut == std::string::npos ? url : url.substr(0, cut);
}

void URLMap::from(const std::string& pattern, Factory factory) {
    // Registering a pattern again replaces its route, moves it to the end of the order and drops
    // an object registered under that URL.
    removeURL(pattern);
    _routes.push_back({pattern, std::move(factory)});
}

void URLMap::removeURL(const std::string& pattern) {
    std::erase_if(_routes, [&](const Route& r) { return r.pattern == pattern; });
    _objects.erase(canonical(pattern));
}

void URLMap::removeAll() {
    _routes.clear();
    _objects.clear();
}

std::optional<std::string> URLMap::patternForURL(const std::string& url) const {
    std::string key = canonical(url);
    bool catchAll = false;
    for (auto& r : _routes) {
        if (r.pattern == "*") {
            // Remembered rather than returned, so an exact pattern registered after "*" still
            // wins.
            catchAll = true;
            continue;
        }
        if (canonical(r.pattern) == key) return r.pattern;
    }
    if (catchAll) return std::string("*");
    return std::nullopt;
}

std::shared_ptr<ui::ViewController> URLMap::viewControllerForURL(const std::string& url, const Query& query) const {
    if (auto obj = objectForURL(url)) return obj;
    auto pattern = patternForURL(url);
    if (!pattern) return nullptr;
    for (auto& r : _routes)
        if (r.pattern == *pattern && r.factory) return r.factory(url, query);
    return nullptr;
}

void URLMap::setObject(const std::shared_ptr<ui::ViewController>& object, const std::string& url) {
    // The map shares ownership, keeping the screen alive until it is replaced or removed; a null
    // object removes the entry.
    if (object)
        _objects[canonical(url)] = object;
    else
        _objects.erase(canonical(url));
}

std::shared_ptr<ui::ViewController> URLMap::objectForURL(const std::string& url) const {
    auto it = _objects.find(canonical(url));
    return it == _objects.end() ? nullptr : it->second;
}

std::optional<std::string> URLMap::URLForObject(const void*, const std::string&) const { return std::nullopt; }

bool URLMap::isSchemeSupported(const std::string& scheme) const {
    std::string s = base::toLower(scheme);
    for (auto& r : _routes)
        if (r.pattern != "*" && schemeOf(r.pattern) == s) return true;
    return false;
}

bool URLMap::isAppURL(const std::string& url) const {
    std::string scheme = schemeOf(url);
    if (scheme.empty()) return false;
    if (scheme == "mailto" || scheme == "tel" || scheme == "sms") return true;
    if (scheme == "http" || scheme == "https") return false;
    return !isSchemeSupported(scheme);
}

std::vector<std::string> URLMap::patterns() const {
    std::vector<std::string> out;
    for (auto& r : _routes) out.push_back(r.pattern);
    return out;
}

}  // namespace platform::toolkit
