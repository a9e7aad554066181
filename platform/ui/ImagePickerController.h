#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationController.h"
#include "platform/ui/UITypes.h"

namespace platform::ui {

class ImagePickerController;


class ImagePickerControllerDelegate : public NavigationControllerDelegate {
public:
    virtual void imagePickerControllerDidFinishPickingImageEditingInfo(ImagePickerController&, ImageRef /*image*/,
                                                                     const std::map<std::string, std::string>&) {}
    // The default closes the picker, as the platform does for a delegate that
    // does not answer.
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker);
};

class PickerAlbum;

// Shows the albums ("Saved Photos", the phone's photo album, and "Pictures",
// the user's pictures folder) as a list; a row opens an album's pictures,
// newest first, and a tap on one picks it.
class ImagePickerController : public NavigationController {
public:
    ImagePickerController();
    std::string className() const override { return "ImagePickerController"; }

    void setAllowsImageEditing(bool allows) { _allowsEditing = allows; }
    void setDelegate(WeakRef<ImagePickerControllerDelegate> delegate) { _pickerDelegate = std::move(delegate); }

    // The albums offered, and the pictures read from them so far (album by
    // album, newest first).
    std::vector<std::shared_ptr<PickerAlbum>> albums() const;
    std::vector<std::filesystem::path> pictures() const;
    // Picks the picture in the file (any readable PNG, JPEG or GIF); false
    // when it cannot be read (a folder, a special file, not a picture).
    bool pickImageAtPath(const std::filesystem::path& file);
    // The Cancel button.
    void cancel();
    // The picker on screen (presented and not dismissed), none when none is.
    static std::shared_ptr<ImagePickerController> current();

private:
    bool _allowsEditing = false;
    WeakRef<ImagePickerControllerDelegate> _pickerDelegate;
};

}  // namespace platform::ui
