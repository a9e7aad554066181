#pragma once
// Internal to platform/net: one jar of curl's cookies (a share of its cookie
// data), which a transfer attaches to and which is read and added to
// between transfers. Thread-safe.
#include <memory>
#include <string>
#include <vector>

namespace platform::net::detail {

class CookieJar {
public:
    CookieJar();
    ~CookieJar();
    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;

    // Every cookie as a line of curl's: domain, subdomains flag, path,
    // secure, expiry, name and value, split by tabs. A cookie an answer
    // expired may still be listed until curl next sweeps the jar.
    std::vector<std::string> lines() const;
    static std::vector<std::string> fields(const std::string& line);
    // Takes the lines in; one whose expiry has passed removes the cookie it
    // names.
    void take(const std::vector<std::string>& lines);
    void clear();

    // The share handle a transfer attaches to (CURLOPT_SHARE).
    void* share() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace platform::net::detail
