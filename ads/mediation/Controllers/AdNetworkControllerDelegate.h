#pragma once
#include <memory>

#include "platform/graphics/Geometry.h"

class TXAAdNetworkController;
namespace platform::ui {
class View;
}

// What a network adapter tells the ad manager, and asks it. The notices do
// nothing unless overridden; the three questions must be answered.
class AdNetworkControllerDelegate {
public:
    virtual ~AdNetworkControllerDelegate() = default;

    virtual void adNetworkControllerDidReceiveAd(TXAAdNetworkController& /*adapter*/,
                                                 const std::shared_ptr<platform::ui::View>& /*view*/) {}
    virtual void adNetworkControllerDidFailToReceiveAd(TXAAdNetworkController& /*adapter*/,
                                                       const std::shared_ptr<platform::ui::View>& /*view*/) {}
    // A success dropped as a stray response (another network was asked since).
    virtual void adNetworkControllerDidDropStrayAd(TXAAdNetworkController& /*adapter*/) {}
    virtual void adNetworkControllerPresentFullScreen(TXAAdNetworkController& /*adapter*/) {}
    virtual void adNetworkControllerDismissFullScreen(TXAAdNetworkController& /*adapter*/) {}
    virtual void adNetworkControllerDidChangedViewSize(TXAAdNetworkController& /*adapter*/,
                                                       platform::graphics::Size /*size*/) {}

    // The device's orientation, 0 to 6 as the system reports it.
    virtual int currentOrientation() = 0;
    // Whether adapters may take their landscape sizes.
    virtual bool respondsToInterfaceOrientation() = 0;
    // The container that holds the adapters' views.
    virtual std::shared_ptr<platform::ui::View> view() = 0;
};
