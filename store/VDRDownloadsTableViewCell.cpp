/*
 * Lays out the row of one download and switches it between its states. setData ties the row to an
 * entry and picks the finished or the downloading look; from then on setProgress moves it along by
 * value. The row owns its entry, while a downloading entry refers back to the row only weakly, so
 * the two do not keep each other alive.
 */
#include "store/VDRDownloadsTableViewCell.h"

#include "platform/graphics/Font.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ProgressView.h"
#include "store/VDRClearLabel.h"
#include "store/VDRDownloadHistoryItem.h"

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;
namespace ui = platform::ui;

std::shared_ptr<VDRDownloadsTableViewCell> VDRDownloadsTableViewCell::init() {
    return platform::ui::make<VDRDownloadsTableViewCell>();
}

VDRDownloadsTableViewCell::VDRDownloadsTableViewCell() {
    _title = VDRClearLabel({60, 10, 150, 20}, Font::boldSystemFont(18));
    _activityView = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray,
                                                                Rect{290, 20, 25, 25});
    // The spinner thus shows only while it runs, and stopping it is enough to hide it.
    _activityView->setHidesWhenStopped(true);
    _progressView = std::make_shared<ui::ProgressView>(Rect{60, 50, 250, 10});
    _dateView = VDRClearLabel({200, 5, 150, 10}, Font::systemFont(12));
    _processing = VDRClearLabel({200, 20, 100, 12}, Font::systemFont(12));
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{_title, _activityView, _progressView,
                                                                         _dateView, _processing})
        contentView().addSubview(v);
}

void VDRDownloadsTableViewCell::setData(const std::shared_ptr<VDRDownloadHistoryItem>& item) {
    if (!item) return;
    _title->setText(item->title().value_or(""));
    _dateView->setText(item->dateDisplay().value_or(""));
    // Set before the state is chosen, because both branches work on _item.
    _item = item;
    if (item->finished())
        processingDone();
    else
        resetProgress();
}

void VDRDownloadsTableViewCell::resetProgress() {
    // weak_from_this yields the row only once a shared pointer owns it, so this cannot be done in
    // the constructor.
    if (_item) _item->setProgressDelegate(std::static_pointer_cast<VDRDownloadsTableViewCell>(weak_from_this().lock()));
    _progressView->setHidden(false);
    setAccessoryType(ui::TableViewCellAccessoryType::None);
    _processing->setText("downloading...");
    _processing->setTextColor(Color::black());
    _processing->setFont(Font::systemFont(12));
}

void VDRDownloadsTableViewCell::downloadDone() {
    _progressView->setHidden(true);
    _activityView->startAnimating();
    _processing->setHidden(false);
    _processing->setText("decompressing...");
}

void VDRDownloadsTableViewCell::processingDone() {
    // The entry is marked too, so that a new row made for it later starts out finished.
    if (_item) _item->setFinished(true);
    _activityView->stopAnimating();
    _progressView->setHidden(true);
    _processing->setHidden(true);
    setAccessoryType(ui::TableViewCellAccessoryType::Checkmark);
    _processing->setText("done");
    _processing->setTextColor(Color::green());
    _processing->setFont(Font::boldSystemFont(12));
}

void VDRDownloadsTableViewCell::setProgress(float progress) {
    // Tested from the highest value down, since 2.0 would pass the second test as well: 0.4 moves
    // the bar, 1.5 shows unpacking, 2.0 ends it.
    if (progress >= 2.0f)
        processingDone();
    else if (progress >= 1.0f)
        downloadDone();
    else
        _progressView->setProgress(progress);
}
