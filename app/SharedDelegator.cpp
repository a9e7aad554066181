#include "app/SharedDelegator.h"

#include <mutex>

#include "ads/mediation/Other/TXAAdView.h"
#include "platform/base/Log.h"
#include "platform/base/ResetRegistry.h"
#include "platform/system/Settings.h"

namespace {
std::mutex gMutex;
std::shared_ptr<SharedDelegator> gInstance;
const bool kReset = platform::base::ResetRegistry::add(platform::base::ResetLayer::Subsystem, "shared delegator", [] {
    std::lock_guard lock(gMutex);
    gInstance.reset();
});
}  // namespace

std::shared_ptr<SharedDelegator> SharedDelegator::getSharedInstance() {
    std::lock_guard lock(gMutex);
    if (!gInstance) gInstance = std::make_shared<SharedDelegator>();
    return gInstance;
}

std::optional<std::string> SharedDelegator::publisherId() { return platform::system::Settings::get("ads.publisherId"); }

std::optional<std::string> SharedDelegator::getZone() { return platform::system::Settings::get("ads.zone"); }

std::optional<std::int32_t> SharedDelegator::anchor() { return TXAAnchorTop; }

std::optional<platform::graphics::Point> SharedDelegator::anchorPoint() { return platform::graphics::Point{160, 0}; }

void SharedDelegator::adManagerViewDidChangeSizeFromOldSize(TXAAdManager&, platform::graphics::Size size,
                                                            platform::graphics::Size oldSize) {
    platform::base::logf("SharedDelegator: ad view size changed to %gx%g from %gx%g", size.width, size.height,
                         oldSize.width, oldSize.height);
}

void SharedDelegator::adManagerFailedToLoad(TXAAdManager&, const std::string& networkKey) {
    platform::base::logf("SharedDelegator: failed to load %@", networkKey);
}

void SharedDelegator::adManagerDidLoad(TXAAdManager&, const std::string& networkKey) {
    platform::base::logf("SharedDelegator: did load %@", networkKey);
}

void SharedDelegator::adManagerAttemptingToLoad(TXAAdManager&, const std::string& networkKey) {
    platform::base::logf("SharedDelegator: attempting to load %@", networkKey);
}

void SharedDelegator::adManagerDidLoadView(TXAAdManager&, const std::shared_ptr<platform::ui::View>&) {
    platform::base::log("SharedDelegator: did load view");
}
