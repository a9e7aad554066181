#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/toolkit/ModelViewController.h"
#include "platform/toolkit/Photo.h"
#include "platform/toolkit/URLImageView.h"
#include "platform/ui/Control.h"
#include "platform/ui/TableView.h"

namespace platform::toolkit {

class ThumbsViewController;

// Answers of the thumbnail grid's delegate.
class ThumbsViewControllerDelegate {
public:
    virtual ~ThumbsViewControllerDelegate() = default;
    virtual void thumbsViewControllerDidSelectPhoto(ThumbsViewController&, const std::shared_ptr<Photo>&) {}
    // Unanswered: yes.
    virtual std::optional<bool> thumbsViewControllerShouldNavigateToPhoto(ThumbsViewController&,
                                                                          const std::shared_ptr<Photo>&) {
        return std::nullopt;
    }
};

// One thumbnail of the grid: a photo's version 4, tappable.
class ThumbView : public ui::Control {
public:
    explicit ThumbView(const graphics::Rect& frame);
    std::string className() const override { return "ThumbView"; }
    void didInit() override;
    void setPhoto(const std::shared_ptr<Photo>& photo);
    const std::shared_ptr<Photo>& photo() const { return _photo; }
    URLImageView& imageView() { return *_image; }
    void layoutSubviews() override;

private:
    std::shared_ptr<Photo> _photo;
    std::shared_ptr<URLImageView> _image;
};

// The thumbnail grid: the photos of a source in rows of four, with a row
// to load more when the source has more than it loaded. A tap tells the
// delegate which photo was picked.
class ThumbsViewController : public ModelViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate {
public:
    static constexpr int kColumns = 4;
    static constexpr float kThumbSize = 75;
    static constexpr float kSpacing = 4;

    explicit ThumbsViewController(ui::WeakRef<ThumbsViewControllerDelegate> delegate = nullptr);
    std::string className() const override { return "ThumbsViewController"; }

    void setDelegate(ui::WeakRef<ThumbsViewControllerDelegate> delegate) { _delegate = delegate; }
    std::shared_ptr<ThumbsViewControllerDelegate> delegate() const { return _delegate.lock(); }
    // Takes the source (and its title) as the screen's model.
    void setPhotoSource(const std::shared_ptr<PhotoSource>& source);
    const std::shared_ptr<PhotoSource>& photoSource() const { return _photoSource; }

    std::shared_ptr<ui::TableView> tableView();
    // Thumbnails on screen now, by photo index.
    std::vector<std::pair<int, std::shared_ptr<ThumbView>>> visibleThumbs() const;
    // What a tap on the photo's thumbnail does.
    void selectPhoto(const std::shared_ptr<Photo>& photo);
    bool hasLoadMoreRow() const;

    // Rotation: the toolkit's own answer unless an application set one; the
    // end of a rotation relays the grid unless the application ignores it.
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;
    static void setRotationAnswer(std::function<bool(ui::InterfaceOrientation)> answer);
    static void setIgnoresRotationEnd(bool ignores);

    void loadView() override;
    void viewDidUnload() override;
    bool canShowModel() override;
    bool shouldLoad() override;
    void showModel(bool show) override;
    void showEmpty(bool show) override;
    void showError(bool show) override;
    void showLoading(bool show) override;
    void didLoadModel(bool firstTime) override;

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    ui::TableViewCellRef tableViewCellForRowAtIndexPath(ui::TableView&, const IndexPath& indexPath) override;
    std::optional<float> tableViewHeightForRowAtIndexPath(ui::TableView&, const IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const IndexPath& indexPath) override;

private:
    void showStatusText(const std::optional<std::string>& text);
    int photoRows() const;
    void thumbTapped(const std::weak_ptr<Photo>& photo);

    ui::WeakRef<ThumbsViewControllerDelegate> _delegate;
    std::shared_ptr<PhotoSource> _photoSource;
    std::shared_ptr<ui::TableView> _tableView;
    std::shared_ptr<ui::View> _statusLabel;
    struct RowThumbs {
        int row;
        std::vector<std::weak_ptr<ThumbView>> thumbs;
    };
    std::vector<RowThumbs> _rows;
};

}  // namespace platform::toolkit
