/*
 * Shows a data source's items in a table and opens the URL of a tapped text item. Table and data
 * source can arrive in either order: loadView and setDataSource both call attachDataSource, which
 * does nothing until a table exists. The controller shares ownership of the data source, while the
 * table gets only a weak reference to it.
 */
#include "platform/toolkit/TableViewController.h"

#include "platform/toolkit/Navigator.h"
#include "platform/ui/Screen.h"

namespace platform::toolkit {

TableViewController::TableViewController(ui::TableViewStyle style) : _tableViewStyle(style) {}

std::shared_ptr<ui::TableView> TableViewController::tableView() {
    // Called for its side effect: loadView sets _tableView.
    if (!_tableView) view();
    return _tableView;
}

void TableViewController::loadView() {
    _tableView = std::make_shared<ui::TableView>(ui::Screen::applicationFrame(), _tableViewStyle);
    _tableView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    setView(_tableView);
    // The screen owns the table; a plain reference serves when the view is
    // made before the screen has a shared owner.
    _tableView->setDelegate(ui::delegateRef<ui::TableViewDelegate>(this));
    attachDataSource();
}

// The data source outlives the table, so the next loadView attaches it to the new one.
void TableViewController::viewDidUnload() {
    ModelViewController::viewDidUnload();
    _tableView.reset();
}

std::shared_ptr<TableViewDataSource> TableViewController::dataSource() {
    if (!_dataSource) model();  // createModel sets it
    return _dataSource;
}

void TableViewController::setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource) {
    // Setting the same object again reloads nothing, even if its items have changed.
    if (dataSource == _dataSource) return;
    _dataSource = dataSource;
    attachDataSource();
    setModel(dataSource ? dataSource->model() : nullptr);
    if (_tableView) _tableView->reloadData();
}

void TableViewController::attachDataSource() {
    if (_tableView) _tableView->setDataSource(ui::WeakRef<ui::TableViewDataSource>(_dataSource));
}

bool TableViewController::canShowModel() { return _dataSource != nullptr; }

void TableViewController::showModel(bool show) {
    ModelViewController::showModel(show);
    if (show && tableView()) {
        attachDataSource();
        _tableView->reloadData();
    }
}

void TableViewController::didSelectObject(const TableItem& item, const IndexPath&) {
    if (auto text = dynamic_cast<const TableTextItem*>(&item))
        if (text->URL()) Navigator::shared()->openURLAnimated(*text->URL(), true);
}

void TableViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const IndexPath& indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, true);
    // Reads the field and not dataSource(), so a tap never triggers the creation of a model.
    if (!_dataSource) return;
    if (auto item = _dataSource->itemAtIndexPath(indexPath)) didSelectObject(*item, indexPath);
}

}  // namespace platform::toolkit
