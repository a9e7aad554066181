#pragma once
#include <memory>
#include <string>

#include "platform/ui/NavigationController.h"

class VDRDownloadsViewControllrer;
class VDRProductsViewController;

// The store's own screens: one tab, "Downloads", a navigation stack whose
// root is the downloads screen. The products screen is made too but sits in
// no tab.
class VDRTabBarController : public platform::ui::TabBarController {
public:
    static std::shared_ptr<VDRTabBarController> init();
    std::string className() const override { return "VDRTabBarController"; }

    const std::shared_ptr<VDRProductsViewController>& productsViewController() const {
        return _productsViewController;
    }
    const std::shared_ptr<VDRDownloadsViewControllrer>& downloadsViewController() const {
        return _downloadsViewController;
    }

private:
    std::shared_ptr<VDRProductsViewController> _productsViewController;
    std::shared_ptr<VDRDownloadsViewControllrer> _downloadsViewController;
};
