#pragma once
// The playback's decoding side, shared by the media layer's own sources (the
// main-thread side, the pipeline and its callbacks, the decoders' size guard);
// not for other layers.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/RunLoop.h"
#include "platform/base/WorkToken.h"
#include "platform/media/ByteSource.h"
#include "platform/media/GstLibrary.h"
#include "platform/media/Playback.h"
#include "platform/system/Settings.h"

namespace platform::media {

namespace detail {

// How far decoding may run ahead of the position: bounds memory, and is wide
// enough for the interleaving of sound and video in a container.
inline constexpr double kLookahead = 0.5;
// A frame due within this much of the position counts as due (the clock's
// steps are whole nanoseconds).
inline constexpr double kSlack = 0.001;

// GStreamer's threads are started and joined inside uninstrumented code, so a
// thread sanitizer does not see that a callback runs after the worker made the
// pipeline, nor that it has ended when the pipeline is down: these mark it.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
inline void handedOver(void* p) { __tsan_release(p); }
inline void takenOver(void* p) { __tsan_acquire(p); }
// A message's memory comes from GLib's slices, recycled between threads
// where the sanitizer cannot see it.
inline GstMessageType typeOf(GstMessage* m) {
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    GstMessageType type = GST_MESSAGE_TYPE(m);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    return type;
}
#else
inline void handedOver(void*) {}
inline void takenOver(void*) {}
inline GstMessageType typeOf(GstMessage* m) { return GST_MESSAGE_TYPE(m); }
#endif

inline std::uint64_t pictureCap() {
    return system::Settings::getCount("image.maxPixels");
}

// Held by every callback from GStreamer's threads, for the whole call, on what
// it shares with the other threads (the core, a decoder's guard).
struct InCallback {
    explicit InCallback(void* shared) : _shared(shared) { takenOver(_shared); }
    ~InCallback() { handedOver(_shared); }
    void* _shared;
};

}  // namespace detail

struct Playback::Core {
    std::string url;
    int number = 0;
    double initialTime = 0;
    std::weak_ptr<Playback> owner;

    std::mutex mutex;
    std::condition_variable cv;
    bool stopRequested = false;
    // Set with stopRequested: ends a transfer of the stream's bytes under way.
    std::atomic<bool> cancelled{false};
    // Decoded and waiting for their time, oldest first.
    std::deque<std::pair<double, std::shared_ptr<graphics::Image>>> frames;
    std::deque<AudioBlock> sounds;
    bool streamsKnown = false, hasVideo = false, hasAudio = false;
    bool videoEnded = false, audioEnded = false, videoSeen = false, audioSeen = false;
    double endTime = 0;  // end of the last sample seen
    std::optional<double> duration;
    std::optional<MediaError> error;
    // What GStreamer named as lacking a decoder ("H.264 video"), if anything.
    std::string missingDecoder;
    bool endsAtStart = false;  // the initial time lies past the end
    double consumerPosition = 0;
    bool readyPosted = false;
    // Held while the virtual clock must wait for the pipeline.
    base::WorkToken startToken, waitToken;
    double waitingFor = 0;

    // Pipeline side, touched by the worker and GStreamer's threads. The
    // pipeline is this core's own: the worker makes it (build) and, once the
    // playback is stopped, takes it down (teardown).
    std::unique_ptr<ByteSource> source;
    std::uint64_t offset = 0;
    // Bytes handed to the pipeline so far, and whether a read is under way
    // (each is bounded by the stall limit): how a slow start tells it still moves.
    std::uint64_t received = 0;
    bool reading = false;
    GstElement* pipeline = nullptr;
    GstElement* appsrc = nullptr;

    // Called with the lock held.
    bool decidedLocked(double pos) const {
        if (error || endsAtStart) return true;
        if (!streamsKnown) return false;
        bool video = !hasVideo || videoEnded || (!frames.empty() && frames.back().first > pos + detail::kSlack);
        bool audio = !hasAudio || audioEnded || (!sounds.empty() && sounds.back().time > pos + detail::kSlack);
        return video && audio;
    }
    bool readyLocked() const {
        if (error || endsAtStart) return true;
        if (!streamsKnown) return false;
        if (hasVideo) return videoSeen || videoEnded;
        if (hasAudio) return audioSeen || audioEnded;
        return true;  // no stream at all: failed below
    }

    // After anything a waiting main thread may want: wakes it and lets the clock go.
    void notifyLocked() {
        auto weak = owner;
        // The first frame shows at once, not at the next tick.
        if (!readyPosted && readyLocked()) {
            readyPosted = true;
            cv.notify_all();  // the worker waits for the first frame
            base::post([weak] {
                if (auto p = weak.lock()) p->wake();
            });
            startToken.release();
        }
        if (waitToken && decidedLocked(waitingFor)) {
            base::post([weak] {
                if (auto p = weak.lock()) p->wake();
            });
            waitToken.release();
        }
    }
    // Streams that ended before any of them decoded never play: told as a
    // failure, not as the end.
    void checkEndedEmptyLocked() {
        if (!streamsKnown || videoSeen || audioSeen) return;
        if ((!hasVideo || videoEnded) && (!hasAudio || audioEnded) && (hasVideo || hasAudio))
            failLocked(MediaError::make(MediaError::Code::NothingDecoded));
    }
    // The first failure is the one told.
    void failLocked(MediaError failure) {
        if (!error) error = std::move(failure);
        notifyLocked();
        cv.notify_all();
    }
    void fail(MediaError failure) {
        std::lock_guard lock(mutex);
        failLocked(std::move(failure));
    }
    void fail(MediaError::Code code, const std::string& detail = {}) { fail(MediaError::make(code, detail)); }
    // Bytes that no decoder here reads: the missing decoder when GStreamer named one.
    MediaError unplayableLocked() const {
        if (missingDecoder.empty()) return MediaError::make(MediaError::Code::NotPlayable);
        return MediaError::make(MediaError::Code::MissingDecoder, missingDecoder);
    }
    // A sample waits here while it lies too far ahead of the position, unless
    // none of its kind waits: a block longer than the lookahead (half a
    // second of 8 kHz sound) would otherwise hold the position for good.
    bool waitForRoom(std::unique_lock<std::mutex>& lock, double time, bool video) {
        cv.wait(lock, [&] {
            return stopRequested || time <= consumerPosition + detail::kLookahead ||
                   (video ? frames.empty() : sounds.empty());
        });
        return !stopRequested;
    }

    void run();
    bool build();
    // Waits for the pipeline's state change, as long as bytes keep coming.
    GstStateChangeReturn settle(double stallSeconds);
    // Once playing: a first frame (or sound) or an error must come before
    // the stall limit passes without a byte, or the playback fails.
    void awaitFirst(double stallSeconds);
    void teardown();
};

}  // namespace platform::media
