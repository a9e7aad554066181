/*
 * One object is both the screen and the picker's delegate, so the picked picture comes back to the
 * controller that opened the picker. Members carry the state from one callback to the next:
 * loading sets the picker, a pick sets the picture and the label, and the timer's handler reads
 * the picture.
 */
#pragma once
#include <memory>

#include "platform/base/RunLoop.h"
#include "platform/toolkit/ActivityLabel.h"
#include "platform/toolkit/BaseViewController.h"
#include "platform/ui/ImagePickerController.h"

// The picture upload: opens the photo-album picker as its view loads, shows
// the picked picture, sends it to the gallery server and shows the answer.
class UploadController : public platform::toolkit::BaseViewController,
                         public platform::ui::ImagePickerControllerDelegate {
public:
    static constexpr const char* kUploadingText = "Uploading & checking duplication ...";
    // Heads the alert after success and failure alike; only the message tells them apart.
    static constexpr const char* kAlertTitle = "Thank you!";
    static constexpr const char* kFailureMessage =
        "Either you don't have network access or our server is down.\nTry again later:)";

    std::string className() const override { return "UploadController"; }

    // Null until a pick; then the picture decoded from its PNG bytes, not the object the picker
    // handed over.
    const platform::ui::ImageRef& image() const { return _image; }
    const std::shared_ptr<platform::ui::ImagePickerController>& imgPicker() const { return _imgPicker; }
    // Null until a pick. The label leaves the view once the answer is in, but this reference
    // stays, so a label here does not mean that an upload is running.
    const std::shared_ptr<platform::toolkit::ActivityLabel>& label() const { return _label; }

    void viewDidLoad() override;
    void imagePickerControllerDidFinishPickingImageEditingInfo(platform::ui::ImagePickerController& picker,
                                                             platform::ui::ImageRef image,
                                                             const std::map<std::string, std::string>& editingInfo) override;
    void handleTimer(platform::base::Timer& theTimer);

    void setLabel(std::shared_ptr<platform::toolkit::ActivityLabel> label) { _label = std::move(label); }
    void setImgPicker(std::shared_ptr<platform::ui::ImagePickerController> picker) { _imgPicker = std::move(picker); }
    void setImage(platform::ui::ImageRef image) { _image = std::move(image); }

private:
    // The picture at its own size from the view's top-left corner.
    void showImage();

    std::shared_ptr<platform::ui::ImagePickerController> _imgPicker;
    platform::ui::ImageRef _image;
    std::shared_ptr<platform::toolkit::ActivityLabel> _label;
};
