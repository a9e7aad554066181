/*
 * Lets the user pick a picture from a list of albums, or code pick one by path. The picker is a
 * navigation controller whose first screen lists the albums; a row pushes a screen with that
 * album's pictures, and a tap there goes through pickImageAtPath to the delegate. Both screens
 * share the same album objects, which are read again whenever the list appears; callbacks then
 * update the screens in the picker's stack. Picking and cancelling close the picker themselves
 * only when there is no delegate.
 */
#include "platform/ui/ImagePickerController.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/system/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PhotoAlbum.h"
#include "platform/ui/PickerAlbum.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace fs = std::filesystem;

// Reached from cancel() when the delegate does not override it. A delegate that does override it
// takes over closing the picker.
void ImagePickerControllerDelegate::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismissModalViewControllerAnimated(true);
}

namespace {

// A row of 56 leaves 4 above and below a thumbnail that fills the slot of 48.
constexpr float kRowHeight = 56;
constexpr float kThumbSlot = 48;
constexpr float kCountWidth = 60;

// A picker row: the thumbnail centred in a slot of its own, so that the
// names line up whatever the pictures' shapes; the count, if any, at the right.
class PickerCell : public TableViewCell {
public:
    // The count decides both the cell style and `_counts`, and neither changes later: layout
    // touches the detail label only in cells created with a count.
    explicit PickerCell(ImageRef thumbnail, const std::string& name, std::optional<std::size_t> count = std::nullopt)
        : TableViewCell(count ? TableViewCellStyle::Value1 : TableViewCellStyle::Default), _counts(count.has_value()) {
        textLabel().setText(name);
        if (count) detailTextLabel().setText(std::to_string(*count));
        if (thumbnail) imageView().setImage(std::move(thumbnail));
        setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    }
    // A thumbnail decoded later lands in the row in place: the row, and a
    // touch on it, stay.
    void setThumbnail(ImageRef thumbnail) {
        // Called for each visible row whenever thumbnails arrive, so a missing or unchanged
        // picture must cost no new layout.
        if (!thumbnail || thumbnail == imageView().image()) return;
        imageView().setImage(std::move(thumbnail));
        setNeedsLayout();
    }
    void layoutSubviews() override {
        // The base class goes first; the frames set below then replace the ones it chose.
        TableViewCell::layoutSubviews();
        Rect b = bounds();
        float content = contentView().frame().width();
        if (auto image = imageView().image()) {
            Size s = image->size();
            // Centred in the slot, not stretched: in a row 56 high, a 32 by 48 thumbnail lands at
            // x 18, y 4, and a 48 by 32 one at x 10, y 12.
            imageView().setFrame({10 + (kThumbSlot - s.width) / 2, (b.height() - s.height) / 2, s.width, s.height});
        }
        // The name starts at 68 even while there is no thumbnail, so it does not jump when one
        // arrives.
        float x = 10 + kThumbSlot + 10;
        float right = content - 10;
        if (_counts) {
            detailTextLabel().setFrame({right - kCountWidth, 0, kCountWidth, b.height()});
            // With a content width of 300 the count takes 230 to 290 and the name ends at 226,
            // which leaves it 158 wide.
            right -= kCountWidth + 4;
        }
        textLabel().setFrame({x, 0, std::max(0.0f, right - x), b.height()});
    }

private:
    bool _counts;
};

// A screen of the picker whose rows show thumbnails.
class PickerScreen : public TableViewController {
public:
    virtual ImageRef thumbnailForRow(int row) = 0;
    // Thumbnails arrived: the rows on screen show them.
    void showThumbnails() {
        // A screen without a loaded view has no rows to update; its cells ask for their thumbnails
        // when they are built.
        if (!isViewLoaded()) return;
        auto& table = *tableView();
        for (const auto& ip : table.indexPathsForVisibleRows())
            if (auto cell = std::dynamic_pointer_cast<PickerCell>(table.cellForRowAtIndexPath(ip)))
                cell->setThumbnail(thumbnailForRow(ip.row));
    }
};

// The pictures of one album, newest first; a tap picks one.
class PickerAlbumController : public PickerScreen {
public:
    PickerAlbumController(ImagePickerController* picker, std::shared_ptr<PickerAlbum> album)
        : _picker(picker), _album(std::move(album)) {
        setTitle(_album->name());
    }
    std::string className() const override { return "ImagePickerAlbum"; }
    const std::shared_ptr<PickerAlbum>& album() const { return _album; }

    int tableViewNumberOfRowsInSection(TableView&, int) override { return int(_album->pictureList().size()); }
    TableViewCellRef tableViewCellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        const auto& list = _album->pictureList();
        // A row beyond the list gets an empty cell instead of reading past the end. Such a cell is
        // no PickerCell, so showThumbnails() skips it.
        if (ip.row >= int(list.size())) return make<TableViewCell>();
        // Only the rows on screen are asked for: only their thumbnails are decoded.
        return make<PickerCell>(thumbnailForRow(ip.row), list[ip.row].file.filename().string());
    }
    ImageRef thumbnailForRow(int row) override { return _album->thumbnail(std::size_t(row)); }
    std::optional<float> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) override { return kRowHeight; }
    void tableViewDidSelectRowAtIndexPath(TableView& table, const IndexPath& ip) override {
        // Done before the pick, since picking may close the picker and this screen with it.
        table.deselectRowAtIndexPathAnimated(ip, false);
        const auto& list = _album->pictureList();
        if (ip.row < int(list.size())) _picker->pickImageAtPath(list[ip.row].file);
    }

private:
    // Not owning: the picker holds its screens, so a shared pointer back would keep both alive
    // forever.
    ImagePickerController* _picker;
    std::shared_ptr<PickerAlbum> _album;
};

// The picker's first screen: one row per album with its number of pictures
// and its newest one; a row opens the album.
class PickerAlbumsController : public PickerScreen {
public:
    explicit PickerAlbumsController(ImagePickerController* picker)
        : _picker(picker), _albums{PickerAlbum::savedPhotos(), PickerAlbum::pictures()} {
        setTitle("Photo Albums");
    }
    std::string className() const override { return "ImagePickerList"; }
    const std::vector<std::shared_ptr<PickerAlbum>>& albums() const { return _albums; }

    void viewWillAppear(bool animated) override {
        // Read again each time: a picture may have been saved meanwhile.
        std::weak_ptr<ViewController> picker = _picker->weak_from_this();
        for (auto& album : _albums)
            album->reload(
                [picker] {
                    // The first callback reloads whole tables, because the number of rows may have
                    // changed. The second only sets pictures in rows already on screen.
                    if (auto p = std::dynamic_pointer_cast<ImagePickerController>(picker.lock())) refresh(*p);
                },
                [picker] {
                    if (auto p = std::dynamic_pointer_cast<ImagePickerController>(picker.lock()))
                        for (auto& screen : p->viewControllers())
                            if (auto shows = std::dynamic_pointer_cast<PickerScreen>(screen)) shows->showThumbnails();
                });
        TableViewController::viewWillAppear(animated);
        // Shows the lists as they stand now; whatever is read later comes in through the callbacks
        // above.
        tableView()->reloadData();
    }
    int tableViewNumberOfRowsInSection(TableView&, int) override { return int(_albums.size()); }
    TableViewCellRef tableViewCellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        if (ip.row >= int(_albums.size())) return make<TableViewCell>();
        auto& album = *_albums[ip.row];
        return make<PickerCell>(thumbnailForRow(ip.row), album.name(), album.pictureList().size());
    }
    ImageRef thumbnailForRow(int row) override {
        // Lists run newest first, so index 0 is the album's latest picture.
        return row < int(_albums.size()) ? _albums[row]->thumbnail(0) : nullptr;
    }
    std::optional<float> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) override { return kRowHeight; }
    void tableViewDidSelectRowAtIndexPath(TableView& table, const IndexPath& ip) override {
        table.deselectRowAtIndexPathAnimated(ip, false);
        if (ip.row >= int(_albums.size())) return;
        // The album is shared, not copied: when it is read again, the pushed screen sees the new
        // list too.
        auto screen = std::make_shared<PickerAlbumController>(_picker, _albums[ip.row]);
        // Bar buttons belong to a screen's navigation item, so each pushed screen needs a Cancel
        // of its own.
        screen->navigationItem().setRightBarButtonItem(
            std::make_shared<BarButtonItem>(BarButtonSystemItem::Cancel, [picker = _picker] { picker->cancel(); }));
        _picker->pushViewControllerAnimated(screen, true);
    }

    // Pictures arrived: the screens of the picker that show them redraw.
    static void refresh(ImagePickerController& picker) {
        for (auto& screen : picker.viewControllers())
            if (auto table = std::dynamic_pointer_cast<TableViewController>(screen); table && table->isViewLoaded())
                table->tableView()->reloadData();
    }

private:
    ImagePickerController* _picker;
    std::vector<std::shared_ptr<PickerAlbum>> _albums;
};
}  // namespace

ImagePickerController::ImagePickerController() {
    auto list = std::make_shared<PickerAlbumsController>(this);
    // Capturing `this` makes no ownership cycle: the button belongs to a screen that the picker
    // holds.
    list->navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(
        BarButtonSystemItem::Cancel, [this] { cancel(); }));
    setViewControllersAnimated({list}, false);
    navigationBar().setBarStyle(BarStyle::Default);
}

std::vector<std::shared_ptr<PickerAlbum>> ImagePickerController::albums() const {
    if (viewControllers().empty()) return {};
    // The album list stays at the bottom of the stack, so it is found at the front even while an
    // album is open above it.
    if (auto list = std::dynamic_pointer_cast<PickerAlbumsController>(viewControllers().front())) return list->albums();
    return {};
}

std::vector<fs::path> ImagePickerController::pictures() const {
    std::vector<fs::path> out;
    for (auto& album : albums())
        for (auto& p : album->pictureList()) out.push_back(p.file);
    return out;
}

bool ImagePickerController::pickImageAtPath(const fs::path& file) {
    // Only a regular file's bytes: a folder or a FIFO is no picture either.
    auto read = system::Files::readOwnFile(file.string(), kMaxPickedFileBytes);
    auto image = read.state == system::Files::OwnFile::State::Read ? Image::decode(read.bytes) : nullptr;
    if (!image) {
        base::logf("Picker: cannot read the picture %@", file.string());
        return false;
    }
    // Set before the delegate is called, so it can already tell which file the image came from.
    image->setSource(file.string());
    // The delegate may drop the last reference to the picker during the call; this one keeps the
    // object alive until the method returns. For a picker not held by a shared pointer it is
    // simply null.
    auto keep = weak_from_this().lock();
    // With a delegate the picker stays open after a pick until the delegate dismisses it. The
    // empty map means there is no editing information.
    if (auto d = _pickerDelegate.lock())
        d->imagePickerControllerDidFinishPickingImageEditingInfo(*this, image, {});
    else
        dismissModalViewControllerAnimated(true);
    return true;
}

void ImagePickerController::cancel() {
    // Holds the picker for the same reason as in pickImageAtPath: the callback or the dismissal
    // may release it.
    auto keep = weak_from_this().lock();
    if (auto d = _pickerDelegate.lock())
        d->imagePickerControllerDidCancel(*this);
    else
        dismissModalViewControllerAnimated(true);
}

std::shared_ptr<ImagePickerController> ImagePickerController::current() {
    // The top-most presented picker of any window.
    for (auto& w : Application::shared().windows()) {
        auto root = w->rootViewController();
        // Follows the chain of presented controllers up from the root. The root itself is not
        // tested, so a picker counts only when something presents it.
        for (auto vc = root; vc;) {
            auto next = vc->modalViewController();
            if (!next) {
                // A navigation controller may present nothing itself while its top screen does, so
                // the walk looks there before giving up on this window.
                if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc))
                    if (auto top = nav->topViewController()) next = top->modalViewController();
            }
            if (auto picker = std::dynamic_pointer_cast<ImagePickerController>(next)) return picker;
            vc = next;
        }
    }
    return nullptr;
}

}  // namespace platform::ui
