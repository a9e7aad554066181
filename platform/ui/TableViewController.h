#pragma once
#include <memory>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

// A screen whose view is a table; it is the table's data source and
// delegate. Portrait only by default, like every screen.
class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain);
    std::string className() const override { return "TableViewController"; }

    std::shared_ptr<TableView> tableView();
    void setTableView(std::shared_ptr<TableView> table);
    TableViewStyle tableViewStyle() const { return _style; }

    void loadView() override;
    // Reloads the first time and clears the selection when coming back.
    void viewWillAppear(bool animated) override;

    int tableViewNumberOfRowsInSection(TableView&, int) override { return 0; }
    TableViewCellRef tableViewCellForRowAtIndexPath(TableView&, const IndexPath&) override { return nullptr; }

private:
    TableViewStyle _style;
    bool _reloadedOnce = false;
};

}  // namespace platform::ui
