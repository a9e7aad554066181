// The pipeline side of a playback: the worker's pipeline (build, run, settle,
// teardown) and the callbacks GStreamer makes on its own threads.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/base/Format.h"
#include "platform/base/ProcessWide.h"
#include "platform/media/FrameSizeGuard.h"
#include "platform/media/PlaybackCore.h"
#include "platform/net/Request.h"

namespace platform::media {

namespace {

using Core = Playback::Core;
using detail::handedOver;
using detail::InCallback;
using detail::pictureCap;
using detail::takenOver;
using detail::typeOf;

// The most one needData call reads from the source. It is separate from the appsrc's own
// "max-bytes" limit, which build() sets to 1 MiB, or sixteen such pieces.
constexpr std::size_t kPushBytes = 64 * 1024;

// Pipelines made and not yet freed: GStreamer counts each down itself when
// its last reference goes, so anything still holding one shows. Shared and
// never reset: a pipeline of an earlier run may still be freed after a reset.
std::atomic<int>& livePipelineCount() {
    return base::sharedNeverReset<std::atomic<int>>([] { return new std::atomic<int>(0); });
}
// Weak-reference notice registered in build(). GStreamer may drop the last reference on a thread
// of its own, hence the atomic counter.
void pipelineFreed(gpointer, GObject*) { --livePipelineCount(); }

// GStreamer's nanoseconds as seconds: 1500000000 gives 1.5. An unset time gives 0, so a buffer
// without a timestamp counts as being at the start and one without a duration as ending where it
// begins.
double seconds(GstClockTime t) { return GST_CLOCK_TIME_IS_VALID(t) ? double(t) / GST_SECOND : 0.0; }

// Answers the appsrc's request for bytes with one piece read at core->offset, which the previous
// call advanced or seekData set. The lock is taken for the shared fields and dropped around the
// read, which can block for long on a slow source. A stop request or an empty piece ends the
// stream instead.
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
        // settle() reads this flag, so a read still under way counts as progress although no byte
        // of it has been added to `received` yet.
        core->reading = true;
    }
    auto piece = core->source->read(offset, kPushBytes);
    {
        std::lock_guard lock(core->mutex);
        core->reading = false;
        core->received += piece.bytes.size();
        // The offset moves by what was really read, which may be less than kPushBytes: 1000 bytes
        // read at 65536 make the next request start at 66536.
        if (!piece.bytes.empty()) core->offset = offset + piece.bytes.size();
    }
    // An error does not return here: bytes that came with it are still pushed, and without bytes
    // the stream is ended just below.
    if (piece.error) core->fail(*piece.error);
    if (piece.bytes.empty()) {
        gst().gst_app_src_end_of_stream(src);
        return;
    }
    GstBuffer* buffer = gst().gst_buffer_new_allocate(nullptr, piece.bytes.size(), nullptr);
    gst().gst_buffer_fill(buffer, 0, piece.bytes.data(), piece.bytes.size());
    // The push takes over the buffer's reference, so it must be neither used nor released
    // afterwards.
    gst().gst_app_src_push_buffer(src, buffer);
}

// Reads nothing itself: it notes where the next needData call has to read. The offset is in bytes
// because build() sets the appsrc's format to GST_FORMAT_BYTES. TRUE tells the appsrc that the
// seek succeeded.
gboolean seekData(GstAppSrc*, guint64 offset, gpointer data) {
    InCallback inCallback(data);
    auto* core = static_cast<Core*>(data);
    std::lock_guard lock(core->mutex);
    core->offset = offset;
    return TRUE;
}

// A sample pulled from a sink, with its buffer and a reader of its caps;
// released when it goes.
struct PulledSample {
    // The pull returns null when the sink has reached its end or is shutting down. The buffer and
    // caps then stay null, and the callbacks test `sample` before anything else.
    explicit PulledSample(GstAppSink* sink) : sample(gst().gst_app_sink_pull_sample(sink)) {
        if (!sample) return;
        // Buffer and caps are borrowed from the sample and hold no reference of their own, so they
        // may not be used once this object is gone.
        buffer = gst().gst_sample_get_buffer(sample);
        caps = gst().gst_sample_get_caps(sample);
    }
    ~PulledSample() {
        if (sample) gst().gst_mini_object_unref(GST_MINI_OBJECT_CAST(sample));
    }
    PulledSample(const PulledSample&) = delete;
    PulledSample& operator=(const PulledSample&) = delete;
    // A whole number of the caps (0 when there is none).
    int number(const char* field) const {
        // The lookup leaves `value` untouched when the field is missing or no integer, which is
        // how the 0 comes about.
        int value = 0;
        if (caps) gst().gst_structure_get_int(gst().gst_caps_get_structure(caps, 0), field, &value);
        return value;
    }
    GstSample* sample;
    GstBuffer* buffer = nullptr;
    GstCaps* caps = nullptr;
};

// Copies one decoded picture into an Image and queues it for tick(), stamped with its time in
// seconds. The return value steers the decoder: an error or flushing result stops the data flow,
// OK lets the next sample come.
GstFlowReturn newVideoSample(GstAppSink* sink, gpointer data) {
    InCallback inCallback(data);
    auto* core = static_cast<Core*>(data);
    PulledSample pulled(sink);
    if (!pulled.sample) return GST_FLOW_EOS;
    GstBuffer* buffer = pulled.buffer;
    int width = pulled.number("width"), height = pulled.number("height");
    GstFlowReturn result = GST_FLOW_OK;
    if (!buffer || width <= 0 || height <= 0) {
        core->fail(MediaError::Code::FrameWithoutSize);
        result = GST_FLOW_ERROR;
    } else if (std::uint64_t(width) * std::uint64_t(height) > pictureCap()) {
        // The sides are widened to 64 bits before being multiplied, since 65536 x 65536 would not
        // fit in an int. The check comes before the Image is made, so a huge size claimed by the
        // stream costs no memory here.
        core->fail(MediaError::Code::FrameTooLarge, base::format("%d x %d", width, height));
        result = GST_FLOW_ERROR;
    } else {
        double time = seconds(GST_BUFFER_PTS(buffer));
        double end = time + seconds(GST_BUFFER_DURATION(buffer));
        auto image = std::make_shared<graphics::Image>(width, height);
        GstMapInfo map;
        if (gst().gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            std::size_t row = std::size_t(width) * 4;
            // The row length is derived from the buffer rather than assumed, so padding at the end
            // of rows is skipped. A 64 x 48 picture has rows of 256 bytes; a mapping of 12288
            // bytes gives a stride of 256, one of 15360 bytes a stride of 320.
            std::size_t stride = map.size / std::size_t(height);
            // With a smaller stride the copy would read past the mapped bytes, so such a picture
            // is queued without its pixels being filled in.
            if (stride >= row) {
                for (int y = 0; y < height; ++y)
                    std::memcpy(image->mutableData() + y * row, map.data + y * stride, row);
            }
            gst().gst_buffer_unmap(buffer, &map);
        }
        // Taken only after the pixels are copied, so that tick() on the main thread does not wait
        // for a large copy.
        std::unique_lock lock(core->mutex);
        // A refusal means that the frame is no longer wanted. It is dropped, and the flushing
        // result makes the decoder's thread stop without reporting an error.
        if (core->waitForRoom(lock, time)) {
            core->frames.emplace_back(time, std::move(image));
            core->videoSeen = true;
            // Sound and video share this end, and the later of the two counts. tick() does not end
            // the playback before the position gets there.
            core->endTime = std::max(core->endTime, end);
            core->notifyLocked();
        } else {
            result = GST_FLOW_FLUSHING;
        }
    }
    return result;
}

// The sound counterpart of newVideoSample, with one difference: a sample without a buffer, rate or
// channel count is passed over with OK instead of failing the playback, so the sound after it
// still plays.
GstFlowReturn newAudioSample(GstAppSink* sink, gpointer data) {
    InCallback inCallback(data);
    auto* core = static_cast<Core*>(data);
    PulledSample pulled(sink);
    if (!pulled.sample) return GST_FLOW_EOS;
    GstBuffer* buffer = pulled.buffer;
    AudioBlock block;
    block.rate = pulled.number("rate");
    block.channels = pulled.number("channels");
    GstFlowReturn result = GST_FLOW_OK;
    if (buffer && block.rate > 0 && block.channels > 0) {
        block.time = seconds(GST_BUFFER_PTS(buffer));
        GstMapInfo map;
        if (gst().gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // The caps filter in addBranch fixes 16-bit samples, so bytes halve into samples. The
            // size counts all channels together.
            block.samples.resize(map.size / 2);
            std::memcpy(block.samples.data(), map.data, block.samples.size() * 2);
            gst().gst_buffer_unmap(buffer, &map);
        }
        // Samples are divided by channels before the rate: 9600 samples in 2 channels are 4800 per
        // channel, which at 48000 a second last 0.1 s. The sum needs block.samples, so it stands
        // before the block is moved into the queue.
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
    return result;
}

// The decoder has delivered its last picture, but queued ones may still wait for their time.
// tick() therefore takes the video as done when this flag is set and the queue is empty.
void videoEnded(GstAppSink*, gpointer data) {
    InCallback inCallback(data);
    auto* core = static_cast<Core*>(data);
    std::lock_guard lock(core->mutex);
    core->videoEnded = true;
    core->checkEndedEmptyLocked();
    core->notifyLocked();
}

// Does for the sound what videoEnded does for the pictures. Each branch ends on its own, and
// tick() waits for both when the stream has both.
void audioEnded(GstAppSink*, gpointer data) {
    InCallback inCallback(data);
    auto* core = static_cast<Core*>(data);
    std::lock_guard lock(core->mutex);
    core->audioEnded = true;
    core->checkEndedEmptyLocked();
    core->notifyLocked();
}

// Links a converter, a caps filter and an app sink behind one decoded pad.
bool addBranch(Core* core, GstPad* pad, bool video) {
    GstBin* bin = GST_BIN_CAST(core->pipeline);
    GstElement* convert = gst().gst_element_factory_make(video ? "videoconvert" : "audioconvert", nullptr);
    GstElement* resample = video ? nullptr : gst().gst_element_factory_make("audioresample", nullptr);
    GstElement* filter = gst().gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst().gst_element_factory_make("appsink", nullptr);
    if (!convert || !filter || !sink || (!video && !resample)) return false;
    // The callbacks rely on these formats: newVideoSample counts 4 bytes a pixel and
    // newAudioSample 2 bytes a sample. Size, rate and channel count are left open and read from
    // each sample's caps.
    GstCaps* caps = gst().gst_caps_from_string(video ? "video/x-raw,format=BGRA"
                                               : "audio/x-raw,format=S16LE,layout=interleaved");
    // The filter takes its own reference to the caps, so the one made here is released right
    // after.
    gst().g_object_set(filter, "caps", caps, nullptr);
    gst().gst_mini_object_unref(GST_MINI_OBJECT_CAST(caps));
    // Samples are taken as fast as they decode; the position decides when they show.
    gst().g_object_set(sink, "sync", FALSE, "max-buffers", 2u, "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = video ? newVideoSample : newAudioSample;
    callbacks.eos = video ? videoEnded : audioEnded;
    // The sink copies the callback table, so a local one will do. `core` is passed as a bare
    // pointer without a destroy notice: it has to outlive the sink's last callback.
    gst().gst_app_sink_set_callbacks(GST_APP_SINK_CAST(sink), &callbacks, core, nullptr);
    // The bin takes ownership of each element added. They must share a bin before they can be
    // linked.
    gst().gst_bin_add(bin, convert);
    if (resample) gst().gst_bin_add(bin, resample);
    gst().gst_bin_add(bin, filter);
    gst().gst_bin_add(bin, sink);
    bool linked = resample ? gst().gst_element_link_many(convert, resample, filter, sink, nullptr)
                           : gst().gst_element_link_many(convert, filter, sink, nullptr);
    // Elements added to a running pipeline do not take on its state by themselves. They are
    // brought up from the sink back to the converter, so that each one is ready before the element
    // ahead of it can send data.
    for (GstElement* e : {sink, filter, resample, convert})
        if (e) gst().gst_element_sync_state_with_parent(e);
    GstPad* input = gst().gst_element_get_static_pad(convert, "sink");
    // The decoded pad is joined last, when everything behind it is linked and started, because
    // data may flow from that moment.
    linked = linked && gst().gst_pad_link(pad, input) == GST_PAD_LINK_OK;
    gst().gst_object_unref(input);
    return linked;
}

// Called by decodebin for each stream it has decoded. The kind of the pad decides the branch, and
// the has-flag is claimed under the lock before addBranch runs, so a second stream of the same
// kind finds it set.
void padAdded(GstElement*, GstPad* pad, gpointer data) {
    InCallback inCallback(data);
    auto* core = static_cast<Core*>(data);
    GstCaps* caps = gst().gst_pad_get_current_caps(pad);
    // A pad may not have settled on its caps yet; the query then tells what it could carry, which
    // is enough to tell video from sound.
    if (!caps) caps = gst().gst_pad_query_caps(pad, nullptr);
    if (!caps) return;
    const char* name = gst().gst_structure_get_name(gst().gst_caps_get_structure(caps, 0));
    bool video = gst().g_str_has_prefix(name, "video/");
    bool audio = gst().g_str_has_prefix(name, "audio/");
    // `name` points into the caps, so both prefix tests have to come before this release.
    gst().gst_mini_object_unref(GST_MINI_OBJECT_CAST(caps));
    {
        std::lock_guard lock(core->mutex);
        // One stream of each kind; others are left unlinked.
        if ((video && core->hasVideo) || (audio && core->hasAudio) || (!video && !audio)) return;
        (video ? core->hasVideo : core->hasAudio) = true;
    }
    if (!addBranch(core, pad, video)) core->fail(MediaError::Code::Unconvertible);
}

// decodebin has exposed all its streams, so hasVideo and hasAudio are final for it. If both are
// unset, a missing decoder noted earlier by busMessage gives the more telling error; otherwise the
// address simply has no streams.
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
    // The description is a new string to be freed here, or null when there is none. The bare media
    // type then stands in, so "video/x-foo" would read "video/x-foo video".
    gchar* codec = gst().gst_pb_utils_get_codec_description(caps);
    std::string text = std::string(codec ? codec : media) + (sound ? " sound" : " video");
    gst().g_free(codec);
    return text;
}

// A sync handler runs on the thread that posts the message, so no main loop has to serve the bus.
// It takes note of missing decoders and errors and drops every message, leaving nothing to pile up
// on the bus.
GstBusSyncReply busMessage(GstBus*, GstMessage* message, gpointer data) {
    InCallback inCallback(data);
    auto* core = static_cast<Core*>(data);
    auto type = typeOf(message);
    if (type == GST_MESSAGE_ELEMENT) {
        if (auto missing = missingDecoderOf(message)) {
            std::lock_guard lock(core->mutex);
            // The first missing decoder is kept; later ones do not replace it. It is used when
            // noMorePads finds no stream or when an error below counts as unplayable.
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
            // Codes have meaning only within their domain, so each comparison tests the domain
            // too. A missing plugin is reported in the core domain, not the stream domain, and
            // means the same to the user: no decoder here.
            unknown |= error->domain == gst().gst_core_error_quark() && error->code == GST_CORE_ERROR_MISSING_PLUGIN;
            words = error->message ? error->message : "";
            gst().g_error_free(error);
        }
        gst().g_free(debug);
        std::lock_guard lock(core->mutex);
        core->failLocked(unknown ? core->unplayableLocked() : MediaError::make(MediaError::Code::DecodeFailed, words));
    }
    // The handler releases each message it drops, since a message holds its
    // source element.
    gst().gst_mini_object_unref(GST_MINI_OBJECT_CAST(message));
    return GST_BUS_DROP;
}

}  // namespace

// Makes the fixed part of the pipeline, appsrc into decodebin; the branches follow from padAdded
// once the streams are known. Needs an open `source`. On failure the error is recorded and false
// returned, and what belongs to the pipeline is left for teardown() to release.
bool Core::build() {
    pipeline = gst().gst_pipeline_new(nullptr);
    appsrc = gst().gst_element_factory_make("appsrc", nullptr);
    GstElement* decode = gst().gst_element_factory_make("decodebin", nullptr);
    if (pipeline) {
        ++livePipelineCount();
        // The count goes up here and down in pipelineFreed, once per pipeline. The weak reference
        // does not keep the pipeline alive.
        gst().g_object_weak_ref(reinterpret_cast<GObject*>(pipeline), pipelineFreed, nullptr);
    }
    if (!pipeline || !appsrc || !decode) {
        // The elements made so far are freed with the pipeline, or one by one
        // when there is no pipeline.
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
    // Seekable lets a demuxer jump within the bytes, for an index at the end of a file for
    // instance; each jump arrives in seekData. The size is passed on only if the source knows it.
    gst().gst_app_src_set_stream_type(src, GST_APP_STREAM_TYPE_SEEKABLE);
    if (auto size = source->size()) gst().gst_app_src_set_size(src, gint64(*size));
    // The properties go through a variable argument list, so the limit has to be passed as a
    // 64-bit value explicitly.
    gst().g_object_set(appsrc, "format", GST_FORMAT_BYTES, "max-bytes", guint64(1 << 20), nullptr);
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = needData;
    callbacks.seek_data = seekData;
    gst().gst_app_src_set_callbacks(src, &callbacks, this, nullptr);
    // The signals get `this` without a reference. The worker thread in Playback::start holds the
    // core until teardown() is done, and so keeps it alive for these callbacks.
    gst().g_signal_connect_data(decode, "pad-added", G_CALLBACK(padAdded), this, nullptr, GConnectFlags(0));
    gst().g_signal_connect_data(decode, "no-more-pads", G_CALLBACK(noMorePads), this, nullptr, GConnectFlags(0));
    gst().g_signal_connect_data(decode, "deep-element-added", G_CALLBACK(detail::elementAdded), this, nullptr,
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

// The worker's way from an address to a playing pipeline: open the bytes, build, preroll, read the
// duration, seek, play. After the steps that can block it checks for a stop. Returning early is
// fine at each point, since the worker then waits for the stop request and calls teardown() in
// either case.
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
    // How long settle() lets the source go without progress. It is longer than two request
    // timeouts, so a slow request can fail with its own error first: a timeout of 60 s would give
    // 125 s.
    double wait = net::Request(net::Url::fileUrl("/")).effectiveTimeout() * 2 + 5;
    auto change = settle(wait);
    if (stopped()) return;
    if (change == GST_STATE_CHANGE_FAILURE) {
        // The element's own error, which names the cause, may still be on its way.
        std::unique_lock lock(mutex);
        cv.wait_for(lock, std::chrono::milliseconds(500), [&] { return error || stopRequested; });
        return failLocked(MediaError::make(MediaError::Code::DecodeFailed));
    }
    // No preroll is what a live source answers, and counts as started. What remains is ASYNC, the
    // result of settle() giving up.
    if (change != GST_STATE_CHANGE_SUCCESS && change != GST_STATE_CHANGE_NO_PREROLL)
        return fail(MediaError::Code::StartTimedOut);
    // Not every stream can tell its length; `duration` then stays empty and the check of the
    // initial time below is skipped.
    gint64 length = -1;
    if (gst().gst_element_query_duration(pipeline, GST_FORMAT_TIME, &length) && length >= 0) {
        std::lock_guard lock(mutex);
        duration = double(length) / GST_SECOND;
    }
    if (initialTime > 0) {
        {
            std::lock_guard lock(mutex);
            consumerPosition = initialTime;
            // Nothing would be left to show, so there is no seek and no play. With a clip of 2 s
            // and an initial time of 2, tick() sees endsAtStart and reports the end.
            if (duration && initialTime >= *duration) {
                endsAtStart = true;
                notifyLocked();
                return;
            }
        }
        // Flushing discards what was prerolled from the beginning. Accurate lands on the time
        // asked for instead of a nearby key frame. The pipeline prerolls anew, hence the second
        // settle().
        gst().gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                      GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                      gint64(initialTime * GST_SECOND));
        settle(wait);
    }
    gst().gst_element_set_state(pipeline, GST_STATE_PLAYING);
}

// Waits for a state change for as long as bytes keep coming. Each round lasts up to stallSeconds;
// if `received` grew in it or a read is still running, another follows, so a slow but steady
// download does not time out. ASYNC is returned for a stop, an error or a round without progress,
// and the caller has to tell them apart.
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

// Runs on the worker after the stop request, also when run() gave up early. The order matters:
// waiters are woken first, because going to the NULL state waits for the streaming threads, and a
// callback still blocked would hold it up. The source and queues go last, when those threads no
// longer use them.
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
    // Gives up the worker's own reference. The pipeline is freed, and livePipelineCount goes down,
    // when no one else holds one.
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

int Playback::livePipelines() { return livePipelineCount(); }

}  // namespace platform::media
