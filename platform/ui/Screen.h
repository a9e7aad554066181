#pragma once
#include "platform/ui/UITypes.h"

namespace platform::ui {

// The phone's one screen: 320 x 480 points in portrait.
class Screen {
public:
    static constexpr float kWidth = 320;
    static constexpr float kHeight = 480;
    static constexpr float kStatusBarHeight = 20;

    static Rect bounds() { return {0, 0, kWidth, kHeight}; }
    // The screen as the key window's content sees it: 480 x 320 while the
    // interface is in landscape.
    static Rect orientedBounds();
    // The oriented bounds less the status bar when it shows.
    static Rect applicationFrame();
    // Pixels per point that the screen is shown at (snapshots, the window);
    // what draws in pixels of its own (web pages) follows it.
    static float scale();
    static void setScale(float scale);
};

}  // namespace platform::ui
