/*
 * Answers an ad manager's questions about publisher, zone and placement, and logs what it reports
 * about loading. One instance serves the whole process and is obtained through getSharedInstance.
 * It has no state of its own in these methods: the ids come from the settings and the placement is
 * constant.
 */
#include "app/SharedDelegator.h"

#include <mutex>

#include "ads/mediation/Other/TXAAdView.h"
#include "platform/base/Log.h"
#include "platform/base/ProcessWide.h"
#include "platform/system/Settings.h"

std::shared_ptr<SharedDelegator> SharedDelegator::getSharedInstance() {
    return platform::base::processWide<SharedDelegator>(platform::base::ResetLayer::Subsystem, "shared delegator",
                                                        [] { return std::make_shared<SharedDelegator>(); });
}

// Looked up on each call and returned as the settings give it, so callers must handle an optional
// without a value.
std::optional<std::string> SharedDelegator::publisherId() { return platform::system::Settings::get("ads.publisherId"); }

std::optional<std::string> SharedDelegator::getZone() { return platform::system::Settings::get("ads.zone"); }

// Placement is fixed here and in anchorPoint, whatever the screen size.
std::optional<std::int32_t> SharedDelegator::anchor() { return TXAAnchorTop; }

std::optional<platform::graphics::Point> SharedDelegator::anchorPoint() { return platform::graphics::Point{160, 0}; }

// The new size comes first, in the parameters and in the log line.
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

// The view is neither kept nor added to a screen here.
void SharedDelegator::adManagerDidLoadView(TXAAdManager&, const std::shared_ptr<platform::ui::View>&) {
    platform::base::log("SharedDelegator: did load view");
}
