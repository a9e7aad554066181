/*
 * Draws the application's images and computes its sound in code, then writes them into a folder.
 * writeBundle creates the folders, queues two jobs for each picture number and lets a pool of
 * threads take them by a shared atomic index, while the calling thread writes the remaining files.
 * Both sides report failures into one message guarded by a mutex, which is read after the threads
 * are joined. The drawing functions keep no changing state between calls, which lets the workers
 * run them side by side.
 */
#include "resources/ResourceGenerator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Text.h"

namespace resources {

using namespace platform::graphics;

namespace {

// The hue, 0 to 1, falls into six sectors: i is the sector and f the place within it. One channel
// holds v, one holds p, and the third falls along q or rises along t. For h = 0.5, i is 3 and f is
// 0, so q equals v and the result is (p, v, v), a cyan.
Color fromHSV(float h, float s, float v) {
    float i = std::floor(h * 6), f = h * 6 - i;
    float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    // A hue just below 1 can round up to 1 as a float; i is then 6, and the remainder brings it
    // back to sector 0, the same red as hue 0.
    switch (int(i) % 6) {
        case 0: return Color::fromRGBA(v, t, p);
        case 1: return Color::fromRGBA(q, v, p);
        case 2: return Color::fromRGBA(p, v, t);
        case 3: return Color::fromRGBA(p, q, v);
        case 4: return Color::fromRGBA(t, p, v);
        default: return Color::fromRGBA(v, p, q);
    }
}

// Channels are capped at 1 because k may exceed 1; alpha is left as it is.
Color scaled(const Color& c, float k) {
    Rgba v = c.rgba();
    return Color::fromRGBA(std::min(1.0f, v.red * k), std::min(1.0f, v.green * k), std::min(1.0f, v.blue * k), v.alpha);
}

// The largest bold size (from start down) at which the text fits the width.
Font fittingBold(const std::string& text, float start, float width) {
    // The size drops by 2 points a step and stops at 6 at the latest for the even sizes used here,
    // so a very long text may still be wider than asked.
    Font f = Font::boldSystemFont(start);
    while (f.pointSize() > 6 && measureText(text, f).width > width) f = f.withSize(f.pointSize() - 2);
    return f;
}

void centredText(DrawingContext& ctx, const std::string& text, const Font& font, Rect area, const Color& color,
                 float shadow) {
    // The measured height centres the text vertically; the style's alignment does so horizontally,
    // across the full width of the area.
    Size s = measureText(text, font);
    Rect r(area.x(), area.midY() - s.height / 2, area.width(), s.height);
    TextStyle style{font, Color::fromWhite(0, 0.35f), TextAlignment::Center, LineBreakMode::Clip, 1};
    // The shadow is drawn first so that the text covers it; a shadow of 0 leaves it out.
    if (shadow > 0) drawText(ctx, text, r.offsetBy(shadow, shadow), style);
    style.color = color;
    drawText(ctx, text, r, style);
}

bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // Returning before the file is opened keeps an empty result from truncating a file that is
    // already there.
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one test covers both opening
    // and writing.
    return bool(out);
}

// Icons are white on transparent, for the dark translucent toolbar.
constexpr float kIcon = 28;

// All coordinates are for a 28 x 28 canvas with y growing downwards. An unknown name gives null.
std::shared_ptr<Image> icon(const std::string& name) {
    DrawingContext ctx{int(kIcon), int(kIcon)};
    ctx.setFillColor(Color::white());
    ctx.setStrokeColor(Color::white());
    if (name == "download.png") {
        ctx.fillRect({12, 3, 4, 10});
        ctx.beginPath();
        ctx.moveTo({6.5f, 12});
        ctx.addLineTo({21.5f, 12});
        ctx.addLineTo({14, 20});
        ctx.closePath();
        ctx.fillPath();
        ctx.setLineWidth(2.5f);
        ctx.beginPath();
        ctx.moveTo({4, 17});
        ctx.addLineTo({4, 24});
        ctx.addLineTo({24, 24});
        ctx.addLineTo({24, 17});
        ctx.strokePath();
    } else if (name == "warning.png") {
        ctx.beginPath();
        ctx.moveTo({14, 2.5f});
        ctx.addLineTo({26.5f, 24.5f});
        ctx.addLineTo({1.5f, 24.5f});
        ctx.closePath();
        ctx.fillPath();
        // The exclamation mark is cut out of the filled triangle as transparent holes; painted in
        // the icons' white it would not show.
        ctx.clearRect({12.5f, 9, 3, 9});
        ctx.clearRect({12.5f, 19.5f, 3, 3});
    } else if (name == "good.png" || name == "bad.png") {
        ctx.setLineWidth(2.5f);
        ctx.strokeEllipseInRect({2.5f, 2.5f, 23, 23});
        ctx.setLineWidth(3);
        ctx.beginPath();
        if (name == "good.png") {
            ctx.moveTo({8, 14.5f});
            ctx.addLineTo({12.5f, 19});
            ctx.addLineTo({20, 9.5f});
        } else {
            // The second moveTo starts a new line within the same path, so one stroke draws both
            // arms of the cross.
            ctx.moveTo({9.5f, 9.5f});
            ctx.addLineTo({18.5f, 18.5f});
            ctx.moveTo({18.5f, 9.5f});
            ctx.addLineTo({9.5f, 18.5f});
        }
        ctx.strokePath();
    } else if (name == "nextIcon.png" || name == "previousIcon.png") {
        bool next = name == "nextIcon.png";
        // Mirrors x about the middle for the previous icon: 8 becomes 20 and 23 becomes 5, so one
        // set of points serves both arrows.
        auto x = [&](float v) { return next ? v : kIcon - v; };
        ctx.beginPath();
        ctx.moveTo({x(8), 4});
        ctx.addLineTo({x(23), 14});
        ctx.addLineTo({x(8), 24});
        ctx.closePath();
        ctx.fillPath();
    } else {
        return nullptr;
    }
    return ctx.makeImage();
}

// A framed landscape: what a page shows while its photo is on the way.
std::shared_ptr<Image> photoPlaceholder() {
    DrawingContext ctx(120, 120);
    ctx.setFillColor(Color::fromWhite(0.88f, 1));
    // The frame is inset by 4 points and rounded, so the corners of the image stay transparent.
    ctx.fillRoundedRect({4, 4, 112, 112}, 14);
    ctx.setStrokeColor(Color::fromWhite(0.6f, 1));
    ctx.setLineWidth(3);
    ctx.beginPath();
    ctx.addRoundedRect({4, 4, 112, 112}, 14);
    ctx.strokePath();
    ctx.setFillColor(Color::fromWhite(0.55f, 1));
    ctx.beginPath();
    ctx.moveTo({14, 98});
    ctx.addLineTo({48, 48});
    ctx.addLineTo({68, 74});
    ctx.addLineTo({80, 60});
    ctx.addLineTo({106, 98});
    ctx.closePath();
    ctx.fillPath();
    ctx.setFillColor(Color::fromWhite(0.7f, 1));
    ctx.fillEllipseInRect({78, 22, 20, 20});
    return ctx.makeImage();
}

}  // namespace

// The fraction of number times the ratio is the hue. For 201 it is about 0.22 and for 202 about
// 0.84, which is 0.38 of the wheel apart by the shorter way.
Color pictureColor(int number) {
    // Golden-ratio steps round the colour wheel: neighbours land far apart.
    double h = std::fmod(number * 0.6180339887498949, 1.0);
    // fmod keeps the sign of the number, so -1 gives about -0.62, which becomes 0.38 here.
    if (h < 0) h += 1;
    // Saturation and value are fixed, so pictures differ in hue only.
    return fromHSV(float(h), 0.62f, 0.78f);
}

// The small picture is drawn at its own size, not scaled down from the full one, so its number
// gets a font fitted to 75 points.
std::shared_ptr<Image> makePicture(int number, bool small) {
    const std::string text = std::to_string(number);
    const Color c = pictureColor(number);
    if (small) {
        DrawingContext ctx(kSmallSide, kSmallSide);
        ctx.setFillColor(c);
        ctx.fillRect({0, 0, float(kSmallSide), float(kSmallSide)});
        centredText(ctx, text, fittingBold(text, 34, kSmallSide - 8), {0, 0, float(kSmallSide), float(kSmallSide)},
                    Color::white(), 1.5f);
        return ctx.makeImage();
    }
    const float w = kPictureWidth, h = kPictureHeight;
    DrawingContext ctx(kPictureWidth, kPictureHeight);
    // Lighter at the top, darker at the bottom. The brightest channel of a picture colour is 0.78,
    // so 1.15 times it is about 0.9 and keeps the hue clear of the cap in scaled().
    ctx.drawLinearGradient({{0, scaled(c, 1.15f)}, {1, scaled(c, 0.7f)}}, {0, 0}, {0, h}, true, true);
    ctx.setStrokeColor(Color::fromWhite(1, 0.55f));
    ctx.setLineWidth(4);
    ctx.beginPath();
    ctx.addRoundedRect({14, 14, w - 28, h - 28}, 18);
    ctx.strokePath();
    centredText(ctx, text, fittingBold(text, 120, w - 48), {0, 0, w, h}, Color::white(), 3);
    // Clear of the bars over the photo viewer: status and navigation bars
    // above (64 points), toolbar and banner below (97 points).
    centredText(ctx, "Vorl", Font::boldSystemFont(22), {0, 84, w, 30}, Color::fromWhite(1, 0.85f), 1);
    // With h = 480 this caption spans 340 to 364, above the lower bars, which begin at 383.
    centredText(ctx, "picture " + text, Font::systemFont(16), {0, h - 140, w, 24}, Color::fromWhite(1, 0.85f), 1);
    return ctx.makeImage();
}

std::shared_ptr<Image> makeBackground() {
    const float w = kPictureWidth, h = kPictureHeight;
    DrawingContext ctx(kPictureWidth, kPictureHeight);
    ctx.drawLinearGradient({{0, Color::fromRGBA(0.11f, 0.15f, 0.26f)}, {1, Color::fromRGBA(0.22f, 0.29f, 0.42f)}},
                           {0, 0}, {0, h}, true, true);
    // Soft light spots at fixed pseudo-random places, the same every build.
    uint32_t seed = 12345;
    // Each call advances the seed; unsigned arithmetic wraps by definition, so the sequence is the
    // same on every platform. Bits 8 to 23 are used because the lowest bits of such a generator
    // repeat after few steps. The result runs from 0 to 1 inclusive.
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < 28; ++i) {
        // The three values are drawn in this order, diameter first (20 to 90). Reordering them, or
        // adding a call to next(), changes every later spot.
        float d = 20 + next() * 70, x = next() * w, y = next() * h;
        ctx.setFillColor(Color::fromWhite(1, 0.03f + next() * 0.05f));
        ctx.fillEllipseInRect({x - d / 2, y - d / 2, d, d});
    }
    return ctx.makeImage();
}

const std::vector<std::string>& toolkitImageNames() {
    // Each name listed here needs a drawing in makeToolkitImage, because writeBundle encodes the
    // returned image directly.
    static const std::vector<std::string> names = {"download.png", "warning.png",      "good.png",        "bad.png",
                                                   "nextIcon.png", "previousIcon.png", "photoDefault.png"};
    return names;
}

std::shared_ptr<Image> makeToolkitImage(const std::string& fileName) {
    if (fileName == "photoDefault.png") return photoPlaceholder();
    return icon(fileName);
}

// The defaults give 0.2 * 22050 = 4410 samples, so 8820 data bytes after a 44-byte header. A
// negative duration counts as 0 and leaves the header alone.
std::vector<uint8_t> makeBeepWav(double seconds, double frequency, int sampleRate) {
    uint32_t samples = uint32_t(std::max(0.0, seconds) * sampleRate);
    uint32_t dataBytes = samples * 2;
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    auto u32 = [&](uint32_t v) {
        // The lowest byte goes first, as the format demands, whatever the byte order of the
        // machine.
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i]));
    };
    tag("RIFF");
    // This size leaves out the tag and the size field themselves: 44 + dataBytes - 8.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(uint32_t(sampleRate));
    // Bytes per second, then bytes per sample frame, then bits per sample: one channel of two
    // bytes. These must change together.
    u32(uint32_t(sampleRate) * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    // Short fades at both ends so the tone does not click.
    const double fade = std::min(0.01 * sampleRate, samples / 2.0);
    for (uint32_t i = 0; i < samples; ++i) {
        double envelope = 1.0;
        // The envelope rises from 0 at the first sample and falls to 0 at the last. At 22050 Hz a
        // fade lasts 220.5 samples; a very short tone fades over half its length instead.
        if (fade > 0) envelope = std::min({1.0, i / fade, (samples - 1 - i) / fade});
        double v = 0.5 * envelope * std::sin(2 * M_PI * frequency * i / sampleRate);
        // Half amplitude peaks near 16384, well within 16 bits; the casts keep the bit pattern of
        // negative samples.
        u16(uint16_t(int16_t(std::lround(v * 32767))));
    }
    return out;
}

// A folder that cannot be created ends the call at once. After that a failed write does not stop
// the other files, and the first message recorded is the one returned.
bool writeBundle(const std::filesystem::path& dir, const BundleOptions& options, std::string* error) {
    namespace fs = std::filesystem;
    std::mutex errorMutex;
    std::string firstError;
    auto fail = [&](const std::string& message) {
        std::lock_guard lock(errorMutex);
        if (firstError.empty()) firstError = message;
    };
    std::error_code ec;
    // Creating the deepest folder creates dir as well, which the other files need. It happens
    // before any thread starts, so the early return has none to join.
    fs::create_directories(dir / "Toolkit.bundle" / "images", ec);
    if (ec) {
        if (error) *error = "cannot create " + (dir / "Toolkit.bundle" / "images").string() + ": " + ec.message();
        return false;
    }

    // One job per file; the pictures are most of the work.
    struct Job {
        int number;
        bool small;
    };
    std::vector<Job> jobs;
    // Both ends are included, so {10001, 10003} gives six jobs; a range whose end lies below its
    // start gives none.
    for (auto [first, last] : options.pictureRanges)
        for (int n = first; n <= last; ++n) {
            jobs.push_back({n, false});
            jobs.push_back({n, true});
        }
    std::atomic<size_t> nextJob{0};
    auto worker = [&] {
        try {
            // The atomic increment hands each index to one thread only, and an index past the end
            // stops the loop. The job list no longer changes here, so reading it needs no lock.
            for (size_t i; (i = nextJob++) < jobs.size();) {
                const Job& job = jobs[i];
                auto name = std::to_string(job.number) + (job.small ? ".small.jpg" : ".jpg");
                if (!writeFile(dir / name, makePicture(job.number, job.small)->encodeJPEG(options.jpegQuality)))
                    fail("cannot write " + (dir / name).string());
            }
        } catch (const std::exception& e) {
            // An exception that left the thread's function would terminate the program, so it
            // becomes an error message; the other workers carry on.
            fail(e.what());
        }
    };
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound.
    int threads = options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::max(1, std::min<int>(threads, int(jobs.size())));
    std::vector<std::thread> pool;
    // Each thread gets a copy of the closure, but its references still point to this function's
    // locals, so the threads must be joined before it returns.
    for (int t = 0; t < threads; ++t) pool.emplace_back(worker);

    if (options.background && !writeFile(dir / "background.jpg", makeBackground()->encodeJPEG(85)))
        fail("cannot write background.jpg");
    if (options.sound && !writeFile(dir / "beep.wav", makeBeepWav())) fail("cannot write beep.wav");
    if (options.toolkitImages)
        for (const auto& name : toolkitImageNames())
            if (!writeFile(dir / "Toolkit.bundle" / "images" / name, makeToolkitImage(name)->encodePNG()))
                fail("cannot write " + name);
    if (!options.propertyList.empty()) {
        // The overload with an error code reports a missing source through ec instead of throwing
        // past the running threads.
        fs::copy_file(options.propertyList, dir / "Info.plist", fs::copy_options::overwrite_existing, ec);
        if (ec) fail("cannot copy " + options.propertyList.string() + ": " + ec.message());
    }
    // After the joins no other thread can touch firstError, so it is read without the lock.
    for (auto& t : pool) t.join();
    if (!firstError.empty()) {
        if (error) *error = firstError;
        return false;
    }
    return true;
}

}  // namespace resources
