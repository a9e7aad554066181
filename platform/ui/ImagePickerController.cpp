#include "platform/ui/ImagePickerController.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PhotoAlbum.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace fs = std::filesystem;

void ImagePickerControllerDelegate::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismissModalViewControllerAnimated(true);
}

namespace {
// The list of album pictures inside the picker.
class PickerListController : public TableViewController {
public:
    explicit PickerListController(ImagePickerController* picker) : _picker(picker) { setTitle("Photo Albums"); }
    std::string className() const override { return "ImagePickerList"; }

    void viewWillAppear(bool animated) override {
        _files = savedPhotos();
        TableViewController::viewWillAppear(animated);
        tableView()->reloadData();
    }
    int tableViewNumberOfRowsInSection(TableView&, int) override { return int(_files.size()); }
    TableViewCellRef tableViewCellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        auto cell = std::make_shared<TableViewCell>();
        if (ip.row < int(_files.size())) {
            cell->textLabel().setText(_files[ip.row].filename().string());
            if (auto picture = Image::fromFile(_files[ip.row])) {
                // Drawn 48 points on its longer side, from the picture's own pixels.
                float side = float(std::max(picture->pixelWidth(), picture->pixelHeight()));
                auto thumb = picture->withScale(std::max(1.0f, side) / 48.0f);
                thumb->setSource(_files[ip.row].string());
                cell->imageView().setImage(thumb);
            }
            cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        }
        return cell;
    }
    std::optional<float> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) override { return 56.0f; }
    void tableViewDidSelectRowAtIndexPath(TableView& table, const IndexPath& ip) override {
        table.deselectRowAtIndexPathAnimated(ip, false);
        if (ip.row < int(_files.size())) _picker->pickImageAtPath(_files[ip.row]);
    }

private:
    ImagePickerController* _picker;
    std::vector<fs::path> _files;
};
}  // namespace

ImagePickerController::ImagePickerController() {
    auto list = std::make_shared<PickerListController>(this);
    list->navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(
        BarButtonSystemItem::Cancel, [this] { cancel(); }));
    setViewControllersAnimated({list}, false);
    navigationBar().setBarStyle(BarStyle::Default);
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
    return type != ImagePickerSourceType::Camera;
}

std::vector<fs::path> ImagePickerController::pictures() const { return savedPhotos(); }

bool ImagePickerController::pickImageAtPath(const fs::path& file) {
    auto image = Image::fromFile(file);
    if (!image) {
        base::logf("Picker: cannot read the picture %@", file.string());
        return false;
    }
    image->setSource(file.string());
    auto keep = weak_from_this().lock();
    if (auto d = _pickerDelegate.lock())
        d->imagePickerControllerDidFinishPickingImageEditingInfo(*this, image, {});
    else
        dismissModalViewControllerAnimated(true);
    return true;
}

void ImagePickerController::cancel() {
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
        for (auto vc = root; vc;) {
            auto next = vc->modalViewController();
            if (!next) {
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
