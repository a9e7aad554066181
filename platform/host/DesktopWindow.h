#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform::host {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// What the phone's buttons and motions are on the keyboard.
enum class KeyAction { Shake, RotateLeft, RotateRight, MemoryWarning, Quit };

// The key of each action, for the help text and the README.
const char* keyHelpText();

// The phone's screen in an SDL2 window, on the real clock. It knows nothing of
// views: it asks for frames and hands on touches and keys.
class DesktopWindow {
public:
    struct Handlers {
        // A frame of the screen drawn at `scale` (pixels per point).
        std::function<std::shared_ptr<const graphics::Image>(float scale)> render;
        // True when the screen may have changed since the last frame.
        std::function<bool()> needsFrame;
        // One turn of the main run loop.
        std::function<void()> turn;
        // A touch at a point of the 320 x 480 screen.
        std::function<void(TouchPhase, graphics::Point)> touch;
        std::function<void(KeyAction)> key;
        // True when the application has ended by itself.
        std::function<bool()> finished;
    };

    // Why no window can open here (no display, no video driver), or none.
    static std::optional<std::string> displayProblem();

    // Opens a window of (screen size x scale), runs until Quit or the window
    // is closed. Returns the process exit status.
    static int run(graphics::Size screen, double scale, const Handlers& handlers);

    // Plays a RIFF/WAVE sound on the computer's speakers while a window runs;
    // without a window or a sound device it does nothing.
    static void playSound(const std::vector<std::uint8_t>& wav);
};

}  // namespace platform::host
