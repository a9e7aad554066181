/*
 * Shows a still of a video and starts the full player on a tap. Entering a window starts a preview
 * playback, whose listener ends in one of two states: a stored first frame, or the unavailable
 * label. drawRect() paints according to that state, while play() works independently of it and
 * also records the address in a process-wide list guarded by a mutex.
 */
#include "platform/toolkit/EmbeddedVideoView.h"

#include <algorithm>
#include <mutex>

#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/ResetRegistry.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/media/Playback.h"
#include "platform/ui/Label.h"
#include "platform/ui/MoviePlayerController.h"

namespace platform::toolkit {

namespace {
// The addresses tapped so far, read from any thread.
struct Played {
    std::mutex mutex;
    std::vector<std::string> urls;
};
Played& played() {
    static auto* p = base::withReset(new Played(), base::ResetLayer::Toolkit, "played videos", [](Played& p) {
        std::lock_guard lock(p.mutex);
        p.urls.clear();
    });
    return *p;
}
}  // namespace

EmbeddedVideoView::EmbeddedVideoView(std::string url)
    : ui::View(graphics::Rect(0, 0, kWidth, kHeight)), _url(std::move(url)) {
    setBackgroundColor(graphics::Color::black());
}

EmbeddedVideoView::~EmbeddedVideoView() {
    // A pane can go before its preview has answered, so the playback is stopped here.
    if (_preview) _preview->stop();
}

std::vector<std::string> EmbeddedVideoView::playedURLs() {
    auto& p = played();
    std::lock_guard lock(p.mutex);
    // The copy is made while the lock is held, so the caller can read it without locking.
    return p.urls;
}

void EmbeddedVideoView::didMoveToWindow() {
    VORL_MAIN_THREAD_ONLY();
    // The first frame is read once, when the pane first comes on screen.
    if (!window() || _preview || _firstFrame || _unavailable) return;
    // The callbacks hold the pane weakly: they may come after it has gone, and a strong pointer
    // could keep it alive through the playback it owns itself.
    std::weak_ptr<EmbeddedVideoView> weak = std::static_pointer_cast<EmbeddedVideoView>(shared_from_this());
    media::Playback::Listener listener;
    listener.ready = [weak] {
        auto self = weak.lock();
        if (!self || !self->_preview) return;
        // The frame and the video flag have to be read before the preview is released; the flag
        // only chooses the wording of the log line.
        self->_firstFrame = self->_preview->frame();
        bool video = self->_preview->hasVideo();
        self->_preview->stop();
        self->_preview.reset();
        if (!self->_firstFrame) {
            base::logf("EmbeddedVideoView: %s is unavailable: %s", self->_url,
                       video ? "its video gave no frame" : "it holds sound only");
            return self->showUnavailable();
        }
        self->setNeedsDisplay();
    };
    listener.failed = [weak](const media::MediaError& error) {
        auto self = weak.lock();
        if (!self) return;
        base::logf("EmbeddedVideoView: %s is unavailable: %s", self->_url, error.message);
        self->_preview.reset();
        self->showUnavailable();
    };
    // While the preview is held, moving to a window again starts no second one; afterwards the
    // stored frame or the unavailable flag prevents it.
    _preview = media::Playback::start(_url, 0, std::move(listener));
}

// The flag makes drawRect() leave out the play mark, so the label stands alone on the black. A tap
// still calls play().
void EmbeddedVideoView::showUnavailable() {
    _unavailable = true;
    // The pane's width but a small margin, in a size that leaves room around
    // the words, drawn smaller still where the font is wider than that.
    auto label = std::make_shared<ui::Label>(bounds().insetBy(4, 30));
    label->setFont(label->font().withSize(15));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(11);
    label->setBackgroundColor(std::nullopt);
    label->setTextColor(graphics::Color::lightGray());
    label->setTextAlignment(graphics::TextAlignment::Center);
    label->setText(kUnavailableText);
    addSubview(label);
    setNeedsDisplay();
}

void EmbeddedVideoView::drawRect(const graphics::Rect& rect) {
    ui::View::drawRect(rect);
    auto* ctx = graphics::DrawingContext::current();
    if (!ctx || _unavailable) return;
    auto b = bounds();
    if (_firstFrame) {
        // Aspect fit, centred on the pane's black.
        auto size = _firstFrame->size();
        // The smaller ratio wins, so the whole frame fits. A 640 x 360 frame gives min(0.219,
        // 0.278), is drawn 140 x 78.75 and leaves about 10.6 of black above and below.
        float s = std::min(b.width() / size.width, b.height() / size.height);
        ctx->saveState();
        ctx->clipToRect(b);
        ctx->drawImage(*_firstFrame, {b.midX() - size.width * s / 2, b.midY() - size.height * s / 2, size.width * s,
                                      size.height * s});
        ctx->restoreState();
    }
    // A play mark in the middle, on a dark disc that keeps it seen on a light frame.
    ctx->setFillColor(graphics::Color::fromWhite(0, 0.45f));
    ctx->fillEllipseInRect({b.midX() - 22, b.midY() - 22, 44, 44});
    ctx->setFillColor(graphics::Color::fromWhite(1, 0.85f));
    ctx->beginPath();
    // The corners lie at most 20 from the centre, inside the disc's radius of 22.
    ctx->moveTo({b.midX() - 12, b.midY() - 16});
    ctx->addLineTo({b.midX() + 16, b.midY()});
    ctx->addLineTo({b.midX() - 12, b.midY() + 16});
    ctx->closePath();
    ctx->fillPath();
}

// A touch going down does nothing; the tap counts when the finger lifts.
void EmbeddedVideoView::touchesBeganWithEvent(const ui::TouchSet&, const ui::Event&) {}

void EmbeddedVideoView::touchesEndedWithEvent(const ui::TouchSet& touches, const ui::Event&) {
    if (touches.empty()) return;
    auto p = touches.front()->locationInView(this);
    // Only the first touch is looked at, and lifting it outside the pane cancels the tap.
    if (bounds().contains(p)) play();
}

void EmbeddedVideoView::play() {
    VORL_MAIN_THREAD_ONLY();
    {
        auto& p = played();
        std::lock_guard lock(p.mutex);
        // Each call is recorded, even when a player is already running and the call starts nothing
        // new. The block ends the lock before any player is touched.
        p.urls.push_back(_url);
    }
    base::logf("EmbeddedVideoView: play %s", _url);
    if (auto playing = _player.lock(); playing && playing->isPlaying()) return;
    auto player = ui::MoviePlayerController::create(_url);
    // Only a weak reference is kept, so the pane does not prolong the player's life; the local
    // pointer holds it until play() has been called.
    _player = player;
    if (player) player->play();
}

}  // namespace platform::toolkit
