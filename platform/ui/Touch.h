#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/UITypes.h"

namespace platform::ui {

enum class TouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

// One finger on the screen. Locations are kept in screen coordinates and
// converted on request, so a touch that leaves its view still reports where
// it is.
class Touch {
public:
    TouchPhase phase() const { return _phase; }
    int tapCount() const { return _tapCount; }
    double timestamp() const { return _timestamp; }
    // The view the touch began on (hit test at its first location).
    std::shared_ptr<View> view() const { return _view.lock(); }
    std::shared_ptr<Window> window() const { return _window.lock(); }
    // In the coordinates of `view`; screen coordinates for none.
    Point locationInView(const View* view) const;
    Point screenLocation() const { return _location; }

private:
    friend class Application;  // the dispatcher sets these
    TouchPhase _phase = TouchPhase::Began;
    int _tapCount = 1;
    double _timestamp = 0;
    Point _location;
    std::weak_ptr<View> _view;
    std::weak_ptr<Window> _window;
};

using TouchRef = std::shared_ptr<Touch>;
using TouchSet = std::vector<TouchRef>;

enum class EventType : int { Touches = 0, Motion = 1 };
enum class MotionType : int { None = 0, Shake = 1 };

struct Event {
    EventType type = EventType::Touches;
    MotionType motion = MotionType::None;
    double timestamp = 0;
    TouchSet allTouches;
    // The touch sequence (a finger's touch-down to its lift) that the event
    // belongs to, the same for the hit tests and every phase of it; 0 for
    // motions and events made outside the dispatcher.
    std::uint64_t touchSequence = 0;
};

}  // namespace platform::ui
