#pragma once
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class VDRDownloadHistoryItem;
namespace platform::ui {
class ActivityIndicatorView;
class Label;
class ProgressView;
}  // namespace platform::ui

// A row of the downloads screen (65 points high): the entry's title and
// display date, and its state: downloading (the bar and "downloading..."),
// unpacking (the spinner and "decompressing...") or finished (a checkmark).
class VDRDownloadsTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr float kRowHeight = 65;

    static std::shared_ptr<VDRDownloadsTableViewCell> init();
    VDRDownloadsTableViewCell();
    std::string className() const override { return "VDRDownloadsTableViewCell"; }

    // Shows the entry: finished when it is, else downloading.
    void setData(const std::shared_ptr<VDRDownloadHistoryItem>& item);
    void resetProgress();
    void downloadDone();
    void processingDone();
    // 2.0 and more: unpacked; 1.0 and more: transferred; below: the bar's value.
    void setProgress(float progress);

    const std::shared_ptr<platform::ui::Label>& title() const { return _title; }
    const std::shared_ptr<platform::ui::Label>& dateView() const { return _dateView; }
    const std::shared_ptr<platform::ui::Label>& processing() const { return _processing; }
    const std::shared_ptr<platform::ui::ProgressView>& progressView() const { return _progressView; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityView() const { return _activityView; }
    const std::shared_ptr<platform::ui::View>& iconContainer() const { return _iconContainer; }
    const std::shared_ptr<VDRDownloadHistoryItem>& item() const { return _item; }

private:
    std::shared_ptr<platform::ui::Label> _title;
    std::shared_ptr<platform::ui::Label> _dateView;
    std::shared_ptr<platform::ui::Label> _processing;
    std::shared_ptr<platform::ui::ProgressView> _progressView;
    std::shared_ptr<platform::ui::ActivityIndicatorView> _activityView;
    std::shared_ptr<platform::ui::View> _iconContainer;  // no view is made for it
    std::shared_ptr<VDRDownloadHistoryItem> _item;
};
