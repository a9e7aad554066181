#pragma once
#include <memory>

#include "platform/toolkit/ModelViewController.h"
#include "platform/toolkit/TableDataSource.h"
#include "platform/ui/TableViewController.h"

namespace platform::toolkit {

// A model-driven screen that owns a table view and shows the items of its
// data source; the data source's model is the screen's model. A tap on a row
// whose item carries a URL opens that URL with the navigator, animated.
class ModelTableViewController : public ModelViewController, public ui::TableViewDelegate {
public:
    explicit ModelTableViewController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
    std::string className() const override { return "ModelTableViewController"; }

    std::shared_ptr<ui::TableView> tableView();
    ui::TableViewStyle tableViewStyle() const { return _tableViewStyle; }
    // Takes effect when the table is made (before the view loads).
    void setTableViewStyle(ui::TableViewStyle style) { _tableViewStyle = style; }

    // The data source, made on first use through `createModel`.
    std::shared_ptr<TableViewDataSource> dataSource();
    void setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource);

    void loadView() override;
    void viewDidUnload() override;
    void showModel(bool show) override;
    bool canShowModel() override;

    // What a row tap does with its item.
    virtual void didSelectObject(const TableItem& item, const IndexPath& indexPath);
    void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const IndexPath& indexPath) override;

private:
    void attachDataSource();

    ui::TableViewStyle _tableViewStyle;
    std::shared_ptr<ui::TableView> _tableView;
    std::shared_ptr<TableViewDataSource> _dataSource;
};

}  // namespace platform::toolkit
