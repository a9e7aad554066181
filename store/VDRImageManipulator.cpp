#include "store/VDRImageManipulator.h"

#include <cmath>

#include "platform/graphics/DrawingContext.h"

using platform::graphics::DrawingContext;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;

std::shared_ptr<Image> VDRImageManipulator::makeRoundCornerImage(const std::shared_ptr<const Image>& image,
                                                                 std::int32_t cornerWidth, std::int32_t cornerHeight) {
    if (!image) return nullptr;
    float w = std::trunc(image->size().width), h = std::trunc(image->size().height);
    if (w < 1 || h < 1) return nullptr;
    // At the image's own scale, so a sharper picture stays as sharp.
    auto ctx = DrawingContext::forSize({w, h}, image->scale());
    Rect r{0, 0, image->size().width, image->size().height};
    ctx->beginPath();
    if (cornerWidth == 0 || cornerHeight == 0) {
        ctx->addRect(r);
    } else {
        // In units of one corner, each corner is an arc of radius 1; the
        // path outlives the state it was built in.
        ctx->saveState();
        ctx->translate(r.x(), r.y());
        ctx->scaleBy(float(cornerWidth), float(cornerHeight));
        float fw = r.width() / float(cornerWidth), fh = r.height() / float(cornerHeight);
        ctx->moveTo({fw, fh / 2});
        ctx->addArcToPoint({fw, fh}, {fw / 2, fh}, 1);
        ctx->addArcToPoint({0, fh}, {0, fh / 2}, 1);
        ctx->addArcToPoint({0, 0}, {fw / 2, 0}, 1);
        ctx->addArcToPoint({fw, 0}, {fw, fh / 2}, 1);
        ctx->closePath();
        ctx->restoreState();
    }
    ctx->closePath();
    ctx->clipToPath();
    ctx->drawImage(*image, {0, 0, w, h});
    return ctx->makeImage();
}
