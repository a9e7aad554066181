#pragma once
#include <memory>
#include <optional>
#include <string>

#include "store/VDRRootViewControllerBase.h"

namespace platform::ui {
class ActivityIndicatorView;
class Label;
}  // namespace platform::ui

// The products screen: one row per record of the store's product table; a
// tapped row opens the product's detail screen on the navigation stack.
class VDRProductsViewController : public VDRRootViewControllerBase {
public:
    static std::shared_ptr<VDRProductsViewController> init();
    std::string className() const override { return "VDRProductsViewController"; }

    int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
    platform::ui::TableViewCellRef tableViewCellForRowAtIndexPath(platform::ui::TableView&,
                                                                  const platform::ui::IndexPath& indexPath) override;
    std::optional<float> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                          const platform::ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                          const platform::ui::IndexPath& indexPath) override;

    // "Requesting list of products" with the spinner turning.
    void sendingRequest();
    // "Failed to get products list".
    void productsRequestFailed();

    const std::shared_ptr<platform::ui::Label>& statusLabel() const { return _statusLabel; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const {
        return _activityIndicator;
    }

private:
    std::shared_ptr<platform::ui::Label> _statusLabel;
    std::shared_ptr<platform::ui::ActivityIndicatorView> _activityIndicator;
};
