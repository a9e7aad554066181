#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::toolkit {

// A small video pane for a video URL, 140 x 100, that handles its own taps:
// each tap is recorded and, in the desktop window, opens a simple player
// placeholder over the screen.
class EmbeddedVideoView : public ui::View {
public:
    static constexpr float kWidth = 140;
    static constexpr float kHeight = 100;

    explicit EmbeddedVideoView(std::string url);
    std::string className() const override { return "EmbeddedVideoView"; }
    const std::string& URL() const { return _url; }

    // What a tap does.
    void play();
    // The URLs of every tapped video so far, in order.
    static std::vector<std::string> playedURLs();
    static void clearPlayedURLs();

    void drawRect(const graphics::Rect& rect) override;
    void touchesBeganWithEvent(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEndedWithEvent(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMovedWithEvent(const ui::TouchSet&, const ui::Event&) override {}
    void touchesCancelledWithEvent(const ui::TouchSet&, const ui::Event&) override {}

private:
    void showPlaceholder();
    std::string _url;
};

}  // namespace platform::toolkit
