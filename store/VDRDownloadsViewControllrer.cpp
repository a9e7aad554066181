/*
 * Runs the downloads screen on a history of its own, with one table row for each entry in list
 * order. The history is read when the view loads, and saved and emptied when it unloads. A new
 * download enters the history first and the table second, at the top of both. The tab's image
 * arrives later through a callback that holds the controller weakly.
 */
#include "store/VDRDownloadsViewControllrer.h"

#include "ads/serving/ZT_ResourcesManager.h"
#include "ads/serving/ZT_ZentrelManager.h"
#include "platform/base/BindWeak.h"
#include "store/VDRDownloadHistoryItem.h"
#include "store/VDRDownloadsTableViewCell.h"

namespace ui = platform::ui;

std::shared_ptr<VDRDownloadsViewControllrer> VDRDownloadsViewControllrer::init() {
    auto c = std::make_shared<VDRDownloadsViewControllrer>();
    // The history's path is set and its loaded flag clear (the constructor),
    // so that the view's first load, here, reads the file.
    c->initTable();
    c->tabBarItem().setTitle("Downloads");
    c->tabBarItem().setTag(1);
    c->setTitle("Downloads");
    // The tab's image comes from the icon server without holding up the screen.
    ZT_ZentrelManager::current()->resourcesManager()->imageInBackground(
        &ZT_ResourcesManager::downloadsImage,
        platform::base::bindWeak(c, &VDRDownloadsViewControllrer::downloadsImageArrived));
    return c;
}

VDRDownloadsViewControllrer::VDRDownloadsViewControllrer() = default;

void VDRDownloadsViewControllrer::downloadsImageArrived(std::shared_ptr<platform::graphics::Image> image) {
    // Without an image the tab stays as it is.
    if (!image) return;
    tabBarItem().setImage(std::move(image));
    ui::setScreenNeedsDisplay();
}

void VDRDownloadsViewControllrer::viewDidLoad() { _history.loadHistory(); }

void VDRDownloadsViewControllrer::viewDidUnload() {
    // The save must come first: after the clear it would write an empty list over the file.
    _history.saveToDisk();
    _history.clear();
}

int VDRDownloadsViewControllrer::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(_history.downloadItems().size());
}

ui::TableViewCellRef VDRDownloadsViewControllrer::tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                                 const ui::IndexPath& indexPath) {
    // A new row each time: each row is its entry's progress receiver.
    auto cell = VDRDownloadsTableViewCell::init();
    const auto& items = _history.downloadItems();
    // A row outside the list gets a cell without data instead of a read past the end; the cast
    // keeps the comparison between signed numbers.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(items.size())) cell->setData(items[indexPath.row]);
    return cell;
}

std::optional<float> VDRDownloadsViewControllrer::tableViewHeightForRowAtIndexPath(ui::TableView&,
                                                                                   const ui::IndexPath&) {
    return VDRDownloadsTableViewCell::kRowHeight;
}

void VDRDownloadsViewControllrer::tableViewDidSelectRowAtIndexPath(ui::TableView& table,
                                                                   const ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, true);
}

// Goes by offset and not by row, so it works for an empty table too.
void VDRDownloadsViewControllrer::scrollToTop() { _table->setContentOffsetAnimated({0, 0}, true); }

// The entry returned is the one in the list, not a copy, so it can serve as the download's
// progress receiver.
std::shared_ptr<VDRDownloadHistoryItem> VDRDownloadsViewControllrer::addDownload(const VDRProduct& product) {
    auto item = _history.addDownload(product);
    // The table may ask for its row count during the insertion, so the history must already hold
    // the entry: with three before, it has to answer four.
    _table->insertRowsAtIndexPathsWithRowAnimation({{0, 0}}, ui::TableViewRowAnimation::None);
    return item;
}
