/*
 * Wires up the store's tab bar: the screens are made first, then a navigation stack around the
 * downloads screen, which gets its tab item before it is set as the only tab.
 */
#include "store/VDRTabBarController.h"

#include "store/VDRDownloadsViewControllrer.h"
#include "store/VDRProductsViewController.h"

std::shared_ptr<VDRTabBarController> VDRTabBarController::init() {
    auto c = std::make_shared<VDRTabBarController>();
    c->_productsViewController = VDRProductsViewController::init();
    c->_downloadsViewController = VDRDownloadsViewControllrer::init();
    auto navigation = std::make_shared<platform::ui::NavigationController>(c->_downloadsViewController);
    // The tab shows the downloads screen's own item.
    navigation->setTabBarItem(c->_downloadsViewController->tabBarItemRef());
    c->setViewControllers({navigation});
    return c;
}
