#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/UITypes.h"

namespace platform::ui {

class AlertPanel;
class View;

// One element of the screen as a person sees it: a view, or a part of one
// that is not a view of its own (an item of a bar, the back button, the
// navigation title, a button of an alert, a section header of a table, a
// text or link of a web page, or its address).
struct ScreenElement {
    enum class Kind { View, BarItem, BackButton, NavigationTitle, AlertText, AlertButton, SectionHeader, StatusBar,
                      PageText };
    Kind kind = Kind::View;
    int depth = 0;
    std::string className;
    Rect frame;          // on the screen
    float alpha = 1;     // presentation value of the view itself
    bool hidden = false; // the view's own flag
    // Drawn and reachable: no hidden or transparent ancestor, some part on
    // screen, not clipped away.
    bool visible = true;
    int tag = 0;
    std::string text;
    std::weak_ptr<View> view;
    BarButtonItemRef item;  // bar items
    std::weak_ptr<AlertPanel> alert;
    int buttonIndex = -1;   // alert buttons
    bool enabled = true;    // bar items, controls
    std::optional<int> systemItem;  // bar items of a system kind
};

// Reading and driving the screen, for the host and tests. Main thread only;
// each call runs pending layout first.
class Inspector {
public:
    // Windows back to front, each view depth first, then the alert on screen
    // with its buttons; parts of bars and tables after their view.
    static std::vector<ScreenElement> elements();
    // One line an element: depth, class, frame, alpha, hidden, text.
    static std::string dump();
    // The texts of the visible elements, top of the screen first.
    static std::vector<std::string> visibleTexts();

    // The topmost visible element showing exactly `text`, else the topmost one
    // whose text contains it.
    static std::optional<ScreenElement> findVisibleText(const std::string& text);
    // Taps the element: a real touch down and up at the centre of its
    // visible part. Answers false when no visible element shows the text.
    static bool tapText(const std::string& text);
    static void tapElement(const ScreenElement& element);
    // Where tapElement touches the element.
    static Point tapPoint(const ScreenElement& element);
    // What would take a tap on the element instead of it (an alert, a sheet,
    // a view of another screen or window), in words; none when the element
    // (or a view around or inside it) takes it.
    static std::optional<std::string> coverOf(const ScreenElement& element);

    // Every visible view of a class (by className), back to front.
    static std::vector<std::shared_ptr<View>> viewsOfClass(const std::string& className);
};

// Touches and gestures at screen points. The timed ones move the virtual
// clock (RunLoop::advance) as they go; taps do not move it.
class Input {
public:
    static void touchDown(Point p, int finger = 0);
    static void touchMove(Point p, int finger = 0);
    static void touchUp(Point p, int finger = 0);
    static void touchCancel(int finger = 0);

    static void tap(Point p);
    // Down, `seconds` of virtual time, up.
    static void hold(Point p, double seconds);
    // Down at `from`, moves to `to` evenly over `seconds`, up at rest (no flick).
    static void drag(Point from, Point to, double seconds);
    // A quick swipe (0.1 s) released while moving.
    static void flick(Point from, Point to);
};

}  // namespace platform::ui
