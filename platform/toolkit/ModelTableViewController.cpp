/*
 * Connects a table view to a data source and lets the data source's model drive the screen. Table
 * and data source may arrive in either order: attachDataSource does nothing until the table
 * exists, and loadView calls it again. The controller holds the data source, while the table gets
 * only a weak reference.
 */
#include "platform/toolkit/ModelTableViewController.h"

#include "platform/toolkit/Navigator.h"
#include "platform/ui/Screen.h"

namespace platform::toolkit {

ModelTableViewController::ModelTableViewController(ui::TableViewStyle style) : _tableViewStyle(style) {}

std::shared_ptr<ui::TableView> ModelTableViewController::tableView() {
    if (!_tableView) view();
    return _tableView;
}

void ModelTableViewController::loadView() {
    _tableView = std::make_shared<ui::TableView>(ui::Screen::applicationFrame(), _tableViewStyle);
    _tableView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    setView(_tableView);
    // The screen owns the table; a plain reference serves when the view is
    // made before the screen has a shared owner.
    _tableView->setDelegate(ui::delegateRef<ui::TableViewDelegate>(this));
    attachDataSource();
}

void ModelTableViewController::viewDidUnload() {
    ModelViewController::viewDidUnload();
    _tableView.reset();
}

std::shared_ptr<TableViewDataSource> ModelTableViewController::dataSource() {
    // Still returns null when createModel sets no data source, or when a model already exists and
    // createModel is therefore not run.
    if (!_dataSource) model();  // createModel sets it
    return _dataSource;
}

void ModelTableViewController::setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource) {
    if (dataSource == _dataSource) return;
    // Stored before setModel, whose refresh can reach canShowModel and showModel, and both use the
    // new data source.
    _dataSource = dataSource;
    attachDataSource();
    setModel(dataSource ? dataSource->model() : nullptr);
    if (_tableView) _tableView->reloadData();
}

void ModelTableViewController::attachDataSource() {
    if (_tableView) _tableView->setDataSource(ui::WeakRef<ui::TableViewDataSource>(_dataSource));
}

// Without a data source the screen falls to its empty state, unless it is loading or has an error.
bool ModelTableViewController::canShowModel() { return _dataSource != nullptr; }

void ModelTableViewController::showModel(bool show) {
    ModelViewController::showModel(show);
    if (show && tableView()) {
        attachDataSource();
        _tableView->reloadData();
    }
}

void ModelTableViewController::didSelectObject(const TableItem& item, const IndexPath&) {
    if (auto text = dynamic_cast<const TableTextItem*>(&item))
        if (text->URL()) Navigator::shared()->openURLAnimated(*text->URL(), true);
}

void ModelTableViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const IndexPath& indexPath) {
    // Comes before the checks so that the row loses its selection even when there is no item to
    // act on.
    table.deselectRowAtIndexPathAnimated(indexPath, true);
    if (!_dataSource) return;
    if (auto item = _dataSource->itemAtIndexPath(indexPath)) didSelectObject(*item, indexPath);
}

}  // namespace platform::toolkit
