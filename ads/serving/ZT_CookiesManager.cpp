/*
 * Keeps the ad server's cookies in a map by name and mirrors that map in a property list file.
 * Every way in, from server answers, direct calls or the file, passes through store, which turns
 * away what could not be sent back. Requests read through getNotExpiredCookies, which also weeds
 * out expired entries. One recursive mutex guards the map, because the adding and reading methods
 * call saveCookies while they already hold it.
 */
#include "ads/serving/ZT_CookiesManager.h"

#include "ads/serving/ZT_AssertUtils.h"
#include "ads/serving/ZT_RequestCookieData.h"
#include "ads/serving/ZT_ResponseCookieData.h"
#include "platform/base/Date.h"
#include "platform/base/ProcessWide.h"
#include "platform/base/Strings.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"
#include "platform/system/PropertyList.h"

namespace base = platform::base;
using platform::system::PropertyList;

namespace {
// A cookie without a usable name could never be sent back: the request
// record refuses empty names, which would stop every later request. A NUL in
// a name or value would not survive in the request body.
bool storable(const std::string& name, const std::string& value) {
    // Only the name must be non-blank; an empty value is fine.
    return !base::trimWhitespace(name).empty() && name.find('\0') == std::string::npos &&
           value.find('\0') == std::string::npos;
}
}  // namespace

// Made again after a reset, on the home folder of that time.
std::shared_ptr<ZT_CookiesManager> ZT_CookiesManager::current() {
    return platform::base::processWide<ZT_CookiesManager>(platform::base::ResetLayer::Subsystem, "ad cookies", [] {
        return std::make_shared<ZT_CookiesManager>(
            platform::system::Files::join(platform::system::Home::documents(), "zentrel.cookies"));
    });
}

ZT_CookiesManager::ZT_CookiesManager(std::string savePath) : _savePath(std::move(savePath)) { loadCookies(); }

bool ZT_CookiesManager::store(const std::shared_ptr<ZT_Cookie>& cookie) {
    // Expects a cookie that is not nil and the lock already held; the callers see to both.
    if (!storable(cookie->name(), cookie->value())) return false;
    _cookies[cookie->name()] = cookie;
    return true;
}

void ZT_CookiesManager::addCookie(const std::shared_ptr<ZT_Cookie>& cookie) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(cookie, "cookie");
    std::lock_guard lock(_synchronizationRoot);
    store(cookie);
}

void ZT_CookiesManager::addCookies(const std::vector<std::shared_ptr<ZT_Cookie>>& cookies) {
    std::lock_guard lock(_synchronizationRoot);
    bool stored = false;
    for (const auto& c : cookies) {
        ZT_AssertUtils::notNilArgumentWithValueAndName(c, "cookie");
        // store stands on the left so that it runs for each cookie; the other way round, the first
        // success would short-circuit the rest away.
        stored = store(c) || stored;
    }
    if (stored) saveCookies();
}

void ZT_CookiesManager::addResponseCookies(
    const std::optional<std::vector<std::shared_ptr<ZT_ResponseCookieData>>>& cookies) {
    if (!cookies) return;
    std::lock_guard lock(_synchronizationRoot);
    bool stored = false;
    for (const auto& record : *cookies) {
        // Filters before the ZT_Cookie constructor, whose nil checks would otherwise raise and
        // lose the remaining records of the answer.
        if (!record || !record->name || !record->value || !record->expires) continue;
        stored = store(std::make_shared<ZT_Cookie>(record)) || stored;
    }
    if (stored) saveCookies();
}

std::vector<std::shared_ptr<ZT_Cookie>> ZT_CookiesManager::getNotExpiredCookies() {
    std::lock_guard lock(_synchronizationRoot);
    const base::Date now = base::Date::now();
    std::vector<std::shared_ptr<ZT_Cookie>> kept;
    bool dropped = false;
    for (auto it = _cookies.begin(); it != _cookies.end();) {
        // Strictly later: a cookie that expires at this very moment is already dropped.
        if (it->second->expires() > now) {
            kept.push_back(it->second);
            ++it;
        } else {
            // erase hands back the next entry; the old iterator is invalid afterwards.
            it = _cookies.erase(it);
            dropped = true;
        }
    }
    if (dropped) saveCookies();
    return kept;
}

std::vector<std::shared_ptr<ZT_RequestCookieData>> ZT_CookiesManager::getRequestCookies() {
    std::vector<std::shared_ptr<ZT_RequestCookieData>> out;
    // Works on the returned copy of the list, so the lock is no longer held while the records are
    // built.
    for (const auto& c : getNotExpiredCookies()) out.push_back(std::make_shared<ZT_RequestCookieData>(c->name(), c->value()));
    return out;
}

void ZT_CookiesManager::saveCookies() {
    std::lock_guard lock(_synchronizationRoot);
    // Entry i of each array belongs to the same cookie, so the three must always grow together.
    base::Array names, values, dates;
    for (const auto& [name, cookie] : _cookies) {
        names.emplace_back(cookie->name());
        values.emplace_back(cookie->value());
        dates.emplace_back(cookie->expires());
    }
    base::Dictionary root{{"names", base::Value(std::move(names))},
                          {"values", base::Value(std::move(values))},
                          {"expirationDates", base::Value(std::move(dates))}};
    PropertyList::write(_savePath, base::Value(std::move(root)));  // a failed write is not reported
}

void ZT_CookiesManager::loadCookies() {
    std::lock_guard lock(_synchronizationRoot);
    // Cleared before anything is read, so each early return below leaves an empty set instead of
    // the old one.
    _cookies.clear();
    auto root = PropertyList::readDictionary(_savePath);
    if (!root) return;
    // The pointers returned point into root, which therefore has to outlive the loop below. A
    // missing key and a value that is no list both give null.
    auto array = [&](const char* key) -> const base::Array* {
        auto it = root->find(key);
        return it == root->end() ? nullptr : it->second.array();
    };
    const base::Array* names = array("names");
    const base::Array* values = array("values");
    const base::Array* dates = array("expirationDates");
    // Arrays that do not line up come only from outside: read as empty.
    if (!names || !values || !dates || names->size() != values->size() || names->size() != dates->size()) return;
    for (std::size_t i = 0; i < names->size(); ++i) {
        const std::string* name = (*names)[i].text();
        const std::string* value = (*values)[i].text();
        const base::Date* expires = (*dates)[i].date();
        // Texts that are not UTF-8 cannot go into a request body.
        if (!name || !value || !expires || !base::isValidUtf8(*name) || !base::isValidUtf8(*value)) continue;
        // Goes through store like any other cookie, so a blank name in the file is skipped and the
        // later of two equal names wins. Nothing is saved here.
        store(std::make_shared<ZT_Cookie>(*name, *value, *expires));
    }
}
