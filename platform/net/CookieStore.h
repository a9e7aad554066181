#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::net {

// HTTP cookies (Set-Cookie / Cookie headers) shared by every transfer that
// uses the store. Thread-safe.
class CookieStore {
public:
    struct Cookie {
        std::string domain;
        std::string path;
        std::string name;
        std::string value;
        long long expires = 0;  // seconds since 1970; 0 for a session cookie
    };

    // The one store of every HTTP fetcher in the process.
    static CookieStore& fetcherStore();

    CookieStore();
    ~CookieStore();
    CookieStore(const CookieStore&) = delete;
    CookieStore& operator=(const CookieStore&) = delete;

    std::vector<Cookie> cookies() const;
    std::optional<std::string> value(const std::string& name) const;
    void clear();

    // Internal: the shared handle a transfer attaches to.
    void* shareHandle() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace platform::net
