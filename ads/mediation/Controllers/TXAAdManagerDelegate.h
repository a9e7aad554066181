#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Geometry.h"

class TXAAdManager;
namespace platform::ui {
class View;
}

// What the host of the ad manager supplies. The two identifiers are asked
// on the ad-serving client's queue thread as well as the main thread; every
// notice comes on the main thread. Optional getters answer std::nullopt when
// they have nothing to say (the manager then takes its default); optional
// notices do nothing unless overridden.
class TXAAdManagerDelegate {
public:
    virtual ~TXAAdManagerDelegate() = default;

    virtual std::optional<std::string> getZone() = 0;
    virtual std::optional<std::string> publisherId() = 0;

    // Default YES.
    virtual std::optional<bool> respondsToInterfaceOrientation() { return std::nullopt; }
    // Default (0, 0), in the container's superview's coordinates.
    virtual std::optional<platform::graphics::Point> anchorPoint() { return std::nullopt; }
    // A TXAAnchor bit set; default 6 (top and left).
    virtual std::optional<std::int32_t> anchor() { return std::nullopt; }

    // The firm's server refused a refresh as too early; the object is always nil.
    virtual void adManagerRequestThrottled(TXAAdManager& /*manager*/, std::nullptr_t /*object*/) {}
    virtual void adManagerFailedToLoad(TXAAdManager& /*manager*/, const std::string& /*networkKey*/) {}
    virtual void adManagerDidLoad(TXAAdManager& /*manager*/, const std::string& /*networkKey*/) {}
    virtual void adManagerAdNetworkControllerDismissFullScreen(TXAAdManager& /*manager*/,
                                                               const std::string& /*networkKey*/) {}
    virtual void adManagerAdNetworkControllerPresentFullScreen(TXAAdManager& /*manager*/,
                                                               const std::string& /*networkKey*/) {}
    virtual void adManagerAttemptingToLoad(TXAAdManager& /*manager*/, const std::string& /*networkKey*/) {}
    virtual void adManagerViewDidChangeSizeFromOldSize(TXAAdManager& /*manager*/, platform::graphics::Size /*size*/,
                                                       platform::graphics::Size /*oldSize*/) {}
    // Declared for hosts; the manager never sends it.
    virtual void adManagerDidLoadView(TXAAdManager& /*manager*/, const std::shared_ptr<platform::ui::View>& /*view*/) {}
};
