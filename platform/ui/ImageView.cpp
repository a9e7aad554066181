/*
 * Draws one image inside a view, placed by the content mode. Setting the image or the mode only
 * marks the view for redraw; drawRect works out the target rectangle from the image's size and the
 * bounds each time.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>

#include "platform/graphics/DrawingContext.h"

namespace platform::ui {

ImageView::ImageView() : ImageView(Rect{}) {}

// The other constructors delegate here, so an image view takes no touches unless its creator turns
// them on.
ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(ImageRef image) : ImageView(Rect{}) {
    // The size is read before the move below, which leaves `image` null.
    if (image) setFrame({0, 0, image->size().width, image->size().height});
    _image = std::move(image);
}

void ImageView::setImage(ImageRef image) {
    _image = std::move(image);
    setNeedsDisplay();
}

void ImageView::setContentMode(ContentMode mode) {
    _contentMode = mode;
    setNeedsDisplay();
}

// Without an image there is no natural size, so the offered one is returned.
Size ImageView::sizeThatFits(Size size) { return _image ? _image->size() : size; }

void ImageView::drawRect(const Rect&) {
    auto* ctx = graphics::DrawingContext::current();
    if (!ctx || !_image) return;
    Rect b = bounds();
    Size s = _image->size();
    if (s.width <= 0 || s.height <= 0) return;
    Rect r = b;
    switch (_contentMode) {
        case ContentMode::ScaleToFill: break;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            float kx = b.width() / s.width, ky = b.height() / s.height;
            // For an image of 100 by 50 in a square of 40 the factors are 0.4 and 0.8. Fit takes
            // 0.4 and draws 40 by 20; fill takes 0.8 and draws 80 by 40.
            float k = _contentMode == ContentMode::ScaleAspectFit ? std::min(kx, ky) : std::max(kx, ky);
            float w = s.width * k, h = s.height * k;
            r = {b.midX() - w / 2, b.midY() - h / 2, w, h};
            break;
        }
        case ContentMode::Center: r = {b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height}; break;
        case ContentMode::TopLeft: r = {b.x(), b.y(), s.width, s.height}; break;
    }
    // Filling overhangs the bounds on one axis, by 20 on each side in that example, so it is
    // clipped.
    if (_contentMode == ContentMode::ScaleAspectFill) {
        ctx->saveState();
        ctx->clipToRect(b);
        ctx->drawImage(*_image, r);
        ctx->restoreState();
    } else {
        ctx->drawImage(*_image, r);
    }
}

}  // namespace platform::ui
