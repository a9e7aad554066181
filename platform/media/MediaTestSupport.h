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
    // A moving test pattern ("smpte", "ball", ...) in place of the colours, for
    // benchmarks that need pictures that cost something to decode.
    std::string pattern;
    platform::graphics::Pixel early{220, 20, 20, 255};
    platform::graphics::Pixel late{20, 20, 220, 255};
};
inline const platform::graphics::Pixel kStripe{20, 220, 20, 255};

// WebM: VP8 video (and Vorbis sound). Empty when GStreamer cannot make it.
std::string makeWebm(const Clip& clip = {});
// Ogg Vorbis: a tone of that many seconds.
std::string makeOggSound(double seconds = 1.0);

// Whether two colours are within `tolerance` in each component (lossy video).
bool near(platform::graphics::Pixel a, platform::graphics::Pixel b, int tolerance = 48);

}  // namespace tests
