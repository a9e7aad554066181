#pragma once
#include <memory>
#include <string>

#include "platform/ui/TableView.h"
#include "store/VDRViewControllerBase.h"

// A store screen whose view holds a table filling it; the screen is the
// table's data source and delegate. By itself it shows no rows.
class VDRRootViewControllerBase : public VDRViewControllerBase,
                                  public platform::ui::TableViewDataSource,
                                  public platform::ui::TableViewDelegate {
public:
    std::string className() const override { return "VDRRootViewControllerBase"; }

    // A plain view with the table over the whole of it.
    void loadView() override;

    int tableViewNumberOfRowsInSection(platform::ui::TableView&, int) override { return 0; }
    platform::ui::TableViewCellRef tableViewCellForRowAtIndexPath(platform::ui::TableView&,
                                                                  const platform::ui::IndexPath&) override {
        return nullptr;
    }

    const std::shared_ptr<platform::ui::TableView>& table() const { return _table; }

protected:
    // The Done button and the table, then the view is loaded (so a
    // subclass's viewDidLoad runs inside this step).
    void initTable();

    std::shared_ptr<platform::ui::TableView> _table;
};
