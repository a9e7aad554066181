#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/serving/ZentrelDelegate.h"

// The one way the client talks to a banner's delegate: it supplies the
// defaults of unanswered getters, lets the server's colours come first and
// delivers the notices. Holds neither the delegate nor the view.
class ZT_ZentrelDelegateWrapper {
public:
    // Both are checked for nil ("delegate", "view").
    ZT_ZentrelDelegateWrapper(const std::shared_ptr<ZentrelDelegate>& delegate,
                              const std::shared_ptr<ZentrelView>& view);

    static std::vector<std::string> defaultAdSizes();

    std::string getIpAddress() const;
    bool getIsCloseButtonVisible() const;
    std::optional<std::string> getSearchString() const;
    std::optional<std::string> getGender() const;
    std::optional<ZT_Date> getDateOfBirth() const;
    std::optional<std::string> getAreaCode() const;
    std::optional<std::string> getPostalCode() const;
    // "%F, %F" of latitude and longitude, each rounded through a float.
    std::optional<std::string> getLocationInfo() const;
    platform::graphics::Color getAdTextColor() const;
    platform::graphics::Color getAdBackgroundColor() const;
    std::string getPlacement() const;
    std::optional<std::string> getZone() const;
    std::optional<std::string> getCrParms() const;
    std::optional<std::string> getPubTargeting() const;
    std::optional<ZT_List> getKeywords() const;
    std::string getNoTrack() const;
    std::string getDebugFlags() const;
    std::optional<ZT_List> getCategory() const;
    std::vector<std::string> getAdSizes() const;
    std::optional<std::string> getPublisherId() const;

    void callRequestWasThrottled() const;
    // Through the main run loop, after the caller's work there has returned.
    void callShowCustomAd(const std::optional<std::string>& instruction) const;
    void callAdSizeChanged(platform::graphics::Size size) const;
    void callDidDismissFullScreenView() const;
    void callWillDisplayFullScreenView() const;
    void callDidFailToReceiveAd() const;
    void callDidReceiveAd() const;

private:
    std::weak_ptr<ZentrelDelegate> _delegate;
    std::weak_ptr<ZentrelView> _view;
};
