#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ads/serving/ZT_Cookie.h"

class ZT_ResponseCookieData;
class ZT_RequestCookieData;

// The cookies that the ad server sends inside its answers, kept by name in
// the property list "zentrel.cookies" in Documents and sent back with every
// request. Thread-safe.
class ZT_CookiesManager {
public:
    // The process-wide store, on the Documents folder of the home folder.
    static std::shared_ptr<ZT_CookiesManager> current();

    // A store on its own file, loaded at once (what a new process does).
    explicit ZT_CookiesManager(std::string savePath);

    // Stores each server cookie (a newer one replaces one of the same name)
    // and saves once if any was stored. A cookie without a name, a value or
    // a readable expiry is skipped, and so is one whose name is blank or whose
    // name or value holds a NUL.
    void addResponseCookies(const std::optional<std::vector<std::shared_ptr<ZT_ResponseCookieData>>>& cookies);
    // The same for cookies made here (nil raises); addCookie does not save.
    void addCookies(const std::vector<std::shared_ptr<ZT_Cookie>>& cookies);
    void addCookie(const std::shared_ptr<ZT_Cookie>& cookie);

    // The live cookies; expired ones are dropped (and the file rewritten).
    std::vector<std::shared_ptr<ZT_Cookie>> getNotExpiredCookies();
    // The live cookies as request records (name and value).
    std::vector<std::shared_ptr<ZT_RequestCookieData>> getRequestCookies();

    void saveCookies();
    // Replaces the set with the file's content; a missing, malformed or
    // unreadable file (not a regular file, too large, nested too deep) gives an
    // empty set, and the next save replaces it atomically.
    void loadCookies();
    const std::string& getSavePath() const { return _savePath; }

private:
    // False (nothing stored) for a cookie that could not be sent back.
    bool store(const std::shared_ptr<ZT_Cookie>& cookie);

    std::map<std::string, std::shared_ptr<ZT_Cookie>> _cookies;
    std::string _savePath;
    std::recursive_mutex _synchronizationRoot;
};
