#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/media/MediaError.h"

namespace platform::media {

// Decoded sound: 16-bit signed samples, channels interleaved.
struct AudioBlock {
    std::vector<std::int16_t> samples;
    int rate = 0;
    int channels = 0;
    double time = 0;  // of the first sample, seconds into the stream
};

// One address played over GStreamer: bytes from a ByteSource into a decoding
// pipeline whose video frames (BGRA) and sound come out on its own threads and
// wait there until the position reaches them. The position follows the
// process clock from the moment the first frame is ready, so on the virtual
// clock each moment shows the same frame on every run: while the frame or
// sound for the position has not been decoded yet, the clock waits for it.
// Made (by start() only), driven and stopped on the main thread, which debug
// builds check; every listener call comes there too, none after stop().
class Playback : public std::enable_shared_from_this<Playback> {
public:
    struct Listener {
        std::function<void()> ready;         // the first frame (or the first sound) is there
        std::function<void()> frameChanged;  // frame() shows another picture
        std::function<void()> ended;         // the position passed the end of the stream
        std::function<void(const MediaError& error)> failed;
        std::function<void(const AudioBlock&)> audio;  // sound whose time has come
    };

    // Starts at once (the address's bytes and GStreamer are opened in the background).
    static std::shared_ptr<Playback> start(const std::string& url, double initialTime, Listener listener);
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Ends the playback without a notice; its pipeline goes down in the background.
    void stop();
    bool isStopped() const;

    void setPaused(bool paused);
    bool isPaused() const;
    // Seconds of stream per second of the clock (1 by default).
    void setRate(double rate);
    double position() const;
    std::optional<double> duration() const;
    bool hasVideo() const;
    bool hasAudio() const;
    // The picture for the position, none before the first frame and for sound only.
    std::shared_ptr<const graphics::Image> frame() const;

    // This playback's number in the process: its log lines name it rather
    // than the address, which its owner writes once.
    int number() const;

    // Pipelines of this process not yet freed (by GStreamer's last release).
    static int livePipelines();
    // Whether GStreamer was opened in this process.
    static bool gstreamerOpened();

    // The decoding side, shared with the worker thread and GStreamer's callbacks.
    struct Core;

private:
    Playback(std::shared_ptr<Core> core, Listener listener);
    void tick();
    void wake();
    // With an error a failure, without one the end.
    void finish(const std::optional<MediaError>& error);
    Listener _listener;
    const std::shared_ptr<Core> _core;  // never null
    std::shared_ptr<base::Timer> _timer;
    std::shared_ptr<const graphics::Image> _frame;
    double _basePosition = 0;
    double _baseClock = 0;
    double _rate = 1;
    bool _paused = false;
    bool _started = false;  // the first frame was there and the clock runs
    bool _stopped = false;
};

}  // namespace platform::media
