#include "platform/media/Playback.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WorkToken.h"
#include "platform/media/ByteSource.h"
#include "platform/media/GstLibrary.h"
#include "platform/net/Request.h"
#include "platform/system/Settings.h"

namespace platform::media {

namespace {

// How far decoding may run ahead of the position: bounds memory, and is wide
// enough for the interleaving of sound and video in a container.
constexpr double kLookahead = 0.5;
// A frame due within this much of the position counts as due (the clock's
// steps are whole nanoseconds).
constexpr double kSlack = 0.001;
constexpr double kTickInterval = 1.0 / 30;
constexpr std::size_t kPushBytes = 64 * 1024;

// Pipelines made and not yet freed: counted down by GStreamer itself when
// the last reference goes, so anything still holding one shows.
std::atomic<int> gLive{0};
void pipelineFreed(gpointer, GObject*) { --gLive; }

// GStreamer's threads are started and joined inside uninstrumented code, so a
// thread sanitizer does not see that a callback runs after the worker made the
// pipeline, nor that it has ended when the pipeline is down: these mark it.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
void handedOver(void* p) { __tsan_release(p); }
void takenOver(void* p) { __tsan_acquire(p); }
// A message's memory comes from GLib's slices, recycled between threads
// where the sanitizer cannot see it.
GstMessageType typeOf(GstMessage* m) {
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    GstMessageType type = GST_MESSAGE_TYPE(m);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    return type;
}
#else
void handedOver(void*) {}
void takenOver(void*) {}
GstMessageType typeOf(GstMessage* m) { return GST_MESSAGE_TYPE(m); }
#endif

double seconds(GstClockTime t) { return GST_CLOCK_TIME_IS_VALID(t) ? double(t) / GST_SECOND : 0.0; }

std::uint64_t pictureCap() {
    return system::Settings::getCount("image.maxPixels");
}

}  // namespace

// Held by every callback from GStreamer's threads, for the whole call, on what
// it shares with the other threads (the core, a decoder's guard).
struct InCallback {
    explicit InCallback(void* shared) : _shared(shared) { takenOver(_shared); }
    ~InCallback() { handedOver(_shared); }
    void* _shared;
};

struct Playback::Core {
    std::string url;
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
        bool video = !hasVideo || videoEnded || (!frames.empty() && frames.back().first > pos + kSlack);
        bool audio = !hasAudio || audioEnded || (!sounds.empty() && sounds.back().time > pos + kSlack);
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
    // A sample waits here while it lies too far ahead of the position.
    bool waitForRoom(std::unique_lock<std::mutex>& lock, double time) {
        cv.wait(lock, [&] { return stopRequested || time <= consumerPosition + kLookahead; });
        return !stopRequested;
    }

    void run();
    bool build();
    // Waits for the pipeline's state change, as long as bytes keep coming.
    GstStateChangeReturn settle(double stallSeconds);
    void teardown();
};

namespace {

using Core = Playback::Core;

void needData(GstAppSrc* src, guint, gpointer data) {
    InCallback inCallback(data);
    auto* core = static_cast<Core*>(data);
    std::uint64_t offset;
    bool stopping;
    {
        std::lock_guard lock(core->mutex);
        stopping = core->stopRequested;
        offset = core->offset;
    }
    // Our lock is never held while GStreamer takes its own.
    if (stopping) {
        gst().gst_app_src_end_of_stream(src);
        return;
    }
    {
        std::lock_guard lock(core->mutex);
        core->reading = true;
    }
    auto piece = core->source->read(offset, kPushBytes);
    {
        std::lock_guard lock(core->mutex);
        core->reading = false;
        core->received += piece.bytes.size();
        if (!piece.bytes.empty()) core->offset = offset + piece.bytes.size();
    }
    if (piece.error) core->fail(*piece.error);
    if (piece.bytes.empty()) {
        gst().gst_app_src_end_of_stream(src);
        return;
    }
    GstBuffer* buffer = gst().gst_buffer_new_allocate(nullptr, piece.bytes.size(), nullptr);
    gst().gst_buffer_fill(buffer, 0, piece.bytes.data(), piece.bytes.size());
    gst().gst_app_src_push_buffer(src, buffer);
}

gboolean seekData(GstAppSrc*, guint64 offset, gpointer data) {
    InCallback inCallback(data);
    auto* core = static_cast<Core*>(data);
    std::lock_guard lock(core->mutex);
    core->offset = offset;
    return TRUE;
}

GstFlowReturn newVideoSample(GstAppSink* sink, gpointer data) {
    InCallback inCallback(data);
    auto* core = static_cast<Core*>(data);
    GstSample* sample = gst().gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_EOS;
    GstBuffer* buffer = gst().gst_sample_get_buffer(sample);
    GstCaps* caps = gst().gst_sample_get_caps(sample);
    int width = 0, height = 0;
    if (caps) {
        const GstStructure* s = gst().gst_caps_get_structure(caps, 0);
        gst().gst_structure_get_int(s, "width", &width);
        gst().gst_structure_get_int(s, "height", &height);
    }
    GstFlowReturn result = GST_FLOW_OK;
    if (!buffer || width <= 0 || height <= 0) {
        core->fail(MediaError::Code::FrameWithoutSize);
        result = GST_FLOW_ERROR;
    } else if (std::uint64_t(width) * std::uint64_t(height) > pictureCap()) {
        core->fail(MediaError::Code::FrameTooLarge, base::format("%d x %d", width, height));
        result = GST_FLOW_ERROR;
    } else {
        double time = seconds(GST_BUFFER_PTS(buffer));
        double end = time + seconds(GST_BUFFER_DURATION(buffer));
        auto image = std::make_shared<graphics::Image>(width, height);
        GstMapInfo map;
        if (gst().gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            std::size_t row = std::size_t(width) * 4;
            std::size_t stride = map.size / std::size_t(height);
            if (stride >= row) {
                for (int y = 0; y < height; ++y)
                    std::memcpy(image->mutableData() + y * row, map.data + y * stride, row);
            }
            gst().gst_buffer_unmap(buffer, &map);
        }
        std::unique_lock lock(core->mutex);
        if (core->waitForRoom(lock, time)) {
            core->frames.emplace_back(time, std::move(image));
            core->videoSeen = true;
            core->endTime = std::max(core->endTime, end);
            core->notifyLocked();
        } else {
            result = GST_FLOW_FLUSHING;
        }
    }
    gst().gst_mini_object_unref(GST_MINI_OBJECT_CAST(sample));
    return result;
}

GstFlowReturn newAudioSample(GstAppSink* sink, gpointer data) {
    InCallback inCallback(data);
    auto* core = static_cast<Core*>(data);
    GstSample* sample = gst().gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_EOS;
    GstBuffer* buffer = gst().gst_sample_get_buffer(sample);
    GstCaps* caps = gst().gst_sample_get_caps(sample);
    AudioBlock block;
    if (caps) {
        const GstStructure* s = gst().gst_caps_get_structure(caps, 0);
        gst().gst_structure_get_int(s, "rate", &block.rate);
        gst().gst_structure_get_int(s, "channels", &block.channels);
    }
    GstFlowReturn result = GST_FLOW_OK;
    if (buffer && block.rate > 0 && block.channels > 0) {
        block.time = seconds(GST_BUFFER_PTS(buffer));
        GstMapInfo map;
        if (gst().gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            block.samples.resize(map.size / 2);
            std::memcpy(block.samples.data(), map.data, block.samples.size() * 2);
            gst().gst_buffer_unmap(buffer, &map);
        }
        double end = block.time + double(block.samples.size() / std::size_t(block.channels)) / block.rate;
        std::unique_lock lock(core->mutex);
        if (core->waitForRoom(lock, block.time)) {
            core->sounds.push_back(std::move(block));
            core->audioSeen = true;
            core->endTime = std::max(core->endTime, end);
            core->notifyLocked();
        } else {
            result = GST_FLOW_FLUSHING;
        }
    }
    gst().gst_mini_object_unref(GST_MINI_OBJECT_CAST(sample));
    return result;
}

void videoEnded(GstAppSink*, gpointer data) {
    InCallback inCallback(data);
    auto* core = static_cast<Core*>(data);
    std::lock_guard lock(core->mutex);
    core->videoEnded = true;
    core->checkEndedEmptyLocked();
    core->notifyLocked();
}

void audioEnded(GstAppSink*, gpointer data) {
    InCallback inCallback(data);
    auto* core = static_cast<Core*>(data);
    std::lock_guard lock(core->mutex);
    core->audioEnded = true;
    core->checkEndedEmptyLocked();
    core->notifyLocked();
}

// The frame size a VP8 or VP9 key frame states at its head; none for other
// frames and codecs.
std::optional<std::pair<int, int>> keyframeSize(const std::string& codec, const guint8* d, gsize n) {
    if (codec == "video/x-vp8") {
        // The frame tag (its low bit clear on a key frame), the start code, two 14-bit sizes.
        if (n < 10 || (d[0] & 1) != 0 || d[3] != 0x9d || d[4] != 0x01 || d[5] != 0x2a) return std::nullopt;
        return std::pair{(d[6] | d[7] << 8) & 0x3fff, (d[8] | d[9] << 8) & 0x3fff};
    }
    if (codec != "video/x-vp9") return std::nullopt;
    std::size_t bit = 0;
    bool whole = true;
    auto read = [&](int count) {
        unsigned v = 0;
        for (int i = 0; i < count; ++i, ++bit) {
            if (bit / 8 >= n) whole = false;
            v = v << 1 | (whole ? (d[bit / 8] >> (7 - bit % 8)) & 1 : 0);
        }
        return v;
    };
    // The uncompressed header: marker, profile, a shown earlier frame or the
    // frame type, two flags, the sync code, the colour settings, the sizes less one.
    if (read(2) != 2) return std::nullopt;
    unsigned profile = read(1);
    profile |= read(1) << 1;
    if (profile == 3) read(1);
    if (read(1) != 0 || read(1) != 0) return std::nullopt;
    read(2);
    if (read(24) != 0x498342) return std::nullopt;
    if (profile >= 2) read(1);
    bool fourFourFour = profile == 1 || profile == 3;
    if (read(3) != 7) read(fourFourFour ? 4 : 1);
    else if (fourFourFour) read(1);
    int width = int(read(16)) + 1, height = int(read(16)) + 1;
    if (!whole) return std::nullopt;
    return std::pair{width, height};
}

// Watches what goes into a video decoder, and the caps it sends on, so that a
// frame size over the picture limit is refused before the decoder allocates
// frames of it: as the container's or parser's caps state it, as a VP8 or VP9
// key frame states it, as the decoder itself announces it.
struct SizeGuard {
    Core* core;
    std::string codec;  // the media type of the caps in force
    bool refused = false;

    // Whether the size is refused (and the playback fails).
    bool refuses(int width, int height) {
        if (refused) return true;
        if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) <= pictureCap()) return false;
        refused = true;
        core->fail(MediaError::Code::FrameTooLarge, base::format("%d x %d", width, height));
        return true;
    }
};

GstPadProbeReturn guardDecoder(GstPad*, GstPadProbeInfo* info, gpointer data) {
    // Made on one streaming thread, called on another (behind a queue).
    InCallback onGuard(data);
    auto* guard = static_cast<SizeGuard*>(data);
    InCallback inCallback(guard->core);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        if (guard->refused) return GST_PAD_PROBE_DROP;
        guint8 head[16];
        gsize n = gst().gst_buffer_extract(GST_PAD_PROBE_INFO_BUFFER(info), 0, head, sizeof head);
        auto size = keyframeSize(guard->codec, head, n);
        return size && guard->refuses(size->first, size->second) ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst().gst_event_parse_caps(event, &caps);
    if (!caps) return GST_PAD_PROBE_OK;
    const GstStructure* s = gst().gst_caps_get_structure(caps, 0);
    guard->codec = gst().gst_structure_get_name(s);
    int width = 0, height = 0;
    gst().gst_structure_get_int(s, "width", &width);
    gst().gst_structure_get_int(s, "height", &height);
    return guard->refuses(width, height) ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

void watchPad(Core* core, GstElement* element, const char* name, GstPadProbeType types) {
    GstPad* pad = gst().gst_element_get_static_pad(element, name);
    if (!pad) return;
    auto* guard = new SizeGuard{core, {}, false};
    handedOver(guard);
    gst().gst_pad_add_probe(pad, types, guardDecoder, guard, [](gpointer done) {
        takenOver(done);
        delete static_cast<SizeGuard*>(done);
    });
    gst().gst_object_unref(pad);
}

// Every video (or picture) decoder that decodebin plugs in is watched.
void elementAdded(GstBin*, GstBin*, GstElement* element, gpointer data) {
    InCallback inCallback(data);
    GstElementFactory* factory = gst().gst_element_get_factory(element);
    const char* klass = factory ? gst().gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    if (!klass || !std::strstr(klass, "Decoder") || (!std::strstr(klass, "Video") && !std::strstr(klass, "Image")))
        return;
    auto* core = static_cast<Core*>(data);
    watchPad(core, element, "sink", GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM));
    watchPad(core, element, "src", GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM);
}

// convert ! capsfilter ! appsink behind one decoded pad.
bool addBranch(Core* core, GstPad* pad, bool video) {
    GstBin* bin = GST_BIN_CAST(core->pipeline);
    GstElement* convert = gst().gst_element_factory_make(video ? "videoconvert" : "audioconvert", nullptr);
    GstElement* resample = video ? nullptr : gst().gst_element_factory_make("audioresample", nullptr);
    GstElement* filter = gst().gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst().gst_element_factory_make("appsink", nullptr);
    if (!convert || !filter || !sink || (!video && !resample)) return false;
    GstCaps* caps = gst().gst_caps_from_string(video ? "video/x-raw,format=BGRA"
                                               : "audio/x-raw,format=S16LE,layout=interleaved");
    gst().g_object_set(filter, "caps", caps, nullptr);
    gst().gst_mini_object_unref(GST_MINI_OBJECT_CAST(caps));
    // Samples are taken as fast as they decode; the position decides when they show.
    gst().g_object_set(sink, "sync", FALSE, "max-buffers", 2u, "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = video ? newVideoSample : newAudioSample;
    callbacks.eos = video ? videoEnded : audioEnded;
    gst().gst_app_sink_set_callbacks(GST_APP_SINK_CAST(sink), &callbacks, core, nullptr);
    gst().gst_bin_add(bin, convert);
    if (resample) gst().gst_bin_add(bin, resample);
    gst().gst_bin_add(bin, filter);
    gst().gst_bin_add(bin, sink);
    bool linked = resample ? gst().gst_element_link_many(convert, resample, filter, sink, nullptr)
                           : gst().gst_element_link_many(convert, filter, sink, nullptr);
    for (GstElement* e : {sink, filter, resample, convert})
        if (e) gst().gst_element_sync_state_with_parent(e);
    GstPad* input = gst().gst_element_get_static_pad(convert, "sink");
    linked = linked && gst().gst_pad_link(pad, input) == GST_PAD_LINK_OK;
    gst().gst_object_unref(input);
    return linked;
}

void padAdded(GstElement*, GstPad* pad, gpointer data) {
    InCallback inCallback(data);
    auto* core = static_cast<Core*>(data);
    GstCaps* caps = gst().gst_pad_get_current_caps(pad);
    if (!caps) caps = gst().gst_pad_query_caps(pad, nullptr);
    if (!caps) return;
    const char* name = gst().gst_structure_get_name(gst().gst_caps_get_structure(caps, 0));
    bool video = gst().g_str_has_prefix(name, "video/");
    bool audio = gst().g_str_has_prefix(name, "audio/");
    gst().gst_mini_object_unref(GST_MINI_OBJECT_CAST(caps));
    {
        std::lock_guard lock(core->mutex);
        // One stream of each kind; others are left unlinked.
        if ((video && core->hasVideo) || (audio && core->hasAudio) || (!video && !audio)) return;
        (video ? core->hasVideo : core->hasAudio) = true;
    }
    if (!addBranch(core, pad, video)) core->fail(MediaError::Code::Unconvertible);
}

void noMorePads(GstElement*, gpointer data) {
    InCallback inCallback(data);
    auto* core = static_cast<Core*>(data);
    std::lock_guard lock(core->mutex);
    core->streamsKnown = true;
    if (!core->hasVideo && !core->hasAudio)
        core->failLocked(core->missingDecoder.empty() ? MediaError::make(MediaError::Code::NoStreams)
                                                      : core->unplayableLocked());
    core->checkEndedEmptyLocked();
    core->notifyLocked();
}

// "H.264 (High Profile) video": the codec GStreamer names in its note of a
// missing decoder, in its own words; none for another message.
std::optional<std::string> missingDecoderOf(GstMessage* message) {
    const GstStructure* s = gst().gst_message_get_structure(message);
    if (!s || !gst().gst_structure_has_name(s, "missing-plugin")) return std::nullopt;
    const char* type = gst().gst_structure_get_string(s, "type");
    const GValue* detail = gst().gst_structure_get_value(s, "detail");
    if (!type || std::strcmp(type, "decoder") != 0 || !detail) return std::nullopt;
    const GstCaps* caps = gst().gst_value_get_caps(detail);
    if (!caps) return std::nullopt;
    // Bytes of another kind (a page, say) are no codec whose decoder is missing.
    const char* media = gst().gst_structure_get_name(gst().gst_caps_get_structure(caps, 0));
    bool sound = gst().g_str_has_prefix(media, "audio/");
    if (!sound && !gst().g_str_has_prefix(media, "video/")) return std::nullopt;
    gchar* codec = gst().gst_pb_utils_get_codec_description(caps);
    std::string text = std::string(codec ? codec : media) + (sound ? " sound" : " video");
    gst().g_free(codec);
    return text;
}

GstBusSyncReply busMessage(GstBus*, GstMessage* message, gpointer data) {
    InCallback inCallback(data);
    auto* core = static_cast<Core*>(data);
    auto type = typeOf(message);
    if (type == GST_MESSAGE_ELEMENT) {
        if (auto missing = missingDecoderOf(message)) {
            std::lock_guard lock(core->mutex);
            if (core->missingDecoder.empty()) core->missingDecoder = *missing;
        }
    } else if (type == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst().gst_message_parse_error(message, &error, &debug);
        bool unknown = false;
        std::string words;
        if (error) {
            // Bytes of another kind (a page, a picture) or a format no decoder here reads.
            unknown = error->domain == gst().gst_stream_error_quark() &&
                      (error->code == GST_STREAM_ERROR_TYPE_NOT_FOUND || error->code == GST_STREAM_ERROR_WRONG_TYPE ||
                       error->code == GST_STREAM_ERROR_CODEC_NOT_FOUND);
            unknown |= error->domain == gst().gst_core_error_quark() && error->code == GST_CORE_ERROR_MISSING_PLUGIN;
            words = error->message ? error->message : "";
            gst().g_error_free(error);
        }
        gst().g_free(debug);
        std::lock_guard lock(core->mutex);
        core->failLocked(unknown ? core->unplayableLocked() : MediaError::make(MediaError::Code::DecodeFailed, words));
    }
    // A dropped message is the handler's to release; each holds its source element.
    gst().gst_mini_object_unref(GST_MINI_OBJECT_CAST(message));
    return GST_BUS_DROP;
}

}  // namespace

bool Core::build() {
    pipeline = gst().gst_pipeline_new(nullptr);
    appsrc = gst().gst_element_factory_make("appsrc", nullptr);
    GstElement* decode = gst().gst_element_factory_make("decodebin", nullptr);
    if (pipeline) {
        ++gLive;
        gst().g_object_weak_ref(reinterpret_cast<GObject*>(pipeline), pipelineFreed, nullptr);
    }
    if (!pipeline || !appsrc || !decode) {
        // What was made goes down with the pipeline, or alone without one.
        for (GstElement* e : {appsrc, decode}) {
            if (!e) continue;
            if (pipeline) gst().gst_bin_add(GST_BIN_CAST(pipeline), e);
            else gst().gst_object_unref(gst().gst_object_ref_sink(e));
        }
        appsrc = nullptr;
        fail(MediaError::Code::ElementsMissing);
        return false;
    }
    GstAppSrc* src = GST_APP_SRC_CAST(appsrc);
    gst().gst_app_src_set_stream_type(src, GST_APP_STREAM_TYPE_SEEKABLE);
    if (auto size = source->size()) gst().gst_app_src_set_size(src, gint64(*size));
    gst().g_object_set(appsrc, "format", GST_FORMAT_BYTES, "max-bytes", guint64(1 << 20), nullptr);
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = needData;
    callbacks.seek_data = seekData;
    gst().gst_app_src_set_callbacks(src, &callbacks, this, nullptr);
    gst().g_signal_connect_data(decode, "pad-added", G_CALLBACK(padAdded), this, nullptr, GConnectFlags(0));
    gst().g_signal_connect_data(decode, "no-more-pads", G_CALLBACK(noMorePads), this, nullptr, GConnectFlags(0));
    gst().g_signal_connect_data(decode, "deep-element-added", G_CALLBACK(elementAdded), this, nullptr,
                                GConnectFlags(0));
    GstBus* bus = gst().gst_element_get_bus(pipeline);
    gst().gst_bus_set_sync_handler(bus, busMessage, this, nullptr);
    gst().gst_object_unref(bus);
    gst().gst_bin_add(GST_BIN_CAST(pipeline), appsrc);
    gst().gst_bin_add(GST_BIN_CAST(pipeline), decode);
    if (!gst().gst_element_link(appsrc, decode)) {
        fail(MediaError::Code::NotJoined);
        return false;
    }
    return true;
}

void Core::run() {
    auto stopped = [this] {
        std::lock_guard lock(mutex);
        return stopRequested;
    };
    MediaError opening;
    source = ByteSource::open(url, opening, &cancelled);
    if (!source) return fail(std::move(opening));
    if (stopped()) return;
    if (const auto& problem = gstProblem()) return fail(*problem);
    if (!build()) return;
    // Paused first, so that the initial time is sought before anything plays.
    handedOver(this);
    gst().gst_element_set_state(pipeline, GST_STATE_PAUSED);
    double wait = net::Request(net::Url::fileUrl("/")).effectiveTimeout() * 2 + 5;
    auto change = settle(wait);
    if (stopped()) return;
    if (change == GST_STATE_CHANGE_FAILURE) {
        // The element's own error, which names the cause, may still be on its way.
        std::unique_lock lock(mutex);
        cv.wait_for(lock, std::chrono::milliseconds(500), [&] { return error || stopRequested; });
        return failLocked(MediaError::make(MediaError::Code::DecodeFailed));
    }
    if (change != GST_STATE_CHANGE_SUCCESS && change != GST_STATE_CHANGE_NO_PREROLL)
        return fail(MediaError::Code::StartTimedOut);
    gint64 length = -1;
    if (gst().gst_element_query_duration(pipeline, GST_FORMAT_TIME, &length) && length >= 0) {
        std::lock_guard lock(mutex);
        duration = double(length) / GST_SECOND;
    }
    if (initialTime > 0) {
        {
            std::lock_guard lock(mutex);
            consumerPosition = initialTime;
            if (duration && initialTime >= *duration) {
                endsAtStart = true;
                notifyLocked();
                return;
            }
        }
        gst().gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                      GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                      gint64(initialTime * GST_SECOND));
        settle(wait);
    }
    gst().gst_element_set_state(pipeline, GST_STATE_PLAYING);
}

GstStateChangeReturn Core::settle(double stallSeconds) {
    std::uint64_t seen = 0;
    {
        std::lock_guard lock(mutex);
        seen = received;
    }
    for (;;) {
        GstState state = GST_STATE_NULL;
        auto change = gst().gst_element_get_state(pipeline, &state, nullptr, GstClockTime(stallSeconds * GST_SECOND));
        if (change != GST_STATE_CHANGE_ASYNC) return change;
        std::lock_guard lock(mutex);
        if (stopRequested || error || (received == seen && !reading)) return change;
        seen = received;
    }
}

void Core::teardown() {
    if (!pipeline) {
        source.reset();
        return;
    }
    {
        std::lock_guard lock(mutex);
        stopRequested = true;
    }
    cv.notify_all();
    gst().gst_element_set_state(pipeline, GST_STATE_NULL);
    takenOver(this);
    gst().gst_object_unref(pipeline);
    pipeline = nullptr;
    appsrc = nullptr;
    // Nothing of the playback outlives it but its last frame: no open file or
    // connection, no piece of the stream, no decoded frame waiting.
    source.reset();
    std::lock_guard lock(mutex);
    frames.clear();
    sounds.clear();
}

Playback::Playback(std::shared_ptr<Core> core, Listener listener)
    : _listener(std::move(listener)), _core(std::move(core)), _basePosition(_core->initialTime) {}

std::shared_ptr<Playback> Playback::start(const std::string& url, double initialTime, Listener listener) {
    VORL_MAIN_THREAD_ONLY();
    auto core = std::make_shared<Core>();
    core->url = url;
    core->initialTime = std::max(0.0, initialTime);
    core->consumerPosition = core->initialTime;
    if (base::Clock::isVirtual()) core->startToken = base::WorkToken("video " + url);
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
    std::weak_ptr<Playback> weak = playback;
    playback->_timer = base::Timer::schedule(kTickInterval, true, [weak] {
        if (auto p = weak.lock()) p->tick();
    });
    return playback;
}

Playback::~Playback() { stop(); }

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
    _basePosition = position();
    _baseClock = base::Clock::monotonicSeconds();
    _paused = paused;
}

bool Playback::isPaused() const {
    VORL_MAIN_THREAD_ONLY();
    return _paused;
}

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

std::shared_ptr<const graphics::Image> Playback::frame() const {
    VORL_MAIN_THREAD_ONLY();
    return _frame;
}

int Playback::livePipelines() { return gLive; }

bool Playback::gstreamerOpened() { return gstOpened(); }

void Playback::wake() { tick(); }

void Playback::finish(const std::optional<MediaError>& error) {
    auto self = shared_from_this();
    auto listener = _listener;
    stop();
    if (error) {
        base::logf("Video: %s cannot play: %s", _core->url, error->message);
        if (listener.failed) listener.failed(*error);
    } else if (listener.ended) {
        listener.ended();
    }
}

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
            while (!c.frames.empty() && c.frames.front().first <= pos + kSlack) {
                _frame = c.frames.front().second;
                c.frames.pop_front();
                changed = true;
            }
            while (!c.sounds.empty() && c.sounds.front().time <= pos + kSlack) {
                due.push_back(std::move(c.sounds.front()));
                c.sounds.pop_front();
            }
            c.cv.notify_all();
            bool videoDone = !c.hasVideo || (c.videoEnded && c.frames.empty());
            bool audioDone = !c.hasAudio || (c.audioEnded && c.sounds.empty());
            ended = videoDone && audioDone && pos + kSlack >= c.endTime;
            // The virtual clock waits until what this position shows is decoded.
            if (!ended && base::Clock::isVirtual() && !c.decidedLocked(pos) && !c.waitToken) {
                c.waitingFor = pos;
                c.waitToken = base::WorkToken("video frame " + c.url);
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
    if (ended && !_stopped) finish(std::nullopt);
}

}  // namespace platform::media
