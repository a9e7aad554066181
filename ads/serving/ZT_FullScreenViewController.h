#pragma once
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

class ZT_FullScreenView;
class ZT_ZentrelDelegateWrapper;

// Builds the in-app browser's full-screen view and passes the address on.
// It is never presented: only its view goes into the overlay window.
class ZT_FullScreenViewController : public platform::ui::ViewController {
public:
    // A nil wrapper fails the argument check "zentrelDelegateWrapper".
    static std::shared_ptr<ZT_FullScreenViewController> initWithZentrelDelegateWrapper(
        const std::shared_ptr<ZT_ZentrelDelegateWrapper>& wrapper);
    std::string className() const override { return "ZT_FullScreenViewController"; }

    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation) override { return false; }
    void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) override;
    void openUrl(const std::string& url);
    std::shared_ptr<ZT_FullScreenView> fullScreenView();
};
