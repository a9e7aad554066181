#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::net {

namespace detail {
class CookieJar;
}

// HTTP cookies (Set-Cookie / Cookie headers) shared by every transfer that
// uses the store. A transfer works on a copy and the store takes what an
// answer set once the answer is taken: a refused answer sets nothing.
// Thread-safe.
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

    // Internal: the lines transfers fill their own jars from, and what an
    // answer they took changed. The lines are read from the jar again only
    // after a change, so a transfer in a process without cookies pays little.
    std::vector<std::string> lines() const;
    void take(const std::vector<std::string>& changes);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace platform::net
