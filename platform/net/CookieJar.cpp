#include "platform/net/CookieJar.h"

#include <curl/curl.h>

#include <array>
#include <mutex>

#include "platform/net/Transfer.h"

namespace platform::net::detail {

struct CookieJar::Impl {
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* p) {
        static_cast<Impl*>(p)->locks[static_cast<std::size_t>(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* p) {
        static_cast<Impl*>(p)->locks[static_cast<std::size_t>(data)].unlock();
    }

    // Runs `use` with a new handle on the jar. A new one each time: a handle
    // that has just read many cookies from an answer refuses lines added to
    // it until its next request begins. No cookie file is named, since a
    // named one that is never loaded would not be freed.
    template <typename Use>
    void withHandle(Use use) const {
        CURL* easy = curl_easy_init();
        if (!easy) return;
        curl_easy_setopt(easy, CURLOPT_SHARE, share);
        use(easy);
        curl_easy_setopt(easy, CURLOPT_SHARE, nullptr);
        curl_easy_cleanup(easy);
    }
};

CookieJar::CookieJar() : _impl(std::make_unique<Impl>()) {
    ensureCurl();
    _impl->share = curl_share_init();
    curl_share_setopt(_impl->share, CURLSHOPT_LOCKFUNC, &Impl::lock);
    curl_share_setopt(_impl->share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
    curl_share_setopt(_impl->share, CURLSHOPT_USERDATA, _impl.get());
    curl_share_setopt(_impl->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

CookieJar::~CookieJar() {
    if (_impl->share) curl_share_cleanup(_impl->share);
}

void* CookieJar::share() const { return _impl->share; }

std::vector<std::string> CookieJar::lines() const {
    std::vector<std::string> lines;
    _impl->withHandle([&](CURL* easy) {
        curl_slist* list = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) != CURLE_OK) return;
        for (curl_slist* item = list; item; item = item->next) lines.emplace_back(item->data);
        curl_slist_free_all(list);
    });
    return lines;
}

std::vector<std::string> CookieJar::fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

void CookieJar::take(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    _impl->withHandle([&](CURL* easy) {
        for (const auto& line : lines) curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
    });
}

void CookieJar::clear() {
    _impl->withHandle([](CURL* easy) { curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL"); });
}

}  // namespace platform::net::detail
