#pragma once
#include <memory>

#include "platform/ui/Window.h"

// A second window over the application's key window: it covers the screen
// with a translucent grey, becomes key, slides one content view up from below
// the screen and, with the flag, hides the status bar once the slide is over.
// Closing slides the content down, brings the status bar back and makes the
// previous key window key again. A window keeps itself alive from its making
// to the end of its closing; main thread only.
class ZT_Window : public platform::ui::Window {
public:
    using Rect = platform::graphics::Rect;

    static std::shared_ptr<ZT_Window> initWithFrame(const Rect& frame);
    std::string className() const override { return "ZT_Window"; }

    void openHideStatusBar(const std::shared_ptr<platform::ui::View>& view, bool hideStatusBar);
    // Once; later calls do nothing.
    void close();
    void hideStatusBar();
    void showPrevWindow();

    bool isClosing() const { return _closing; }
    // Windows made and not yet through their closing (those that keep
    // themselves alive), oldest first.
    static std::vector<std::shared_ptr<ZT_Window>> openWindows();

    explicit ZT_Window(const Rect& frame);

private:
    static constexpr float kSlideDistance = 480;
    std::shared_ptr<platform::ui::Window> _appWindow;
    bool _isStatusBarVisible = false;
    bool _hideStatusBar = true;
    bool _closing = false;
    std::uint64_t _hideStatusBarCall = 0;
};
