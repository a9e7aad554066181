#pragma once
#include <memory>

#include "platform/ui/View.h"

namespace platform::ui {

// A window: the root of a view tree on the screen. Windows are shown back to
// front in the order they were made visible; the key window receives motions.
// The application does not keep windows alive: a window shows while someone
// holds it and it is visible.
class Window : public View {
public:
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;
    std::string className() const override { return "Window"; }

    // Shows the window above the others and makes it key.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    // A window starts hidden; showing one puts it in front.
    void setHidden(bool hidden) override;

    // The controller whose view fills the window; it appears when set.
    std::shared_ptr<ViewController> rootViewController() const { return _rootViewController; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // Delivers a touch or motion event to its views.
    virtual void sendEvent(const Event& event);

    // The orientation its content is laid out and drawn in. Landscape
    // content is 480 x 320 points, turned a quarter on the screen so that it
    // reads upright for a person holding the phone on its side; the window's
    // views see only their own, turned coordinates.
    InterfaceOrientation contentOrientation() const { return _orientation; }
    void _setContentOrientation(InterfaceOrientation orientation);
    // The window's area in its content's coordinates.
    Rect contentBounds() const;
    Point _screenToContent(Point screen) const;
    Point _contentToScreen(Point content) const;
    Rect _contentRectToScreen(const Rect& content) const;
    bool pointInsideWithEvent(Point point, const Event* event) override;

    std::shared_ptr<View> hitTestWithEvent(Point point, const Event* event) override;
    void motionEndedWithEvent(MotionType motion, const Event& event) override;
    void motionBeganWithEvent(MotionType motion, const Event& event) override;

private:
    void _windowChanged(Window*, Window*) override {}
    std::shared_ptr<ViewController> _rootViewController;
    InterfaceOrientation _orientation = InterfaceOrientation::Portrait;
};

using WindowRef = std::shared_ptr<Window>;

}  // namespace platform::ui
