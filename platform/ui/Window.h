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

    std::shared_ptr<View> hitTestWithEvent(Point point, const Event* event) override;
    void motionEndedWithEvent(MotionType motion, const Event& event) override;
    void motionBeganWithEvent(MotionType motion, const Event& event) override;

    void _windowChanged(Window*, Window*) override {}

private:
    std::shared_ptr<ViewController> _rootViewController;
};

using WindowRef = std::shared_ptr<Window>;

}  // namespace platform::ui
