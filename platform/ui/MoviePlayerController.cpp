/*
 * Plays a movie in a window of its own that covers the app's. play() enters the player in a shared
 * list, builds the window and starts a media::Playback, whose callbacks then bring frames, sound
 * blocks and the end or an error. Frames go to the movie view, and sound goes out as small WAVE
 * files at the current volume. Done, the natural end and a failure all meet in finishWith(), which
 * calls stop() to take everything down and then posts the notification; stop() alone posts
 * nothing. Playback callbacks and buttons hold the player weakly, so they do nothing once it is
 * gone.
 */
#include "platform/ui/MoviePlayerController.h"

#include <algorithm>
#include <cmath>

#include "platform/base/BindWeak.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/media/Playback.h"
#include "platform/net/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/SystemSound.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {
// Players are made and played on the main thread only. A playing player is
// held here, so that one nobody keeps plays to its end; an ended one is not.
struct MovieState {
    std::vector<std::shared_ptr<MoviePlayerController>> playing;
    // The player started last. Weak, so that it does not keep an ended player alive.
    std::weak_ptr<MoviePlayerController> current;
};
MovieState& movies() {
    static auto* s = base::withReset(new MovieState(), base::ResetLayer::Ui, "movie players", [](MovieState& s) {
        // Dropping the last reference to a player runs its destructor, which stops its playback.
        s.playing.clear();
        s.current.reset();
    });
    return *s;
}

// Where a picture of `picture` points goes in `box` for a scaling mode.
Rect placed(Size picture, Rect box, int mode) {
    // A picture without a size would make the divisions below divide by zero, so the whole box is
    // used.
    if (picture.width <= 0 || picture.height <= 0) return box;
    // A 640 by 480 picture in a 480 by 320 box gives 0.75 and 0.667. AspectFit takes the smaller,
    // for 427 by 320 with bars at the sides; AspectFill takes the larger, for 480 by 360 with 20
    // points cut off at the top and at the bottom.
    float sx = box.width() / picture.width, sy = box.height() / picture.height;
    float w = picture.width, h = picture.height;
    switch (MovieScalingMode(mode)) {
        case MovieScalingMode::AspectFit: w *= std::min(sx, sy), h *= std::min(sx, sy); break;
        case MovieScalingMode::AspectFill: w *= std::max(sx, sy), h *= std::max(sx, sy); break;
        case MovieScalingMode::Fill: w = box.width(), h = box.height(); break;
        // Other modes keep the picture's own size.
        default: break;
    }
    // Centred on the box, so a picture larger than the box starts at a negative offset from it.
    return {box.midX() - w / 2, box.midY() - h / 2, w, h};
}

// The frames, drawn with the player's scaling mode and clipped to the screen.
class MovieView : public View {
public:
    explicit MovieView(const Rect& frame) : View(frame) {
        setBackgroundColor(std::nullopt);
        setUserInteractionEnabled(false);
    }
    std::string className() const override { return "MovieView"; }
    // The frame may be null, as when the scaling mode changes before the first one arrives; then
    // only the background is drawn.
    void show(std::shared_ptr<const graphics::Image> frame, int mode) {
        _frame = std::move(frame);
        _mode = mode;
        setNeedsDisplay();
    }
    void drawRect(const Rect& rect) override {
        View::drawRect(rect);
        auto* ctx = graphics::DrawingContext::current();
        if (!ctx || !_frame) return;
        // AspectFill can reach past the view, so the drawing is clipped. The saved state is
        // restored so that the clip does not affect what is drawn next.
        ctx->saveState();
        ctx->clipToRect(bounds());
        ctx->drawImage(*_frame, placed(_frame->size(), bounds(), _mode));
        ctx->restoreState();
    }

private:
    std::shared_ptr<const graphics::Image> _frame;
    int _mode = int(MovieScalingMode::AspectFit);
};

// A bar whose fill is the sound level; a tap sets the level where it lands.
class VolumeControl : public Control {
public:
    VolumeControl(const Rect& frame, std::function<void(float)> changed) : Control(frame), _changed(std::move(changed)) {
        setBackgroundColor(std::nullopt);
    }
    std::string className() const override { return "MovieVolumeControl"; }
    // Only shows the level and does not call `_changed`. A tap goes through the callback to
    // setVolume(), which comes back here, and calling it again would make a loop.
    void setLevel(float level) {
        _level = level;
        setNeedsDisplay();
    }
    void drawRect(const Rect& rect) override {
        View::drawRect(rect);
        auto* ctx = graphics::DrawingContext::current();
        if (!ctx) return;
        auto b = bounds();
        ctx->setFillColor(Color::fromWhite(1, 0.3f));
        // The faint track spans the full width, and the white fill drawn over it covers the part
        // up to the level.
        ctx->fillRect({0, b.midY() - 3, b.width(), 6});
        ctx->setFillColor(Color::white());
        ctx->fillRect({0, b.midY() - 3, b.width() * _level, 6});
    }
    void touchesEndedWithEvent(const TouchSet& touches, const Event& event) override {
        // The width is tested because the tap's position is divided by it.
        if (!touches.empty() && bounds().width() > 0) {
            auto p = touches.front()->locationInView(this);
            // A touch that ends outside the bar changes nothing. Inside, 95 points along a bar of
            // 380 gives a level of 0.25.
            if (bounds().contains(p) && _changed) _changed(std::clamp(p.x / bounds().width(), 0.0f, 1.0f));
        }
        Control::touchesEndedWithEvent(touches, event);
    }

private:
    std::function<void(float)> _changed;
    float _level = 1;
};

// Whole seconds: the elapsed time rounds down, the remaining time up.
std::string clockText(double seconds, bool up = false) {
    // The small allowance keeps rounding errors from moving a whole second: 2.9999999 elapsed
    // still shows 3, and 3.0000001 remaining does not show 4. At 61.4 of 90 seconds the labels
    // read 1:01 and 0:29, which add up to the length.
    long s = long(up ? std::ceil(std::max(0.0, seconds) - 1e-6) : std::floor(std::max(0.0, seconds) + 1e-6));
    // Minutes are not carried into hours: 3725 seconds shows as 62:05.
    return base::format("%d:%02d", int(s / 60), int(s % 60));
}

std::shared_ptr<View> bar(const Rect& frame) {
    auto v = std::make_shared<View>(frame);
    v->setBackgroundColor(Color::fromWhite(0, 0.6f));
    return v;
}

std::shared_ptr<Label> timeLabel(const Rect& frame, TextAlignment alignment) {
    auto l = std::make_shared<Label>(frame);
    l->setBackgroundColor(std::nullopt);
    l->setTextColor(Color::white());
    l->setTextAlignment(alignment);
    return l;
}

// 16-bit PCM as a RIFF/WAVE file, the form the host's sound output takes.
std::vector<std::uint8_t> waveOf(const media::AudioBlock& block, float volume) {
    std::vector<std::uint8_t> out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    // Two bytes for each sample, with the samples of all channels counted together.
    auto bytes = std::uint32_t(block.samples.size() * 2);
    auto ch = std::uint16_t(block.channels);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own eight bytes: 4 for WAVE, 24 for the format chunk and 8 for
    // the data header make 36, and the samples follow.
    u32(36 + bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The byte rate and the frame size are derived from the channels: stereo at 48000 gives 192000
    // bytes a second and 4 bytes a frame.
    u32(16), u16(1), u16(ch), u32(std::uint32_t(block.rate)), u32(std::uint32_t(block.rate) * ch * 2), u16(ch * 2),
        u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(bytes);
    // A volume from 0 to 1 can only shrink a sample, so the result still fits 16 bits. The cast to
    // unsigned keeps the bits of negative values: -2 is written as FE FF.
    for (auto s : block.samples) u16(std::uint16_t(std::int16_t(std::lround(s * volume))));
    return out;
}
}  // namespace

std::shared_ptr<MoviePlayerController> MoviePlayerController::create(const std::string& contentURL) {
    VORL_MAIN_THREAD_ONLY();
    auto url = net::Url::parse(contentURL);
    // A scheme is required, and a host too unless it is a file URL. Nothing is opened here, so a
    // movie that cannot be played is reported only after play(), as a playback error.
    if (!url || !url->scheme() || (!url->host() && !url->isFileUrl())) return nullptr;
    return std::make_shared<MoviePlayerController>(contentURL);
}

MoviePlayerController::MoviePlayerController(std::string contentURL) : _url(std::move(contentURL)) {}

// A player in the playing list is held by it, so this runs only once the player has left the list.
MoviePlayerController::~MoviePlayerController() {
    if (_playback) _playback->stop();
}

void MoviePlayerController::setScalingMode(int mode) {
    VORL_MAIN_THREAD_ONLY();
    // Setting the same mode again neither redraws nor posts.
    if (mode == _scalingMode) return;
    _scalingMode = mode;
    // Shows the present frame again, so that a paused movie takes the new mode without waiting for
    // another frame.
    if (_movieView) static_cast<MovieView&>(*_movieView).show(currentFrame(), mode);
    base::NotificationCenter::defaultCenter().post(kMoviePlayerScalingModeDidChangeNotification,
                                                   std::any(weak_from_this().lock()));
}

double MoviePlayerController::currentPlaybackTime() const { return _playback ? _playback->position() : 0; }

// 0 stands for a length that is not known as well as for a player that has not started.
double MoviePlayerController::duration() const {
    return _playback ? _playback->duration().value_or(0) : 0;
}

bool MoviePlayerController::isPaused() const { return _playback && _playback->isPaused(); }

void MoviePlayerController::setPaused(bool paused) {
    VORL_MAIN_THREAD_ONLY();
    // Before play() there is nothing to pause, and the request is not remembered.
    if (!_playback) return;
    _playback->setPaused(paused);
    updateControls();
}

void MoviePlayerController::setVolume(float volume) {
    VORL_MAIN_THREAD_ONLY();
    // waveOf() relies on this range. Each block takes the volume when it is played, so a change is
    // heard from the next block on.
    _volume = std::clamp(volume, 0.0f, 1.0f);
    if (_volumeControl) static_cast<VolumeControl&>(*_volumeControl).setLevel(_volume);
}

std::shared_ptr<const graphics::Image> MoviePlayerController::currentFrame() const {
    return _playback ? _playback->frame() : nullptr;
}

void MoviePlayerController::buildWindow() {
    auto self = weak_from_this().lock();
    _window = std::make_shared<Window>();
    _window->setBackgroundColor(_background);
    auto screen = _window->bounds();
    _movieView = std::make_shared<MovieView>(screen);
    _window->addSubview(_movieView);
    // stop() leaves the labels, the progress bar and the pause button set. They are dropped here
    // because updateControls() takes a pointer that is set to mean a control on screen, and the
    // mode may have changed since the last play().
    _elapsed.reset(), _remaining.reset(), _bar.reset(), _pause.reset(), _volumeControl.reset();
    // Without controls there is no Done button, so the user cannot end playback from this window.
    if (MovieControlMode(_controlMode) == MovieControlMode::Hidden) return;
    // Below the status bar, which stays over the player.
    auto top = bar({0, 20, screen.width(), 44});
    auto done = Button::buttonWithType(ButtonType::RoundedRect);
    done->setFrame({8, 7, 60, 30});
    done->setTitleForState("Done");
    // The player owns the window and so this button; a strong reference here would be a cycle that
    // keeps both alive.
    done->addTargetActionForControlEvents(
        [weak = weak_from_this()] {
            if (auto p = weak.lock()) p->finishWith(MovieFinishReason::UserExited, {});
        },
        ControlEventTouchUpInside);
    top->addSubview(done);
    _window->addSubview(top);
    if (MovieControlMode(_controlMode) == MovieControlMode::VolumeOnly) {
        // Starts 16 points after the Done button, which ends at 68, and stops 16 points before the
        // right edge.
        auto control = std::make_shared<VolumeControl>(Rect{84, 12, screen.width() - 100, 20}, [weak = weak_from_this()](float v) {
            if (auto p = weak.lock()) p->setVolume(v);
        });
        // The volume may have been set before this window existed.
        control->setLevel(_volume);
        _volumeControl = control;
        top->addSubview(control);
        return;
    }
    auto bottom = bar({0, screen.height() - 56, screen.width(), 56});
    _pause = Button::buttonWithType(ButtonType::RoundedRect);
    _pause->setFrame({8, 13, 60, 30});
    _pause->addTargetActionForControlEvents(
        [weak = weak_from_this()] {
            if (auto p = weak.lock()) p->setPaused(!p->isPaused());
        },
        ControlEventTouchUpInside);
    bottom->addSubview(_pause);
    _elapsed = timeLabel({72, 18, 44, 20}, TextAlignment::Right);
    bottom->addSubview(_elapsed);
    // Runs from 122 to 62 points before the right edge, between the elapsed time, which ends at
    // 116, and the remaining time, which starts 58 points before the edge.
    _bar = std::make_shared<ProgressView>(Rect{122, 24, screen.width() - 184, 9});
    bottom->addSubview(_bar);
    _remaining = timeLabel({screen.width() - 58, 18, 50, 20}, TextAlignment::Left);
    bottom->addSubview(_remaining);
    _window->addSubview(bottom);
}

void MoviePlayerController::updateControls() {
    // Each control is tested below because the control mode decides which ones exist.
    if (!_playback) return;
    double at = _playback->position(), length = _playback->duration().value_or(0);
    if (_elapsed) _elapsed->setText(clockText(at));
    if (_remaining) _remaining->setText("-" + clockText(std::max(0.0, length - at), true));
    // With an unknown length the bar stays empty instead of dividing by zero.
    if (_bar) _bar->setProgress(length > 0 ? float(at / length) : 0.0f);
    // The title names what a tap will do, not the present state.
    if (_pause) _pause->setTitleForState(_playback->isPaused() ? "Play" : "Pause");
}

void MoviePlayerController::play() {
    VORL_MAIN_THREAD_ONLY();
    auto self = weak_from_this().lock();
    // A second call while playing is ignored, so the player is listed once and has one window.
    if (_playing) return;
    _playing = true;
    if (self) movies().playing.push_back(self);
    movies().current = self;
    // Must be read before the player's own window becomes key, or stop() would have no app window
    // to return to.
    _previousKey = Application::shared().keyWindow();
    buildWindow();
    _window->makeKeyAndVisible();
    base::logf("Movie player: playing %@", _url);
    // The player owns the playback, and the playback gets these callbacks, so they must not own
    // the player in turn.
    std::weak_ptr<MoviePlayerController> weak = self;
    media::Playback::Listener listener;
    listener.ready = [weak] {
        auto p = weak.lock();
        if (!p) return;
        p->updateControls();
        base::NotificationCenter::defaultCenter().post(kMoviePlayerContentPreloadDidFinishNotification, std::any(p));
    };
    listener.frameChanged = [weak] {
        auto p = weak.lock();
        // stop() lets go of the view, so a frame that arrives late is dropped.
        if (!p || !p->_movieView) return;
        static_cast<MovieView&>(*p->_movieView).show(p->currentFrame(), p->_scalingMode);
        p->updateControls();
    };
    listener.ended = [weak] {
        if (auto p = weak.lock()) p->finishWith(MovieFinishReason::PlaybackEnded, {});
    };
    listener.failed = [weak](const media::MediaError& error) {
        if (auto p = weak.lock()) p->finishWith(MovieFinishReason::PlaybackError, error.message);
    };
    listener.audio = [weak](const media::AudioBlock& block) {
        if (auto p = weak.lock()) p->playSound(block);
    };
    _playback = media::Playback::start(_url, _initialTime, std::move(listener));
    // Gives the pause button its title and the labels their first times before the movie is ready.
    updateControls();
}

void MoviePlayerController::playSound(const media::AudioBlock& block) {
    // Without video no frame arrives to move the clock, so the sound blocks do it.
    if (!_playback || _playback->hasVideo() == false) updateControls();
    if (block.samples.empty()) return;
    // Each block goes out as a complete WAVE file with its own header.
    playSoundBytes(_url, waveOf(block, _volume));
}

void MoviePlayerController::stop() {
    VORL_MAIN_THREAD_ONLY();
    // The list of playing players may hold the last reference, so the player
    // holds itself until stop() returns.
    auto self = weak_from_this().lock();
    // Cleared so that play() can start the movie again.
    _playing = false;
    auto& playing = movies().playing;
    playing.erase(std::remove(playing.begin(), playing.end(), self), playing.end());
    if (_playback) _playback->stop();
    // A second stop() finds no window here and so does not make the earlier key window key again.
    if (_window) {
        _window->setHidden(true);
        _window.reset();
        _movieView.reset();
        _volumeControl.reset();
        if (auto key = _previousKey.lock()) key->makeKeyWindow();
    }
}

void MoviePlayerController::finishPlayback() { finishWith(MovieFinishReason::PlaybackEnded, {}); }

void MoviePlayerController::finishWith(MovieFinishReason reason, const std::string& error) {
    VORL_MAIN_THREAD_ONLY();
    // Holds the player through stop(), which may drop the last other reference, until the
    // notification is posted.
    auto self = weak_from_this().lock();
    // Stops before posting, so observers find the app's window key again and the player not
    // playing. They may call play() at once, since nothing after the post undoes it.
    stop();
    // If another player was started later, it stays the current one.
    if (movies().current.lock() == self) movies().current.reset();
    base::Dictionary info{{kMoviePlayerPlaybackDidFinishReasonKey, base::Value(int(reason))}};
    // The error text goes into the notification only when there is one; the reason is sent every
    // time.
    if (!error.empty()) {
        base::logf("Movie player: %@ failed: %@", _url, error);
        info[kMoviePlayerPlaybackErrorKey] = base::Value(error);
    }
    base::NotificationCenter::defaultCenter().post(kMoviePlayerPlaybackDidFinishNotification, std::any(self),
                                                   std::move(info));
}

// Returns a copy, so a caller can end players while going through it.
std::vector<std::shared_ptr<MoviePlayerController>> MoviePlayerController::playingPlayers() {
    VORL_MAIN_THREAD_ONLY();
    return movies().playing;
}

// Null when the player started last has ended, even if an earlier one still plays.
std::shared_ptr<MoviePlayerController> MoviePlayerController::current() {
    VORL_MAIN_THREAD_ONLY();
    return movies().current.lock();
}

}  // namespace platform::ui
