/*
 * Makes small media clips for tests by running GStreamer pipelines, so that no recorded files are
 * needed. Each maker composes a pipeline description that ends in a file sink; a shared runner
 * plays it into a temporary file and returns the bytes. A failure shows only as an empty string,
 * so a caller has to check for that. A separate helper compares pixels within a tolerance.
 */
#include "platform/media/MediaTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/media/GstLibrary.h"

namespace tests {

using platform::media::gst;
using platform::media::gstProblem;

namespace {

// Runs a pipeline that ends in "filesink location=@" to its end; the file's bytes.
std::string encode(const std::string& description, const std::function<void(GstElement*)>& feed) {
    if (gstProblem()) return {};
    char path[] = "/tmp/vorl-media-XXXXXX";
    // mkstemp creates the file as well as naming it. Its descriptor is not needed, since filesink
    // opens the path itself.
    int fd = mkstemp(path);
    if (fd < 0) return {};
    ::close(fd);
    std::string text = description;
    // The description must contain an '@', the first of which is replaced; without one, replace
    // throws.
    text.replace(text.find('@'), 1, path);
    GError* error = nullptr;
    GstElement* pipeline = gst().gst_parse_launch(text.c_str(), &error);
    // An error alone does not end the run: gst_parse_launch can return a pipeline together with a
    // recoverable error, so the pointer below decides.
    if (error) gst().g_error_free(error);
    std::string bytes;
    if (pipeline) {
        gst().gst_element_set_state(pipeline, GST_STATE_PLAYING);
        // appsrc refuses buffers until it is at least paused, so feeding comes after the state
        // change. The feed must also end the stream, or the wait below runs to its limit.
        if (feed) feed(pipeline);
        GstBus* bus = gst().gst_element_get_bus(pipeline);
        GstMessage* end =
            gst().gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        // A null message means that neither an end nor an error came within 30 seconds, which
        // counts as failure.
        bool ok = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
        if (end) gst().gst_mini_object_unref(GST_MINI_OBJECT_CAST(end));
        gst().gst_object_unref(bus);
        // Going to NULL stops the streaming threads and closes the file, so it comes before the
        // unref and before the file is read.
        gst().gst_element_set_state(pipeline, GST_STATE_NULL);
        gst().gst_object_unref(pipeline);
        if (ok) {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
    }
    std::filesystem::remove(path);
    return bytes;
}

}  // namespace

std::string makeWebm(const Clip& clip) {
    std::string frames = "appsrc name=frames format=time";
    if (!clip.pattern.empty())
        frames = "videotestsrc pattern=" + clip.pattern + " horizontal-speed=3 num-buffers=" +
                 std::to_string(int(clip.seconds * clip.fps)) + " ! video/x-raw,width=" + std::to_string(clip.width) +
                 ",height=" + std::to_string(clip.height) + ",framerate=" + std::to_string(clip.fps) + "/1";
    std::string description =
        frames + " ! videoconvert ! vp8enc deadline=1 ! queue ! webmmux name=mux ! filesink location=@";
    if (clip.sound) {
        // Sound comes in whole buffers: 2 seconds are 88200 samples, and 88200 / 1024 gives 86
        // buffers, slightly under 2 seconds.
        int buffers = int(clip.seconds * 44100 / 1024);
        // "mux." links this branch to the muxer named in the first one. The queues put the
        // branches on threads of their own, so a muxer waiting for one stream does not block the
        // other.
        description += " audiotestsrc num-buffers=" + std::to_string(buffers) +
                       " samplesperbuffer=1024 ! audio/x-raw,rate=44100,channels=1 ! audioconvert ! vorbisenc ! "
                       "queue ! mux.";
    }
    return encode(description, [&](GstElement* pipeline) {
        // A pattern's pipeline has no appsrc and ends by itself after num-buffers.
        if (!clip.pattern.empty()) return;
        GstElement* src = gst().gst_bin_get_by_name(GST_BIN_CAST(pipeline), "frames");
        if (!src) return;
        std::string caps = "video/x-raw,format=BGRA,width=" + std::to_string(clip.width) +
                           ",height=" + std::to_string(clip.height) + ",framerate=" + std::to_string(clip.fps) + "/1";
        GstCaps* c = gst().gst_caps_from_string(caps.c_str());
        gst().g_object_set(src, "caps", c, nullptr);
        gst().gst_mini_object_unref(GST_MINI_OBJECT_CAST(c));
        int count = int(clip.seconds * clip.fps);
        std::size_t size = std::size_t(clip.width) * clip.height * 4;
        for (int i = 0; i < count; ++i) {
            // The colour changes halfway: of 5 frames, 0 to 2 take the early one (4 < 5) and 3 and
            // 4 the late one.
            auto colour = i * 2 < count ? clip.early : clip.late;
            std::string pixels(size, '\0');
            for (int y = 0; y < clip.height; ++y)
                for (int x = 0; x < clip.width; ++x) {
                    auto p = x < clip.width / 4 ? kStripe : colour;
                    char* at = pixels.data() + (std::size_t(y) * clip.width + x) * 4;
                    // The byte order must match the BGRA in the caps above.
                    at[0] = char(p.b), at[1] = char(p.g), at[2] = char(p.r), at[3] = char(255);
                }
            GstBuffer* buffer = gst().gst_buffer_new_allocate(nullptr, size, nullptr);
            gst().gst_buffer_fill(buffer, 0, pixels.data(), size);
            // Multiplying before dividing keeps rounding from adding up: at 30 frames a second,
            // frame 3 starts at exactly 100000000 ns, not 99999999.
            GST_BUFFER_PTS(buffer) = GstClockTime(i) * GST_SECOND / GstClockTime(clip.fps);
            GST_BUFFER_DURATION(buffer) = GST_SECOND / GstClockTime(clip.fps);
            // The push takes over the buffer, so it is not released here.
            gst().gst_app_src_push_buffer(GST_APP_SRC_CAST(src), buffer);
        }
        gst().gst_app_src_end_of_stream(GST_APP_SRC_CAST(src));
        gst().gst_object_unref(src);
    });
}

std::string makeOggSound(double seconds) {
    // At least one buffer is made: 0.01 seconds is 441 samples, which would otherwise round down
    // to none.
    int buffers = std::max(1, int(seconds * 44100 / 1024));
    return encode("audiotestsrc num-buffers=" + std::to_string(buffers) +
                      " samplesperbuffer=1024 ! audio/x-raw,rate=44100,channels=1 ! audioconvert ! vorbisenc ! "
                      "oggmux ! filesink location=@",
                  nullptr);
}

// Each channel may be off by up to tolerance on its own, which leaves room for the changes lossy
// coding makes.
bool near(platform::graphics::Pixel a, platform::graphics::Pixel b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace tests
