/*
 * Shows the store's product table as rows and reports the state of the list request in a label and
 * a spinner. Counts and records are read from the manager's shared holder on each call and not
 * kept here, so a row number is directly an index into that holder. A tap looks up the same index
 * and opens a detail screen.
 */
#include "store/VDRProductsViewController.h"

#include "platform/graphics/Font.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "store/VDRClearLabel.h"
#include "store/VDRProductDetailViewController.h"
#include "store/VDRProductsHolder.h"
#include "store/VDRProductsTableViewCell.h"
#include "store/VendraManager.h"

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;
namespace ui = platform::ui;

std::shared_ptr<VDRProductsViewController> VDRProductsViewController::init() {
    auto c = std::make_shared<VDRProductsViewController>();
    c->initTable();
    c->tabBarItem().setTitle("Products");
    c->tabBarItem().setTag(0);
    c->setTitle("Products");
    auto v = c->view();
    v->setBackgroundColor(Color::gray());
    c->_statusLabel = VDRClearLabel({30, 150, 260, 30}, Font::systemFont(14));
    c->_statusLabel->setNumberOfLines(2);
    c->_statusLabel->setTextAlignment(ui::TextAlignment::Center);
    c->_activityIndicator =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray, Rect{150, 120, 25, 25});
    // Together with the stopAnimating below, this keeps the spinner out of sight until
    // sendingRequest starts it.
    c->_activityIndicator->setHidesWhenStopped(true);
    v->addSubview(c->_statusLabel);
    v->addSubview(c->_activityIndicator);
    c->_activityIndicator->stopAnimating();
    return c;
}

int VDRProductsViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    // All products are in section 0; other sections are empty.
    return section == 0 ? VendraManager::current()->productsHolder()->count() : 0;
}

ui::TableViewCellRef VDRProductsViewController::tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                               const ui::IndexPath& indexPath) {
    auto cell = VDRProductsTableViewCell::init();
    // The row count and this lookup lock the holder separately, so the table may change in
    // between. An index that no longer exists then gives null, which setData accepts.
    cell->setData(VendraManager::current()->productsHolder()->productAtIndex(indexPath.row));
    return cell;
}

std::optional<float> VDRProductsViewController::tableViewHeightForRowAtIndexPath(ui::TableView&,
                                                                                 const ui::IndexPath&) {
    return VDRProductsTableViewCell::kRowHeight;
}

void VDRProductsViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table,
                                                                 const ui::IndexPath& indexPath) {
    auto detail = VDRProductDetailViewController::init();
    detail->setData(VendraManager::current()->productsHolder()->productAtIndex(indexPath.row));
    if (auto nav = navigationController()) nav->pushViewControllerAnimated(detail, true);
    // Runs even when there is no navigation controller to push on, so the row does not stay
    // highlighted after the tap.
    table.deselectRowAtIndexPathAnimated(indexPath, false);
}

// Needs the label and spinner that init makes, so it must not be called on an object built by the
// constructor alone. The label is unhidden here in case it was hidden since the last request.
void VDRProductsViewController::sendingRequest() {
    _statusLabel->setHidden(false);
    _activityIndicator->startAnimating();
    _statusLabel->setText("Requesting list of products");
}

void VDRProductsViewController::productsRequestFailed() { _statusLabel->setText("Failed to get products list"); }
