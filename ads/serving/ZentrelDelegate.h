#pragma once
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "ads/serving/ZT_Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

class ZentrelView;

// A place on earth, in degrees.
struct ZentrelLocationCoordinate {
    double latitude = 0;
    double longitude = 0;
};

// What the host of a banner view supplies. Optional getters answer
// std::nullopt when they have nothing to say (the client then uses its
// default); optional notices do nothing unless overridden. Getters may be
// asked on the client's operation-queue thread as well as the main thread.
class ZentrelDelegate {
public:
    virtual ~ZentrelDelegate() = default;

    virtual std::optional<std::string> getZone() = 0;
    virtual std::optional<std::string> publisherId() = 0;

    virtual std::optional<std::string> ipAddress() { return std::nullopt; }
    virtual std::optional<bool> isCloseButtonVisible() { return std::nullopt; }
    virtual std::optional<std::string> searchString() { return std::nullopt; }
    virtual std::optional<std::string> gender() { return std::nullopt; }
    virtual std::optional<ZT_Date> dateOfBirth() { return std::nullopt; }
    virtual std::optional<std::string> areaCode() { return std::nullopt; }
    virtual std::optional<std::string> postalCode() { return std::nullopt; }
    virtual std::optional<ZentrelLocationCoordinate> locationInfo() { return std::nullopt; }
    virtual std::optional<platform::graphics::Color> adTextColor() { return std::nullopt; }
    virtual std::optional<platform::graphics::Color> adBackgroundColor() { return std::nullopt; }
    virtual std::optional<std::string> noTrack() { return std::nullopt; }
    virtual std::optional<std::string> debugFlags() { return std::nullopt; }
    virtual std::optional<ZT_List> keywords() { return std::nullopt; }
    virtual std::optional<ZT_List> category() { return std::nullopt; }
    virtual std::optional<std::vector<std::string>> adSizes() { return std::nullopt; }
    virtual std::optional<std::string> placement() { return std::nullopt; }
    virtual std::optional<std::string> crParms() { return std::nullopt; }
    virtual std::optional<std::string> pubTargeting() { return std::nullopt; }

    virtual void requestWasThrottled() {}
    // The custom-ad instruction of a candidate of another network.
    virtual void showCustomAd(const std::optional<std::string>& /*instruction*/) {}
    virtual void adSizeChanged(platform::graphics::Size /*size*/) {}
    virtual void didDismissFullScreenView() {}
    virtual void willDisplayFullScreenView() {}
    virtual void didFailToReceiveAd(const std::shared_ptr<ZentrelView>& /*view*/) {}
    virtual void didReceiveAd(const std::shared_ptr<ZentrelView>& /*view*/) {}
};
