#include "platform/media/FrameSizeGuard.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/Format.h"
#include "platform/media/PlaybackCore.h"

namespace platform::media::detail {

namespace {

using Core = Playback::Core;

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

}  // namespace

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

}  // namespace platform::media::detail
