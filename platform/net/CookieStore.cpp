/*
 * Keeps HTTP cookies in a curl jar and hands them out as text lines or parsed. Reads go through
 * lines(), which copies a cached list; take() and clear() change the jar and drop that list under
 * the same mutex, so a reader does not get a list older than the last finished change.
 */
#include "platform/net/CookieStore.h"

#include <ctime>
#include <mutex>

#include "platform/base/ResetRegistry.h"
#include "platform/net/CookieJar.h"

namespace platform::net {

struct CookieStore::Impl {
    detail::CookieJar jar;
    std::mutex mutex;
    std::optional<std::vector<std::string>> lines;  // the jar's, until it changes
};

CookieStore& CookieStore::fetcherStore() {
    static auto* store = base::withReset(new CookieStore(), base::ResetLayer::Net, "fetcher cookies",
                                         [](CookieStore& s) { s.clear(); });
    return *store;
}

CookieStore::CookieStore() : _impl(std::make_unique<Impl>()) {}

CookieStore::~CookieStore() = default;

std::vector<std::string> CookieStore::lines() const {
    std::lock_guard lock(_impl->mutex);
    // An empty list is cached too: only a missing one sends the read to the jar.
    if (!_impl->lines) _impl->lines = _impl->jar.lines();
    return *_impl->lines;
}

void CookieStore::take(const std::vector<std::string>& changes) {
    if (changes.empty()) return;
    std::lock_guard lock(_impl->mutex);
    _impl->jar.take(changes);
    _impl->lines.reset();
}

std::vector<CookieStore::Cookie> CookieStore::cookies() const {
    std::vector<Cookie> result;
    auto now = static_cast<long long>(std::time(nullptr));
    for (const auto& line : lines()) {
        auto fields = detail::CookieJar::fields(line);
        if (fields.size() < 7) continue;
        Cookie c;
        c.domain = fields[0];
        // curl marks an HttpOnly cookie by this prefix of ten characters on its domain.
        if (c.domain.rfind("#HttpOnly_", 0) == 0) c.domain = c.domain.substr(10);
        c.path = fields[2];
        c.expires = std::atoll(fields[4].c_str());
        c.name = fields[5];
        c.value = fields[6];
        // Expired and not yet swept from the jar: no longer a cookie.
        if (c.expires != 0 && c.expires <= now) continue;
        result.push_back(std::move(c));
    }
    return result;
}

std::optional<std::string> CookieStore::value(const std::string& name) const {
    // The first match wins, whatever its domain or path.
    for (auto& c : cookies())
        if (c.name == name) return c.value;
    return std::nullopt;
}

void CookieStore::clear() {
    std::lock_guard lock(_impl->mutex);
    _impl->jar.clear();
    _impl->lines.reset();
}

}  // namespace platform::net
