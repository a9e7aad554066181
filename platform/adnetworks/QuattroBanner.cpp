/*
 * Fetches one banner ad per displayNewAd call and reports what becomes of it to a weakly held
 * delegate. The request carries the banner's own settings and two process-wide switches; the
 * answer comes back through received, which shows an ad before it tells the delegate. A touch
 * makes a landing page that stays in _page until its finished callback clears it, so _page also
 * marks that a page is open.
 */
#include "platform/adnetworks/QuattroBanner.h"

#include <atomic>
#include <utility>

#include "platform/adnetworks/LandingPage.h"
#include "platform/base/BindWeak.h"
#include "platform/base/Log.h"
#include "platform/base/ResetRegistry.h"

namespace platform::adnetworks {

namespace {
std::atomic<bool> gTestMode{false};
std::atomic<bool> gUsesLocation{false};
[[maybe_unused]] const bool kReset = base::ResetRegistry::add(base::ResetLayer::Toolkit, "quattro library", [] {
    gTestMode = false;
    gUsesLocation = false;
});
}  // namespace

void QuattroBanner::setTestMode(bool on) { gTestMode = on; }
bool QuattroBanner::testMode() { return gTestMode; }
void QuattroBanner::setUsesLocation(bool on) { gUsesLocation = on; }
bool QuattroBanner::usesLocation() { return gUsesLocation; }

QuattroBanner::QuattroBanner() = default;

std::shared_ptr<QuattroBanner> QuattroBanner::adViewWithType(int adType, std::string publisherId, std::string siteId,
                                                             int orientation,
                                                             std::weak_ptr<QuattroBannerDelegate> delegate) {
    auto banner = ui::make<QuattroBanner>();
    banner->_adType = adType;
    banner->_publisherId = std::move(publisherId);
    banner->_siteId = std::move(siteId);
    banner->_orientation = orientation;
    banner->_delegate = std::move(delegate);
    return banner;
}

void QuattroBanner::displayNewAd() {
    QueryItems query = {{"publisherId", _publisherId},
                        {"siteId", _siteId},
                        {"adType", std::to_string(_adType)},
                        {"orientation", std::to_string(_orientation)},
                        {"testMode", testMode() ? "1" : "0"},
                        {"useLocation", usesLocation() ? "1" : "0"}};
    // Bound weakly: an answer that comes after the banner is gone is dropped, and the delegate
    // hears nothing.
    requestNetworkAd(kServerSetting, query, base::bindWeak(this, &QuattroBanner::received));
}

graphics::Rect QuattroBanner::desiredFrame() const {
    auto f = frame();
    if (ad() && ad()->size) return {f.x(), f.y(), ad()->size->width, ad()->size->height};
    return f;
}

void QuattroBanner::received(std::optional<NetworkAd> ad, const std::string& error) {
    auto d = _delegate.lock();
    if (!ad) {
        base::logf("QuattroBanner: no ad: %s", error);
        if (d) d->adViewDidFailWithError(*this, error);
        return;
    }
    showAd(*ad, graphics::Color::fromRGBA(0.86f, 0.42f, 0.1f), graphics::Color::white());
    if (d) d->adViewDidDisplayAd(*this, *ad);
}

void QuattroBanner::tapped(const std::string& link) {
    // One page at a time: touches are ignored while one is open. Without a delegate nobody could
    // show a page, so _page stays empty.
    if (_page) return;
    auto d = _delegate.lock();
    if (!d) return;
    _page = std::make_shared<LandingPage>(link, base::bindWeak(this, &QuattroBanner::landingPageFinished));
    d->adViewWantsToShowLandingPage(*this, _page);
}

void QuattroBanner::landingPageFinished() {
    // Emptied before the delegate is told, so a touch handled inside that call can open a new
    // page. The local pointer keeps the old page alive until the call returns.
    auto page = std::exchange(_page, nullptr);
    if (auto d = _delegate.lock()) d->adViewDidFinishWithLandingPage(*this, page);
}

}  // namespace platform::adnetworks
