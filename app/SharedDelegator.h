#pragma once
#include <memory>
#include <optional>
#include <string>

#include "ads/mediation/Controllers/TXAAdManagerDelegate.h"

// The gallery application's answers to the ad manager: the publisher and
// zone under which the firm's ad server knows it (the settings
// "ads.publisherId" and "ads.zone"), the container at the top centre of the
// viewer's banner area, and a log line for each notice. One per process;
// its answers are safe from any thread.
class SharedDelegator : public TXAAdManagerDelegate {
public:
    static std::shared_ptr<SharedDelegator> getSharedInstance();

    std::optional<std::string> publisherId() override;
    std::optional<std::string> getZone() override;
    // TXAAnchorTop: the container's top edge on the point, centred across it.
    std::optional<std::int32_t> anchor() override;
    std::optional<platform::graphics::Point> anchorPoint() override;

    void adManagerViewDidChangeSizeFromOldSize(TXAAdManager& manager, platform::graphics::Size size,
                                               platform::graphics::Size oldSize) override;
    void adManagerFailedToLoad(TXAAdManager& manager, const std::string& networkKey) override;
    void adManagerDidLoad(TXAAdManager& manager, const std::string& networkKey) override;
    void adManagerAttemptingToLoad(TXAAdManager& manager, const std::string& networkKey) override;
    void adManagerDidLoadView(TXAAdManager& manager, const std::shared_ptr<platform::ui::View>& view) override;
};
