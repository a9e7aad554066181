/*
 * Makes a table that fills the screen's application frame and wires the controller to it as data
 * source and delegate. Any table passed to setTableView gets the same wiring before it becomes the
 * view.
 */
#include "platform/ui/TableViewController.h"

#include "platform/ui/Screen.h"

namespace platform::ui {

TableViewController::TableViewController(TableViewStyle style) : _style(style) {}

void TableViewController::loadView() {
    auto table = std::make_shared<TableView>(Screen::applicationFrame(), _style);
    table->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    setTableView(table);
}

std::shared_ptr<TableView> TableViewController::tableView() {
    // Null when the view is some other kind of view; viewWillAppear then leaves it alone.
    return std::dynamic_pointer_cast<TableView>(view());
}

void TableViewController::setTableView(std::shared_ptr<TableView> table) {
    if (!table) return;
    table->setDataSource(delegateRef<TableViewDataSource>(this));
    table->setDelegate(delegateRef<TableViewDelegate>(this));
    setView(table);
}

void TableViewController::viewWillAppear(bool animated) {
    auto table = tableView();
    if (!table) return;
    // The first appearance only loads; from the second on, a remaining selection is cleared.
    if (!_reloadedOnce) {
        _reloadedOnce = true;
        table->reloadData();
    } else if (auto sel = table->indexPathForSelectedRow()) {
        table->deselectRowAtIndexPathAnimated(*sel, animated);
    }
}

}  // namespace platform::ui
