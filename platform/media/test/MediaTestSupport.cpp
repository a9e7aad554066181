/*
 * Makes short media clips for tests and gives back their bytes as a string. The clip makers
 * describe a GStreamer pipeline as text and pass it to encode, which plays it into a temporary
 * file and reads that file once the stream has ended. Where frames come from memory, a callback
 * pushes them in while the pipeline runs. withKeyframeSize needs no pipeline: it patches the bytes
 * of a finished WebM. A pipeline that cannot be built or does not reach its end gives an empty
 * string.
 */
#include "platform/media/test/MediaTestSupport.h"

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
    // mkstemp creates the file under a unique name, so runs side by side do not share one. The
    // descriptor is closed at once because filesink opens the path itself.
    int fd = mkstemp(path);
    if (fd < 0) return {};
    ::close(fd);
    std::string text = description;
    // The description must hold an '@': without one, find gives npos and replace throws.
    text.replace(text.find('@'), 1, path);
    GError* error = nullptr;
    GstElement* pipeline = gst().gst_parse_launch(text.c_str(), &error);
    if (error) gst().g_error_free(error);
    std::string bytes;
    if (pipeline) {
        gst().gst_element_set_state(pipeline, GST_STATE_PLAYING);
        // Whatever feeds an appsrc must also end its stream; otherwise no end message arrives and
        // the wait below uses up its 30 seconds.
        if (feed) feed(pipeline);
        GstBus* bus = gst().gst_element_get_bus(pipeline);
        GstMessage* end =
            gst().gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        bool ok = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
        if (end) gst().gst_mini_object_unref(GST_MINI_OBJECT_CAST(end));
        gst().gst_object_unref(bus);
        // Stopping the pipeline makes filesink close its file, so this must come before the read
        // below.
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
    std::string encoder = clip.codec == "vp9" ? "vp9enc" : "vp8enc";
    if (clip.kilobitsPerSecond > 0) encoder += " target-bitrate=" + std::to_string(clip.kilobitsPerSecond * 1000);
    // The queues give each branch its own thread, so the muxer can wait for one stream while the
    // other goes on. The sound branch joins by the name mux.
    std::string description =
        frames + " ! videoconvert ! " + encoder + " deadline=1 ! queue ! webmmux name=mux ! filesink location=@";
    if (clip.sound) {
        int buffers = int(clip.seconds * 44100 / 1024);
        description += " audiotestsrc num-buffers=" + std::to_string(buffers) +
                       " samplesperbuffer=1024 ! audio/x-raw,rate=44100,channels=1 ! audioconvert ! vorbisenc ! "
                       "queue ! mux.";
    }
    return encode(description, [&](GstElement* pipeline) {
        // videotestsrc stops by itself after num-buffers, so a pattern clip has nothing to feed.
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
            // With 20 frames, 0 to 9 are early and 10 to 19 late; with 5, frames 0 to 2 are early.
            auto colour = i * 2 < count ? clip.early : clip.late;
            std::string pixels(size, '\0');
            for (int y = 0; y < clip.height; ++y)
                for (int x = 0; x < clip.width; ++x) {
                    auto p = x < clip.width / 4 ? kStripe : colour;
                    char* at = pixels.data() + (std::size_t(y) * clip.width + x) * 4;
                    at[0] = char(p.b), at[1] = char(p.g), at[2] = char(p.r), at[3] = char(255);
                }
            GstBuffer* buffer = gst().gst_buffer_new_allocate(nullptr, size, nullptr);
            gst().gst_buffer_fill(buffer, 0, pixels.data(), size);
            // Multiplying before dividing keeps rounding from adding up over the frames: frame 15
            // at 10 fps starts at 1.5 seconds.
            GST_BUFFER_PTS(buffer) = GstClockTime(i) * GST_SECOND / GstClockTime(clip.fps);
            GST_BUFFER_DURATION(buffer) = GST_SECOND / GstClockTime(clip.fps);
            gst().gst_app_src_push_buffer(GST_APP_SRC_CAST(src), buffer);
        }
        gst().gst_app_src_end_of_stream(GST_APP_SRC_CAST(src));
        gst().gst_object_unref(src);
    });
}

namespace {

// Bits written from the most significant down.
struct Bits {
    std::string bytes;
    int used = 8;  // of the last byte
    void put(unsigned value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (used == 8) bytes.push_back('\0'), used = 0;
            if ((value >> i) & 1) bytes.back() = char(bytes.back() | (0x80 >> used));
            ++used;
        }
    }
    // Exp-Golomb, unsigned.
    void ue(unsigned value) {
        // 7 becomes 8, binary 1000: three zeros for the length, then the four bits, 0001000. 0
        // becomes the single bit 1.
        unsigned v = value + 1;
        int length = 0;
        while ((v >> length) > 1) ++length;
        put(0, length);
        put(v, length + 1);
    }
    void align(unsigned bit) {
        while (used != 8) put(bit, 1);
    }
    // The stop bit is written even when the payload ends on a byte boundary, which then adds a
    // whole byte 0x80.
    void trailing() {
        put(1, 1);
        align(0);
    }
};

// A NAL unit of the payload, with emulation prevention.
std::string nal(int header, const std::string& payload) {
    std::string out(1, char(header));
    int zeros = 0;
    for (char c : payload) {
        // Two zeros and a byte of 0 to 3 could be taken for a start code, so 00 00 01 goes out as
        // 00 00 03 01. The count restarts at the inserted byte.
        if (zeros == 2 && static_cast<unsigned char>(c) <= 3) out.push_back(3), zeros = 0;
        out.push_back(c);
        zeros = c == 0 ? zeros + 1 : 0;
    }
    return out;
}

// Four bytes, highest first, as the low two bits of 0xff in the H.264 config announce (3 stands
// for 4 bytes).
std::string lengthPrefixed(const std::string& unit) {
    auto n = std::uint32_t(unit.size());
    return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + unit;
}

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += digits[c >> 4], out += digits[c & 15];
    return out;
}

}  // namespace

// Looks for frame headers at each byte offset instead of parsing the container. Bytes are
// overwritten in place and the length stays the same, so the container's own element sizes still
// hold.
std::string withKeyframeSize(std::string b, int width, int height) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    // Written as a sum because b.size() - 12 would wrap for a shorter string. Twelve bytes cover
    // the furthest one touched for either codec.
    for (std::size_t i = 0; i + 12 <= b.size(); ++i) {
        // VP8: a key frame's tag, then its start code and two 14-bit sizes.
        if ((at(i) & 1) == 0 && at(i + 3) == 0x9d && at(i + 4) == 0x01 && at(i + 5) == 0x2a) {
            // Low byte first: 1000 is 0x3e8 and becomes e8 03. The two bits above each size are
            // scaling bits and become 0.
            b[i + 6] = char(width & 0xff), b[i + 7] = char((width >> 8) & 0x3f);
            b[i + 8] = char(height & 0xff), b[i + 9] = char((height >> 8) & 0x3f);
        }
        // VP9: a key frame's marker, profile and flags, its sync code and
        // colour settings, then the sizes less one in 16 bits each.
        if (at(i) >> 6 == 2 && at(i + 1) == 0x49 && at(i + 2) == 0x83 && at(i + 3) == 0x42) {
            std::size_t bit = i * 8 + 2;
            auto read = [&](int count) {
                unsigned v = 0;
                for (int k = 0; k < count; ++k, ++bit) v = v << 1 | ((at(bit / 8) >> (7 - bit % 8)) & 1);
                return v;
            };
            unsigned profile = read(1);
            profile |= read(1) << 1;
            if (profile == 3) read(1);
            if (read(1) != 0 || read(1) != 0) continue;  // a shown earlier frame, or no key frame
            read(2);
            if (bit != (i + 1) * 8) continue;  // the sync code is not where it should be
            bit += 24;
            if (profile >= 2) read(1);
            bool fourFourFour = profile == 1 || profile == 3;
            // Colour space 7 is RGB, which has no range bit. In profile 0 with another colour
            // space the sizes start 36 bits into the frame, in the middle of a byte.
            if (read(3) != 7) read(fourFourFour ? 4 : 1);
            else if (fourFourFour) read(1);
            for (unsigned value : {unsigned(width - 1), unsigned(height - 1)})
                for (int k = 15; k >= 0; --k, ++bit) {
                    char& byte = b[bit / 8];
                    unsigned char mask = 0x80 >> (bit % 8);
                    byte = char((value >> k) & 1 ? byte | mask : byte & ~mask);
                }
        }
    }
    return b;
}

std::string makeMatroskaH264(double seconds) {
    // Baseline profile, level 1, one macroblock; picture order from frame numbers.
    Bits sps;
    sps.put(66, 8), sps.put(0xc0, 8), sps.put(10, 8);
    // The second value gives frame numbers four bits, which is the width idr writes. Order type 2
    // needs no order field in the slices.
    sps.ue(0), sps.ue(0), sps.ue(2), sps.ue(1), sps.put(0, 1);
    sps.ue(0), sps.ue(0);  // 1 x 1 macroblocks
    sps.put(1, 1), sps.put(1, 1), sps.put(0, 1), sps.put(0, 1);
    sps.trailing();
    Bits pps;
    pps.ue(0), pps.ue(0), pps.put(0, 1), pps.put(0, 1), pps.ue(0), pps.ue(0), pps.ue(0), pps.put(0, 1), pps.put(0, 2);
    pps.ue(0), pps.ue(0), pps.ue(0);  // qp, qs and chroma offsets (signed 0 codes as unsigned 0)
    // The set bit announces deblocking control in the slice headers; without it the ue(1) that idr
    // writes would be read as something else.
    pps.put(1, 1), pps.put(0, 1), pps.put(0, 1);
    pps.trailing();
    std::string spsUnit = nal(0x67, sps.bytes), ppsUnit = nal(0x68, pps.bytes);
    auto idr = [](unsigned id) {
        Bits slice;
        slice.ue(0), slice.ue(7), slice.ue(0), slice.put(0, 4), slice.ue(id);
        slice.put(0, 1), slice.put(0, 1);  // reference marking
        slice.ue(0), slice.ue(1);          // no qp change, no deblocking
        slice.ue(25);                      // I_PCM
        // Raw samples must begin on a byte boundary.
        slice.align(0);
        // 256 brightness and 2 x 64 colour samples, all at the middle value 128: a grey picture.
        for (int i = 0; i < 256 + 2 * 64; ++i) slice.put(0x80, 8);
        slice.trailing();
        return nal(0x65, slice.bytes);
    };
    // Profile, flags and level repeat the first three bytes of the sequence parameter set and must
    // change with them. The low bits of 0xe1 count one such set.
    std::string config = std::string{1, 66, char(0xc0), 10, char(0xff), char(0xe1)};
    config += char(spsUnit.size() >> 8), config += char(spsUnit.size()), config += spsUnit;
    config += char(1), config += char(ppsUnit.size() >> 8), config += char(ppsUnit.size()), config += ppsUnit;
    const int fps = 10;
    return encode("appsrc name=frames format=time ! matroskamux ! filesink location=@", [&](GstElement* pipeline) {
        GstElement* src = gst().gst_bin_get_by_name(GST_BIN_CAST(pipeline), "frames");
        if (!src) return;
        std::string caps = "video/x-h264,stream-format=avc,alignment=au,width=16,height=16,framerate=" +
                           std::to_string(fps) + "/1,codec_data=(buffer)" + hex(config);
        GstCaps* c = gst().gst_caps_from_string(caps.c_str());
        gst().g_object_set(src, "caps", c, nullptr);
        gst().gst_mini_object_unref(GST_MINI_OBJECT_CAST(c));
        int count = std::max(1, int(seconds * fps));
        for (int i = 0; i < count; ++i) {
            // Two IDR pictures in a row must carry different ids, so they alternate between 0 and
            // 1.
            std::string frame = lengthPrefixed(idr(unsigned(i % 2)));
            GstBuffer* buffer = gst().gst_buffer_new_allocate(nullptr, frame.size(), nullptr);
            gst().gst_buffer_fill(buffer, 0, frame.data(), frame.size());
            GST_BUFFER_PTS(buffer) = GstClockTime(i) * GST_SECOND / fps;
            GST_BUFFER_DURATION(buffer) = GST_SECOND / fps;
            gst().gst_app_src_push_buffer(GST_APP_SRC_CAST(src), buffer);
        }
        gst().gst_app_src_end_of_stream(GST_APP_SRC_CAST(src));
        gst().gst_object_unref(src);
    });
}

std::string makeOggSound(double seconds) {
    int buffers = std::max(1, int(seconds * 44100 / 1024));
    return encode("audiotestsrc num-buffers=" + std::to_string(buffers) +
                      " samplesperbuffer=1024 ! audio/x-raw,rate=44100,channels=1 ! audioconvert ! vorbisenc ! "
                      "oggmux ! filesink location=@",
                  nullptr);
}

// Alpha is not compared. The limit itself still passes: with 48, 220 and 172 are near, 220 and 171
// are not.
bool near(platform::graphics::Pixel a, platform::graphics::Pixel b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace tests
