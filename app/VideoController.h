#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/base/RunLoop.h"
#include "platform/toolkit/ActivityLabel.h"
#include "platform/ui/TableViewController.h"

// The video list: the gallery server's rows, each but the last with an
// embedded video view, the last a link that opens through the navigator.
class VideoController : public platform::ui::TableViewController {
public:
    static constexpr const char* kBuildingText = "Building video list ...";
    static constexpr float kRowHeight = 100;

    std::string className() const override { return "VideoController"; }

    int numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(platform::ui::TableView& tableView,
                                                                int section) override;
    std::optional<float> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                          const platform::ui::IndexPath& indexPath) override;
    const std::shared_ptr<platform::toolkit::ActivityLabel>& listlabel() const { return _listlabel; }
    void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                          const platform::ui::IndexPath& indexPath) override;
    int tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
    void viewDidLoad() override;
    void handleTimer(platform::base::Timer& theTimer);
    void stopActivity();
    void showActivity();
    void loadView() override;
    void setListlabel(std::shared_ptr<platform::toolkit::ActivityLabel> label) { _listlabel = std::move(label); }
    platform::ui::TableViewCellRef tableViewCellForRowAtIndexPath(platform::ui::TableView& tableView,
                                                                  const platform::ui::IndexPath& indexPath) override;

    // True once a request of this screen got no answer at all (refused, timed
    // out): the screen then asks no more until it is opened again, so a
    // server that is down costs one time-out per opening.
    bool serverSilent() const { return _serverSilent; }

private:
    void fetchList();

    std::shared_ptr<platform::toolkit::ActivityLabel> _listlabel;
    bool _serverSilent = false;
};
