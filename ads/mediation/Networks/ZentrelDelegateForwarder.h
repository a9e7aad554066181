#pragma once
#include <memory>

#include "ads/serving/ZentrelDelegate.h"

// A banner delegate that hands every question and notice on to the delegate
// that target() names at that moment; with none, the questions answer nil
// and the notices go nowhere. Safe from any thread as far as target() is.
class ZentrelDelegateForwarder : public ZentrelDelegate {
public:
    std::optional<std::string> getZone() override;
    std::optional<std::string> publisherId() override;
    std::optional<std::string> ipAddress() override;
    std::optional<bool> isCloseButtonVisible() override;
    std::optional<std::string> searchString() override;
    std::optional<std::string> gender() override;
    std::optional<ZT_Date> dateOfBirth() override;
    std::optional<std::string> areaCode() override;
    std::optional<std::string> postalCode() override;
    std::optional<ZentrelLocationCoordinate> locationInfo() override;
    std::optional<platform::graphics::Color> adTextColor() override;
    std::optional<platform::graphics::Color> adBackgroundColor() override;
    std::optional<std::string> noTrack() override;
    std::optional<std::string> debugFlags() override;
    std::optional<ZT_List> keywords() override;
    std::optional<ZT_List> category() override;
    std::optional<std::vector<std::string>> adSizes() override;
    std::optional<std::string> placement() override;
    std::optional<std::string> crParms() override;
    std::optional<std::string> pubTargeting() override;

    void requestWasThrottled() override;
    void showCustomAd(const std::optional<std::string>& instruction) override;
    void adSizeChanged(platform::graphics::Size size) override;
    void didDismissFullScreenView() override;
    void willDisplayFullScreenView() override;
    void didFailToReceiveAd(const std::shared_ptr<ZentrelView>& view) override;
    void didReceiveAd(const std::shared_ptr<ZentrelView>& view) override;

protected:
    virtual std::shared_ptr<ZentrelDelegate> target() const = 0;
};
