/*
 * Plays an address by letting a worker thread decode ahead while the main thread takes frames and
 * sound as their time comes. The two sides share a Core: the worker and its callbacks fill the
 * queues under its mutex, and a repeating timer calls tick(), which empties them up to the current
 * position and calls the listener. The position is computed from the clock, not counted in ticks,
 * so a late tick catches up. stop() only asks for the end; the worker then takes the pipeline down
 * by itself.
 */
#include "platform/media/Playback.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WorkToken.h"
#include "platform/media/GstLibrary.h"
#include "platform/media/PlaybackCore.h"

namespace platform::media {

namespace {

using detail::kSlack;

constexpr double kTickInterval = 1.0 / 30;

std::atomic<int> gNumbered{0};

}  // namespace

// The base position is read from _core, since the parameter has been moved from by then. It is
// what position() returns until the first tick that finds the core ready.
Playback::Playback(std::shared_ptr<Core> core, Listener listener)
    : _listener(std::move(listener)), _core(std::move(core)), _basePosition(_core->initialTime) {}

// The worker captures the core and not the playback, so it can be detached: the playback may go at
// once while the worker finishes with its own share of the core. After run() it sleeps until
// stopRequested is set, because the pipeline must stay up while frames are being shown.
std::shared_ptr<Playback> Playback::start(const std::string& url, double initialTime, Listener listener) {
    VORL_MAIN_THREAD_ONLY();
    auto core = std::make_shared<Core>();
    core->url = url;
    core->number = ++gNumbered;
    core->initialTime = std::max(0.0, initialTime);
    core->consumerPosition = core->initialTime;
    if (base::Clock::isVirtual()) core->startToken = base::WorkToken("video " + std::to_string(core->number));
    std::shared_ptr<Playback> playback(new Playback(core, std::move(listener)));
    core->owner = playback;
    std::thread([core] {
        base::setCurrentThreadName("media");
        core->run();
        {
            std::unique_lock lock(core->mutex);
            core->cv.wait(lock, [&] { return core->stopRequested; });
        }
        core->teardown();
        std::lock_guard lock(core->mutex);
        core->startToken.release();
        core->waitToken.release();
    }).detach();
    // A strong pointer in the timer would keep the playback alive for good, and its destructor,
    // which stops it, would not run.
    std::weak_ptr<Playback> weak = playback;
    playback->_timer = base::Timer::schedule(kTickInterval, true, [weak] {
        if (auto p = weak.lock()) p->tick();
    });
    return playback;
}

Playback::~Playback() { stop(); }

// Safe to call twice, and done by the destructor too. `cancelled` reaches an opening still under
// way in run(), and the tokens are released here so that the clock need not wait for the worker.
void Playback::stop() {
    VORL_MAIN_THREAD_ONLY();
    if (_stopped) return;
    _stopped = true;
    if (_timer) _timer->invalidate();
    _timer.reset();
    {
        std::lock_guard lock(_core->mutex);
        _core->stopRequested = true;
        _core->cancelled = true;
        _core->startToken.release();
        _core->waitToken.release();
        _core->frames.clear();
        _core->sounds.clear();
    }
    _core->cv.notify_all();
}

bool Playback::isStopped() const {
    VORL_MAIN_THREAD_ONLY();
    return _stopped;
}

void Playback::setPaused(bool paused) {
    VORL_MAIN_THREAD_ONLY();
    if (paused == _paused) return;
    // The position so far has to be fixed before _paused changes, as position() depends on it.
    // From base 2 at clock 10, a pause at clock 13 stores 5; resuming at clock 20 counts on from
    // 5.
    _basePosition = position();
    _baseClock = base::Clock::monotonicSeconds();
    _paused = paused;
}

bool Playback::isPaused() const {
    VORL_MAIN_THREAD_ONLY();
    return _paused;
}

// Starts a new stretch, so that the new rate does not apply to time already played: 3 s at rate 2
// make base 6, and 4 s more at 0.5 lead to 8, not 3.5. Rate 0 holds the position.
void Playback::setRate(double rate) {
    VORL_MAIN_THREAD_ONLY();
    _basePosition = position();
    _baseClock = base::Clock::monotonicSeconds();
    _rate = std::clamp(rate, 0.0, 16.0);
}

double Playback::position() const {
    VORL_MAIN_THREAD_ONLY();
    if (!_started || _paused) return _basePosition;
    return _basePosition + (base::Clock::monotonicSeconds() - _baseClock) * _rate;
}

std::optional<double> Playback::duration() const {
    VORL_MAIN_THREAD_ONLY();
    std::lock_guard lock(_core->mutex);
    return _core->duration;
}

bool Playback::hasVideo() const {
    VORL_MAIN_THREAD_ONLY();
    std::lock_guard lock(_core->mutex);
    return _core->hasVideo;
}

bool Playback::hasAudio() const {
    VORL_MAIN_THREAD_ONLY();
    std::lock_guard lock(_core->mutex);
    return _core->hasAudio;
}

// Needs no lock: _frame is touched on the main thread only. stop() leaves it, so the last picture
// stays available.
std::shared_ptr<const graphics::Image> Playback::frame() const {
    VORL_MAIN_THREAD_ONLY();
    return _frame;
}


int Playback::number() const { return _core->number; }

bool Playback::gstreamerOpened() { return gstOpened(); }

void Playback::wake() { tick(); }

// A listener may drop the last reference to this playback, hence the copies of both. Stopping
// first means the listener already finds it stopped and no further tick follows.
void Playback::finish(const std::optional<MediaError>& error) {
    auto self = shared_from_this();
    auto listener = _listener;
    stop();
    if (error) {
        base::logf("Video %d cannot play: %s", _core->number, error->message);
        if (listener.failed) listener.failed(*error);
    } else if (listener.ended) {
        listener.ended();
    }
}

// Collects what is due under the lock and calls the listener after releasing it, since a listener
// may call back into methods that take the same lock, such as stop() or duration().
void Playback::tick() {
    if (_stopped) return;
    auto self = shared_from_this();
    bool becameReady = false, changed = false;
    std::vector<AudioBlock> due;
    std::optional<MediaError> error;
    bool ended = false;
    {
        std::lock_guard lock(_core->mutex);
        auto& c = *_core;
        if (!_started) {
            if (!c.readyLocked()) return;
            if (!c.error && !c.endsAtStart) {
                _started = true;
                becameReady = true;
                _baseClock = base::Clock::monotonicSeconds();
                // The first frame shows at once, even one stamped a little after the start.
                if (!c.frames.empty()) {
                    _frame = c.frames.front().second;
                    c.frames.pop_front();
                    changed = true;
                }
            }
        }
        double pos = position();
        if (!c.error && !c.endsAtStart) {
            c.consumerPosition = pos;
            // Of several due frames the last one stays: at position 0.35 frames stamped 0.1, 0.2
            // and 0.3 all leave the queue and 0.3 is shown.
            while (!c.frames.empty() && c.frames.front().first <= pos + kSlack) {
                _frame = c.frames.front().second;
                c.frames.pop_front();
                changed = true;
            }
            while (!c.sounds.empty() && c.sounds.front().time <= pos + kSlack) {
                due.push_back(std::move(c.sounds.front()));
                c.sounds.pop_front();
            }
            // Room has been made and the position has moved, so callbacks waiting to queue more
            // can look again.
            c.cv.notify_all();
            bool videoDone = !c.hasVideo || (c.videoEnded && c.frames.empty());
            bool audioDone = !c.hasAudio || (c.audioEnded && c.sounds.empty());
            // Empty queues are not enough: the last frame or sound still has its duration to run
            // until endTime.
            ended = videoDone && audioDone && pos + kSlack >= c.endTime;
            // The virtual clock waits until what this position shows is decoded.
            if (!ended && base::Clock::isVirtual() && !c.decidedLocked(pos) && !c.waitToken) {
                c.waitingFor = pos;
                c.waitToken = base::WorkToken("video " + std::to_string(c.number) + "'s frame");
            }
        }
        error = c.error;
        if (c.endsAtStart) ended = true;
    }
    if (error) return finish(error);
    if (becameReady && _listener.ready) _listener.ready();
    if (_stopped) return;
    if (changed && _listener.frameChanged) _listener.frameChanged();
    if (_listener.audio)
        for (const auto& block : due) _listener.audio(block);
    // Comes last so that the final frame and sound are delivered before the end. The listener
    // calls above may have stopped the playback, in which case no end is reported.
    if (ended && !_stopped) finish(std::nullopt);
}

}  // namespace platform::media
