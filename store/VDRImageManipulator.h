#pragma once
#include <cstdint>
#include <memory>

#include "platform/graphics/Image.h"

// Rounded-corner copies of images.
class VDRImageManipulator {
public:
    // A new image of the same size in points whose corners are quarter
    // ellipses with radii cornerWidth and cornerHeight (outside them it is
    // transparent); a corner size of 0 gives the image clipped to its own
    // rectangle. None for no image.
    static std::shared_ptr<platform::graphics::Image> makeRoundCornerImage(
        const std::shared_ptr<const platform::graphics::Image>& image, std::int32_t cornerWidth,
        std::int32_t cornerHeight);
};
