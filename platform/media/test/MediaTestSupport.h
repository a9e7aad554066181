#pragma once
#include <string>

#include "platform/graphics/Image.h"

namespace tests {

// A short clip made with GStreamer's encoders, for tests. Its frames are
// green in their left quarter and, elsewhere, `early` before the middle of the
// clip and `late` from then on.
struct Clip {
    double seconds = 2;
    int width = 64;
    int height = 48;
    int fps = 10;
    bool sound = false;  // a Vorbis tone beside the video
    // A moving test pattern ("smpte", "ball", "snow", ...) in place of the
    // colours, for pictures that cost something to decode.
    std::string pattern;
    std::string codec = "vp8";  // or "vp9"
    int kilobitsPerSecond = 0;  // the encoder's aim; 0 for its default
    platform::graphics::Pixel early{220, 20, 20, 255};
    platform::graphics::Pixel late{20, 20, 220, 255};
};
inline const platform::graphics::Pixel kStripe{20, 220, 20, 255};

// WebM: VP8 or VP9 video (and Vorbis sound). Empty when GStreamer cannot make it.
std::string makeWebm(const Clip& clip = {});
// The WebM with the frame size that its VP8 or VP9 keyframes state rewritten,
// the container's own statement left as it was: what a hostile file does.
std::string withKeyframeSize(std::string webm, int width, int height);
// Matroska with an H.264 track (no encoder for it is installed: the stream is
// written by hand, each frame one 16 x 16 IDR picture of raw samples).
std::string makeMatroskaH264(double seconds = 1.0);
// Ogg Vorbis: a tone of that many seconds.
std::string makeOggSound(double seconds = 1.0);

// Whether two colours are within `tolerance` in each component (lossy video).
bool near(platform::graphics::Pixel a, platform::graphics::Pixel b, int tolerance = 48);

}  // namespace tests
