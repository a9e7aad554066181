/*
 * Keeps one shared set of settings read from the main bundle and sends them with the ad requests
 * of a 300 x 50 banner. MobclixLibrary::start fills the set under a mutex, and getAd works on a
 * copy, so a later start changes only later requests. Answers, and the failure of a library that
 * was not started, both end in received. A tap needs the delegate's consent before the landing
 * page opens.
 */
#include "platform/adnetworks/MobclixBanner.h"

#include <mutex>

#include "platform/adnetworks/LandingPage.h"
#include "platform/base/BindWeak.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/system/Bundle.h"

namespace platform::adnetworks {

namespace {

// The settings are none until start and again after a reset; the mutex guards each access to them.
struct LibraryState {
    std::mutex mutex;
    std::optional<MobclixSettings> settings;
};
LibraryState& library() {
    // A reset clears the settings but keeps the object, so the reference and its mutex stay valid.
    static auto* s = base::withReset(new LibraryState(), base::ResetLayer::Toolkit, "mobclix library", [](LibraryState& l) {
        std::lock_guard lock(l.mutex);
        l.settings.reset();
    });
    return *s;
}

// Gives the query text of a setting: text unchanged, true as 1, the integer 3 as "3", the real
// 2.50 as "2.5". A missing value or one of another kind gives an empty string.
std::string textOf(const std::optional<base::Value>& v) {
    if (!v) return {};
    if (const auto* t = v->text()) return *t;
    if (v->isBoolean()) return v->boolValue() ? "1" : "0";
    if (v->isInteger()) return std::to_string(v->integerValue());
    if (v->isReal()) return base::format("%g", v->doubleValue());
    return {};
}

bool truthOf(const std::optional<base::Value>& v) { return v && v->boolValue(); }

}  // namespace

void MobclixLibrary::start() {
    auto bundle = system::Bundle::main();
    // The lookups run before the lock is taken, since a replaced lookup that asked for settings()
    // under it would deadlock.
    MobclixSettings s;
    s.applicationId = bundle->objectForInfoDictionaryKey(MobclixSettings::kApplicationId);
    s.useCoreLocation = bundle->objectForInfoDictionaryKey(MobclixSettings::kUseCoreLocation);
    s.notifyUser = bundle->objectForInfoDictionaryKey(MobclixSettings::kNotifyUser);
    s.logLevel = bundle->objectForInfoDictionaryKey(MobclixSettings::kLogLevel);
    std::lock_guard lock(library().mutex);
    library().settings = std::move(s);
}

std::optional<MobclixSettings> MobclixLibrary::settings() {
    std::lock_guard lock(library().mutex);
    return library().settings;
}


MobclixBanner::MobclixBanner() : NetworkBannerView({0, 0, 300, 50}) {}

void MobclixBanner::getAd() {
    auto done = base::bindWeak(this, &MobclixBanner::received);
    auto s = MobclixLibrary::settings();
    if (!s) {
        // Posted instead of called, so the delegate hears nothing until getAd has returned, as
        // with a real request.
        base::RunLoop::main().post([done] { done(std::nullopt, "the library was not started"); });
        return;
    }
    // A missing flag is sent as 0, and so is a missing log level.
    QueryItems query = {{"applicationId", textOf(s->applicationId)},
                        {"useLocation", truthOf(s->useCoreLocation) ? "1" : "0"},
                        {"notifyUser", truthOf(s->notifyUser) ? "1" : "0"},
                        {"logLevel", std::to_string(s->logLevel ? s->logLevel->intValue() : 0)}};
    requestNetworkAd(kServerSetting, query, std::move(done));
}

void MobclixBanner::received(std::optional<NetworkAd> ad, const std::string& error) {
    auto d = _delegate.lock();
    if (!ad) {
        base::logf("MobclixBanner: no ad: %s", error);
        if (d) d->adViewDidFailLoad(*this, error);
        // Returns before showAd, so an ad already on show stays.
        return;
    }
    showAd(*ad, graphics::Color::fromRGBA(0.0f, 0.42f, 0.45f), graphics::Color::white());
    if (d) d->adViewDidFinishLoad(*this);
}

void MobclixBanner::tapped(const std::string& link) {
    auto d = _delegate.lock();
    // A delegate that has gone counts as a refusal.
    if (!d || !d->adViewShouldOpenContent(*this)) return;
    presentLandingPage(link, base::bindWeak(this, &MobclixBanner::landingPageClosed));
}

void MobclixBanner::landingPageClosed() {
    if (auto d = _delegate.lock()) d->adViewDidCloseContent(*this);
}

}  // namespace platform::adnetworks
