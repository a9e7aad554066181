#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"

namespace platform::web {

// The page's latest frame, and the one capture of it at a time that is asked
// for: a capture asked for while one is on its way follows it, and one given
// up (a load began) is ignored when its answer comes. Plain state: the page
// sends the captures and holds the clock for them. Main thread only, except
// decode().
class FrameGrabber {
public:
    std::shared_ptr<graphics::Image> frame() const { return _frame; }
    // Pixels per point of the frame.
    float scale() const { return _scale; }

    // A capture is wanted: its number when the caller is to take one now,
    // none when one is on its way already (another follows it).
    std::optional<std::uint64_t> want();
    // The answer of capture `capture` (no image when it failed).
    enum class Taken {
        GivenUp,  // it was given up, and the page released its hold then
        Done,
        Again,    // done, and another was wanted meanwhile
    };
    Taken taken(std::uint64_t capture, std::shared_ptr<graphics::Image> image, float scale);
    // A load began: a capture on its way is given up, as it may never come.
    // True when one was on its way; the caller then releases its hold.
    bool giveUp();
    // The window went: nothing is on its way any more.
    void forget();

    // A frame the engine painted by itself (in the window); `pointWidth` is
    // the page's width in points.
    void painted(std::shared_ptr<graphics::Image> image, float pointWidth);
    // How long to wait before acknowledging a painted frame, so that the
    // engine sends at most 30 a second.
    double ackDelay(double now);

    // A frame from its Base64 PNG (on the engine's thread); none when it is no picture.
    static std::shared_ptr<graphics::Image> decode(const std::string& base64);

private:
    enum class Capture { None, OnItsWay, OnItsWayAndWantedAgain };
    Capture _capture = Capture::None;
    std::uint64_t _number = 0;
    std::shared_ptr<graphics::Image> _frame;
    float _scale = 1;
    double _lastPainted = 0;
};

}  // namespace platform::web
