#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::media {
class Playback;
}
namespace platform::ui {
class MoviePlayerController;
}

namespace platform::toolkit {

// A small video pane for a video URL, 140 x 100: once on screen it shows the
// video's first frame (decoded in the background) with a play mark, or an
// "unavailable" mark when the video cannot be read. A tap plays the address
// full screen in the movie player.
class EmbeddedVideoView : public ui::View {
public:
    static constexpr float kWidth = 140;
    static constexpr float kHeight = 100;
    static constexpr const char* kUnavailableText = "Video unavailable";

    explicit EmbeddedVideoView(std::string url);
    ~EmbeddedVideoView() override;
    std::string className() const override { return "EmbeddedVideoView"; }
    const std::string& URL() const { return _url; }

    // What a tap does.
    void play();
    // The URLs of every tapped video so far, in order.
    static std::vector<std::string> playedURLs();

    // The first frame once decoded; whether the video could not be read.
    std::shared_ptr<const graphics::Image> firstFrame() const { return _firstFrame; }
    bool isUnavailable() const { return _unavailable; }
    // The player of the last tap, while something holds it (a player holds
    // itself while it plays).
    std::shared_ptr<ui::MoviePlayerController> player() const { return _player.lock(); }

    void didMoveToWindow() override;
    void drawRect(const graphics::Rect& rect) override;
    void touchesBeganWithEvent(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEndedWithEvent(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMovedWithEvent(const ui::TouchSet&, const ui::Event&) override {}
    void touchesCancelledWithEvent(const ui::TouchSet&, const ui::Event&) override {}

private:
    void showUnavailable();
    std::string _url;
    std::shared_ptr<media::Playback> _preview;
    std::shared_ptr<const graphics::Image> _firstFrame;
    bool _unavailable = false;
    std::weak_ptr<ui::MoviePlayerController> _player;
};

}  // namespace platform::toolkit
