#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "platform/graphics/DrawingContext.h"
#include "platform/ui/UITypes.h"

namespace platform::ui {

// Draws views into pictures: the whole screen (windows back to front, the
// status bar, the alert on screen over a dimmed screen) or one view with its
// subviews. Running animations are drawn at their presentation values, so a
// picture depends only on the clock's time. Layout runs first.
class Renderer {
public:
    // The screen's picture may live in the buffer of an earlier frame that
    // nobody holds any longer; a frame that is held is never drawn over.
    static std::shared_ptr<graphics::Image> renderScreen(float scale = 1);
    static void drawScreen(graphics::DrawingContext& context);
    // A view at its own bounds size, origin at its bounds' origin.
    static std::shared_ptr<graphics::Image> renderView(View& view, float scale = 1);
    static void drawView(View& view, graphics::DrawingContext& context);
    // The time of day the status bar shows ("9:05 AM"), in the device's zone.
    static std::string statusBarTime();
};

}  // namespace platform::ui
