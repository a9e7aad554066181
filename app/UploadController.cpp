/*
 * Runs an upload as a chain of callbacks: the picker opens on load, the picked picture is
 * re-encoded, kept and drawn, and a one-shot timer then sends it and reports in an alert. The kept
 * picture links the steps, so it has to be set before showImage or handleTimer runs.
 */
#include "app/UploadController.h"

#include "app/GalleryServer.h"
#include "platform/base/BindWeak.h"
#include "platform/toolkit/Utilities.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"

using platform::graphics::Image;

namespace {

// A null picture gives an empty string, so callers need no check of their own.
std::string pngBytes(const platform::ui::ImageRef& image) {
    if (!image) return {};
    auto png = image->encodePNG();
    return {png.begin(), png.end()};
}

}  // namespace

void UploadController::viewDidLoad() {
    auto picker = std::make_shared<platform::ui::ImagePickerController>();
    setImgPicker(picker);
    picker->setAllowsImageEditing(false);
    picker->setDelegate(platform::base::asDelegate<platform::ui::ImagePickerControllerDelegate>(this));
    presentModalViewControllerAnimated(picker, true);
}

void UploadController::imagePickerControllerDidFinishPickingImageEditingInfo(
    platform::ui::ImagePickerController& picker, platform::ui::ImageRef picked,
    const std::map<std::string, std::string>&) {
    // The picker is closed through whichever controller presents it; this one steps in only when
    // the picker names none.
    if (auto presenter = picker.presentingViewController())
        presenter->dismissModalViewControllerAnimated(true);
    else
        dismissModalViewControllerAnimated(true);

    // What is kept is what goes out: the picture as its PNG decodes.
    setImage(Image::decode(pngBytes(picked)));
    showImage();

    auto label = platform::ui::make<platform::toolkit::ActivityLabel>(platform::toolkit::ActivityLabelStyle::WhiteBox);
    label->setText(kUploadingText);
    label->sizeToFit();
    auto v = view();
    // A band of full width, its top at half the frame's bottom coordinate: a maxY of 460 puts it
    // at 230.
    label->setFrame({0, v->frame().maxY() / 2, v->frame().width(), label->frame().height()});
    v->addSubview(label);
    setLabel(label);

    // The callback's strong reference keeps the controller alive until the timer has fired. The
    // delay leaves the run loop time to draw the picture and label before handleTimer sends.
    auto self = std::static_pointer_cast<UploadController>(shared_from_this());
    platform::base::Timer::schedule(0.3, false,
                                    platform::base::Timer::Callback([self](platform::base::Timer& t) { self->handleTimer(t); }));
}

void UploadController::showImage() {
    auto imageView = std::make_shared<platform::ui::ImageView>(_image);
    auto f = imageView->frame();
    imageView->setFrame({0, 0, f.width(), f.height()});
    view()->addSubview(imageView);
}

void UploadController::handleTimer(platform::base::Timer& theTimer) {
    theTimer.invalidate();
    auto answer = GalleryServer::upload(pngBytes(_image));
    auto text = GalleryServer::text(answer);

    // This takes away the old image view along with the label, so the picture has to be added
    // again.
    platform::toolkit::removeAllSubviews(*view());
    showImage();

    // Bytes that are not UTF-8 still mean the server answered: no failure
    // message, but nothing unreadable either.
    std::string message = GalleryServer::hasBytes(answer) ? text.value_or("") : kFailureMessage;
    auto alert = platform::ui::make<platform::ui::AlertView>(
        kAlertTitle, message, platform::ui::WeakRef<platform::ui::AlertViewDelegate>(), std::nullopt,
        std::vector<std::string>{"OK"});
    alert->show();
}
