#pragma once
#include <functional>
#include <optional>

#include "platform/ui/ViewController.h"

namespace platform::toolkit {

// The toolkit's plain screen: a title, a navigation item and a plain view,
// with bar styles that it applies each time it comes on screen.
class BaseViewController : public ui::ViewController {
public:
    BaseViewController();
    std::string className() const override { return "BaseViewController"; }

    ui::BarStyle navigationBarStyle() const { return _navigationBarStyle; }
    void setNavigationBarStyle(ui::BarStyle style) { _navigationBarStyle = style; }
    void setNavigationBarTintColor(std::optional<graphics::Color> color) { _navigationBarTintColor = color; }
    ui::StatusBarStyle statusBarStyle() const { return _statusBarStyle; }
    void setStatusBarStyle(ui::StatusBarStyle style) { _statusBarStyle = style; }

    // Between will-appear and did-disappear; has appeared once.
    bool isViewAppearing() const { return _isViewAppearing; }
    bool hasViewAppeared() const { return _hasViewAppeared; }

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;

    // Navigation bar shown (alpha 1) or hidden (alpha 0), over 0.3 s when animated.
    virtual void showBars(bool show, bool animated);

    // The toolkit's answer: portrait and both landscapes, never upside down;
    // an application may replace it for every screen built on this base.
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;
    static void setRotationAnswer(std::function<bool(ui::InterfaceOrientation)> answer);
    static bool toolkitRotationAnswer(ui::InterfaceOrientation orientation);

protected:
    bool _isViewAppearing = false;
    bool _hasViewAppeared = false;

private:
    ui::BarStyle _navigationBarStyle = ui::BarStyle::Default;
    std::optional<graphics::Color> _navigationBarTintColor;
    ui::StatusBarStyle _statusBarStyle = ui::StatusBarStyle::Default;
};

}  // namespace platform::toolkit
