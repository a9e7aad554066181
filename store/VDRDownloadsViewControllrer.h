#pragma once
#include <memory>
#include <optional>
#include <string>

#include "store/VDRDownloadHistory.h"
#include "store/VDRRootViewControllerBase.h"

class VDRDownloadHistoryItem;
class VDRProduct;

// The downloads screen: one row per entry of the download history, which is
// read from its file each time the view loads and written back when the view
// unloads. Its tab is "Downloads" with the icon server's downloads image.
class VDRDownloadsViewControllrer : public VDRRootViewControllerBase {
public:
    static std::shared_ptr<VDRDownloadsViewControllrer> init();
    // The history file below Documents, not read yet.
    VDRDownloadsViewControllrer();
    std::string className() const override { return "VDRDownloadsViewControllrer"; }

    void viewDidLoad() override;
    void viewDidUnload() override;

    int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
    platform::ui::TableViewCellRef tableViewCellForRowAtIndexPath(platform::ui::TableView&,
                                                                  const platform::ui::IndexPath& indexPath) override;
    std::optional<float> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                          const platform::ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                          const platform::ui::IndexPath& indexPath) override;

    void scrollToTop();
    // A new entry for the product, first in the list and as row 0.
    std::shared_ptr<VDRDownloadHistoryItem> addDownload(const VDRProduct& product);

    VDRDownloadHistory& history() { return _history; }

private:
    void downloadsImageArrived(std::shared_ptr<platform::graphics::Image> image);

    VDRDownloadHistory _history;
};
