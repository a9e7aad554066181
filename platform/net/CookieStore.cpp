#include "platform/net/CookieStore.h"

#include <curl/curl.h>

#include <array>
#include <mutex>
#include <sstream>

#include "platform/base/ResetRegistry.h"
#include "platform/net/Transfer.h"

namespace platform::net {

struct CookieStore::Impl {
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* p) {
        static_cast<Impl*>(p)->locks[static_cast<std::size_t>(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* p) {
        static_cast<Impl*>(p)->locks[static_cast<std::size_t>(data)].unlock();
    }

    // A handle on the store, for reading or changing it outside a transfer.
    CURL* handle() const {
        CURL* easy = curl_easy_init();
        if (!easy) return nullptr;
        // The shared jar is the handle's jar; no cookie file is named, since a
        // named one that is never loaded would not be freed.
        curl_easy_setopt(easy, CURLOPT_SHARE, share);
        return easy;
    }
};

CookieStore& CookieStore::fetcherStore() {
    static auto* store = base::withReset(new CookieStore(), base::ResetLayer::Net, "fetcher cookies",
                                         [](CookieStore& s) { s.clear(); });
    return *store;
}

CookieStore::CookieStore() : _impl(std::make_unique<Impl>()) {
    detail::ensureCurl();
    _impl->share = curl_share_init();
    curl_share_setopt(_impl->share, CURLSHOPT_LOCKFUNC, &Impl::lock);
    curl_share_setopt(_impl->share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
    curl_share_setopt(_impl->share, CURLSHOPT_USERDATA, _impl.get());
    curl_share_setopt(_impl->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

CookieStore::~CookieStore() {
    if (_impl->share) curl_share_cleanup(_impl->share);
}

void* CookieStore::shareHandle() const { return _impl->share; }

std::vector<CookieStore::Cookie> CookieStore::cookies() const {
    std::vector<Cookie> result;
    CURL* easy = _impl->handle();
    if (!easy) return result;
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
        // One line a cookie: domain, subdomains flag, path, secure, expiry, name, value.
        for (curl_slist* item = list; item; item = item->next) {
            std::string line = item->data;
            std::vector<std::string> fields;
            std::size_t start = 0;
            for (;;) {
                std::size_t tab = line.find('\t', start);
                fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
                if (tab == std::string::npos) break;
                start = tab + 1;
            }
            if (fields.size() < 7) continue;
            Cookie c;
            c.domain = fields[0];
            if (c.domain.rfind("#HttpOnly_", 0) == 0) c.domain = c.domain.substr(10);
            c.path = fields[2];
            c.expires = std::atoll(fields[4].c_str());
            c.name = fields[5];
            c.value = fields[6];
            result.push_back(std::move(c));
        }
        curl_slist_free_all(list);
    }
    curl_easy_setopt(easy, CURLOPT_SHARE, nullptr);
    curl_easy_cleanup(easy);
    return result;
}

std::optional<std::string> CookieStore::value(const std::string& name) const {
    for (auto& c : cookies())
        if (c.name == name) return c.value;
    return std::nullopt;
}

void CookieStore::clear() {
    CURL* easy = _impl->handle();
    if (!easy) return;
    curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");
    curl_easy_setopt(easy, CURLOPT_SHARE, nullptr);
    curl_easy_cleanup(easy);
}

}  // namespace platform::net
