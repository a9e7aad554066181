#pragma once
#include "platform/ui/View.h"

namespace platform::ui {

// Shows an image scaled into its bounds (by its content mode). Made with an
// image, it takes the image's size; interaction is off unless turned on.
class ImageView : public View {
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(ImageRef image);
    std::string className() const override { return "ImageView"; }

    const ImageRef& image() const { return _image; }
    virtual void setImage(ImageRef image);
    void setContentMode(ContentMode mode);

    Size sizeThatFits(Size size) override;
    void drawRect(const Rect& rect) override;

private:
    ImageRef _image;
    ContentMode _contentMode = ContentMode::ScaleToFill;
};

}  // namespace platform::ui
