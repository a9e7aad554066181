/*
 * Shows a photo source as a grid of tappable thumbnails in table rows and reports the picked photo
 * to a delegate. The controller is the table's own data source and delegate: row counts and cells
 * are computed from the photo source on request, so a new source, a finished load or a rotation
 * ends in reloadData. The loading, empty and error states share one label laid over the table.
 * Thumbnails of built rows are remembered weakly in _rows, where visibleThumbs looks for those
 * still in a window.
 */
#include "platform/toolkit/ThumbsViewController.h"

#include "platform/base/BindWeak.h"
#include "platform/base/ResetRegistry.h"
#include "platform/toolkit/Localization.h"
#include "platform/toolkit/Utilities.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace platform::toolkit {

namespace {
// Put back to false by the reset callback that rotationHook() registers, so a setter must call
// that function first.
bool gIgnoresRotationEnd = false;
// A reset empties the function in place, so the static pointer stays usable afterwards.
std::function<bool(ui::InterfaceOrientation)>& rotationHook() {
    static auto* hook = base::withReset(new std::function<bool(ui::InterfaceOrientation)>(), base::ResetLayer::Toolkit,
                                        "thumbnail rotation", [](std::function<bool(ui::InterfaceOrientation)>& h) {
                                            h = nullptr;
                                            gIgnoresRotationEnd = false;
                                        });
    return *hook;
}
// One thumbnail plus the gap above it: 75 + 4 = 79.
constexpr float kRowHeight = ThumbsViewController::kThumbSize + ThumbsViewController::kSpacing;
}  // namespace

ThumbView::ThumbView(const graphics::Rect& frame) : ui::Control(frame) {
    _image = std::make_shared<URLImageView>(bounds());
    _image->setContentMode(ui::ContentMode::ScaleAspectFill);
    _image->setClipsToBounds(true);
    // Lets touches reach the control itself instead of stopping at the image view that covers it.
    _image->setUserInteractionEnabled(false);
    _image->setBackgroundColor(graphics::Color::fromWhite(0.9f, 1));
}

void ThumbView::didInit() {
    ui::Control::didInit();
    addSubview(_image);
}

// A null photo gives the image view no URL.
void ThumbView::setPhoto(const std::shared_ptr<Photo>& photo) {
    _photo = photo;
    _image->setURL(photo ? photo->URLForVersion(PhotoVersionThumbnail) : std::nullopt, true);
}

void ThumbView::layoutSubviews() { _image->setFrame(bounds()); }

void ThumbsViewController::setRotationAnswer(std::function<bool(ui::InterfaceOrientation)> answer) {
    rotationHook() = std::move(answer);
}

void ThumbsViewController::setIgnoresRotationEnd(bool ignores) {
    rotationHook();  // registers the reset of both
    gIgnoresRotationEnd = ignores;
}

ThumbsViewController::ThumbsViewController(ui::WeakRef<ThumbsViewControllerDelegate> delegate)
    : _delegate(delegate) {
    setStatusBarStyle(ui::StatusBarStyle::BlackTranslucent);
    setNavigationBarStyle(ui::BarStyle::BlackTranslucent);
}

bool ThumbsViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) {
    auto& hook = rotationHook();
    // An empty function tests false, which is the state before an answer is set and after a reset.
    return hook ? hook(orientation) : BaseViewController::toolkitRotationAnswer(orientation);
}

void ThumbsViewController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    // Returning here also skips the base class's handling of the rotation end.
    if (gIgnoresRotationEnd) return;
    ModelViewController::didRotateFromInterfaceOrientation(from);
    if (_tableView) _tableView->reloadData();
}

// A null source clears the model and the rows but leaves the last title standing.
void ThumbsViewController::setPhotoSource(const std::shared_ptr<PhotoSource>& source) {
    if (source == _photoSource) return;
    _photoSource = source;
    if (source) setTitle(source->title());
    setModel(source);
    if (_tableView) _tableView->reloadData();
}

std::shared_ptr<ui::TableView> ThumbsViewController::tableView() {
    if (!_tableView) view();
    return _tableView;
}

void ThumbsViewController::loadView() {
    _tableView = std::make_shared<ui::TableView>(ui::Screen::bounds(), ui::TableViewStyle::Plain);
    _tableView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    _tableView->setBackgroundColor(graphics::Color::white());
    _tableView->setRowHeight(kRowHeight);
    // The screen owns the table.
    _tableView->setDataSource(ui::delegateRef<ui::TableViewDataSource>(this));
    _tableView->setDelegate(ui::delegateRef<ui::TableViewDelegate>(this));
    setView(_tableView);
}

// The photo source is kept, so a table loaded later shows the same photos. The label and the row
// records belong to the old table and go with it.
void ThumbsViewController::viewDidUnload() {
    ModelViewController::viewDidUnload();
    _tableView.reset();
    _statusLabel.reset();
    _rows.clear();
}

bool ThumbsViewController::canShowModel() { return _photoSource && _photoSource->numberOfPhotos() > 0; }

bool ThumbsViewController::shouldLoad() { return _photoSource && !_photoSource->isLoaded(); }

void ThumbsViewController::didLoadModel(bool firstTime) {
    ModelViewController::didLoadModel(firstTime);
    if (_tableView) _tableView->reloadData();
}

void ThumbsViewController::showModel(bool show) {
    if (show) {
        showStatusText(std::nullopt);
        if (_tableView) _tableView->reloadData();
    }
}

void ThumbsViewController::showEmpty(bool show) {
    showStatusText(show ? std::optional<std::string>(localizedString("No Photos")) : std::nullopt);
    if (show && _tableView) _tableView->reloadData();
}

void ThumbsViewController::showError(bool show) {
    showStatusText(show ? std::optional<std::string>(userTextForError(modelError())) : std::nullopt);
}

// Photos already on show are not covered by a loading text, as when a further batch loads. When
// loading ends, the label is removed only if the empty or error state is not using it.
void ThumbsViewController::showLoading(bool show) {
    if (show && !canShowModel()) showStatusText(localizedString("Loading Photos..."));
    else if (!show && _statusLabel && !isShowingEmpty() && !isShowingError()) showStatusText(std::nullopt);
}

// No text removes the label. A text reuses the present label or makes one, loading the view if
// there is no table yet.
void ThumbsViewController::showStatusText(const std::optional<std::string>& text) {
    if (!text) {
        if (_statusLabel) _statusLabel->removeFromSuperview();
        _statusLabel.reset();
        return;
    }
    auto table = tableView();
    if (!table) return;
    auto label = std::dynamic_pointer_cast<ui::Label>(_statusLabel);
    if (!label) {
        label = std::make_shared<ui::Label>(graphics::Rect(0, 150, table->bounds().width(), 40));
        label->setTextAlignment(graphics::TextAlignment::Center);
        label->setTextColor(graphics::Color::gray());
        label->setBackgroundColor(std::nullopt);
        _statusLabel = label;
        table->addSubview(label);
    }
    label->setText(*text);
}

// Rounds up so that a partly filled last row counts: a highest index of 9 means 10 photos and (10
// + 3) / 4 = 3 rows. An index of -1 gives 0 rows.
int ThumbsViewController::photoRows() const {
    if (!_photoSource) return 0;
    int count = std::max(0, _photoSource->maxPhotoIndex() + 1);
    return (count + kColumns - 1) / kColumns;
}

// With 25 photos in the source and a highest loaded index of 9, 9 < 24 holds and the row appears;
// at index 24 it is gone.
bool ThumbsViewController::hasLoadMoreRow() const {
    return _photoSource && _photoSource->maxPhotoIndex() < _photoSource->numberOfPhotos() - 1;
}

int ThumbsViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    return photoRows() + (hasLoadMoreRow() ? 1 : 0);
}

std::optional<float> ThumbsViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const IndexPath&) {
    return kRowHeight;
}

ui::TableViewCellRef ThumbsViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                          const IndexPath& indexPath) {
    auto cell = ui::make<ui::TableViewCell>(ui::TableViewCellStyle::Default);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // The load-more row follows the photo rows, so with 3 of those its index is 3.
    if (indexPath.row >= photoRows()) {
        cell->textLabel().setText(localizedString("Load More Photos"));
        cell->textLabel().setTextAlignment(graphics::TextAlignment::Center);
        return cell;
    }
    // A reload asks for the same row again; dropping the old record first keeps one record per
    // row.
    std::erase_if(_rows, [&](const RowThumbs& r) { return r.row == indexPath.row; });
    RowThumbs row{indexPath.row, {}};
    float width = table.bounds().width();
    // Centres the four columns, but never closer to the edge than one gap. A width of 320 gives
    // (320 - 300 - 12) / 2 = 4, and 480 gives 84.
    float left = std::max(kSpacing, (width - kColumns * kThumbSize - (kColumns - 1) * kSpacing) / 2);
    for (int c = 0; c < kColumns; ++c) {
        // Row 2, column 1 is photo 2 * 4 + 1 = 9.
        int index = indexPath.row * kColumns + c;
        auto photo = _photoSource ? _photoSource->photoAtIndex(index) : nullptr;
        // A missing photo leaves its slot blank; the others keep their places because the position
        // comes from the column.
        if (!photo) continue;
        auto thumb = ui::make<ThumbView>(
            graphics::Rect(left + c * (kThumbSize + kSpacing), kSpacing, kThumbSize, kThumbSize));
        thumb->setPhoto(photo);
        thumb->addTargetActionForControlEvents(
            base::bindWeak(this, &ThumbsViewController::thumbTapped, std::weak_ptr<Photo>(photo)),
            ui::ControlEventTouchUpInside);
        cell->contentView().addSubview(thumb);
        // The cell's content view keeps the thumbnail alive. This record is weak, so it does not
        // prolong the life of a discarded cell's thumbnails.
        row.thumbs.push_back(thumb);
    }
    _rows.push_back(std::move(row));
    return cell;
}

void ThumbsViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const IndexPath& indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, false);
    // A tap on a photo row loads nothing here, since its thumbnails handle their own touches.
    if (indexPath.row >= photoRows() && _photoSource) _photoSource->load(CachePolicyDefault, true);
}

std::vector<std::pair<int, std::shared_ptr<ThumbView>>> ThumbsViewController::visibleThumbs() const {
    std::vector<std::pair<int, std::shared_ptr<ThumbView>>> out;
    for (auto& r : _rows)
        for (auto& w : r.thumbs)
            if (auto t = w.lock(); t && t->window() && t->photo()) out.emplace_back(t->photo()->index(), t);
    // The records are in the order the rows were built, which scrolling back up can make differ
    // from photo order.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.first < b.first; });
    return out;
}

// A thumbnail holds its photo weakly: the source may drop it first.
void ThumbsViewController::thumbTapped(const std::weak_ptr<Photo>& photo) { selectPhoto(photo.lock()); }

void ThumbsViewController::selectPhoto(const std::shared_ptr<Photo>& photo) {
    // Null when the photo was released before the tap arrived.
    if (!photo) return;
    // The local shared pointer keeps the delegate alive through both calls, even if the first one
    // drops its last other owner.
    auto d = delegate();
    if (d) d->thumbsViewControllerDidSelectPhoto(*this, photo);
    if (d && !d->thumbsViewControllerShouldNavigateToPhoto(*this, photo).value_or(true)) return;
    // The toolkit has no photo screen of its own to open here.
}

}  // namespace platform::toolkit
