#include "platform/media/Playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <type_traits>

#include "platform/base/test/BaseTestSupport.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/media/ByteSource.h"
#include "platform/media/test/MediaTestSupport.h"
#include "platform/system/Bundle.h"
#include "platform/system/Settings.h"
#include "platform/system/test/TestEnvironment.h"
#include "tests/support/FakeServer.h"

namespace platform::media {
namespace {

// GLib's slice allocator hands out GStreamer's objects (pads, caps, errors)
// from blocks it keeps, which a leak checker sees as held: with every one
// from malloc, one a playback leaves unreleased shows.
[[maybe_unused]] const bool kSlicesFromMalloc = ::setenv("G_SLICE", "always-malloc", 0) == 0;

using base::RunLoop;
using graphics::Pixel;
using tests::Clip;
using tests::near;

const std::string& clip() {
    static const std::string bytes = tests::makeWebm();
    return bytes;
}
const std::string& sound() {
    static const std::string bytes = tests::makeOggSound(1.0);
    return bytes;
}
// Two seconds of snow, which does not compress: five ranges.
const std::string& noisy() {
    static const std::string bytes = [] {
        Clip snow;
        snow.width = 320, snow.height = 240, snow.pattern = "snow", snow.kilobitsPerSecond = 4000;
        return tests::makeWebm(snow);
    }();
    return bytes;
}

using Code = MediaError::Code;

// What a playback told, in order.
struct Recorder {
    std::vector<std::string> events;
    std::vector<AudioBlock> sounds;
    std::optional<MediaError> error;
    std::string reason;
    Playback::Listener listener() {
        return {[this] { events.push_back("ready"); }, [this] { if (events.empty() || events.back() != "frame") events.push_back("frame"); },
                [this] { events.push_back("ended"); },
                [this](const MediaError& e) {
                    events.push_back("failed");
                    error = e;
                    reason = e.message;
                },
                [this](const AudioBlock& b) { sounds.push_back(b); }};
    }
};

// Only start() makes a playback, so none is ever without its decoding side.
static_assert(!std::is_constructible_v<Playback, Playback::Listener>);
static_assert(!std::is_default_constructible_v<Playback>);

// The colour in the middle of the frame's right half (away from the stripe).
Pixel middle(const Playback& p) {
    auto f = p.frame();
    return f ? f->pixelAt(f->pixelWidth() * 3 / 4, f->pixelHeight() / 2) : Pixel{};
}

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(clip().empty()) << "GStreamer could not make the test clip";
        server.on("GET", "/clip.webm", tests::Answer::text(clip()));
    }
    void TearDown() override {
        for (int i = 0; i < 500 && Playback::livePipelines() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(Playback::livePipelines(), 0) << "a pipeline was left running";
    }
    tests::TestEnvironment env;
    tests::FakeServer server;
};

TEST_F(PlaybackTest, PlaysToItsEndOnTheVirtualClockShowingTheFrameOfEachMoment) {
    Recorder r;
    auto p = Playback::start(server.url("/clip.webm"), 0, r.listener());
    RunLoop::main().runOnce();
    ASSERT_EQ(r.events, (std::vector<std::string>{"ready", "frame"})) << r.reason;
    EXPECT_TRUE(p->hasVideo());
    ASSERT_TRUE(p->frame());
    EXPECT_EQ(p->frame()->pixelWidth(), 64);
    EXPECT_TRUE(near(middle(*p), Clip{}.early));
    EXPECT_TRUE(near(p->frame()->pixelAt(4, 24), tests::kStripe));
    RunLoop::main().advance(0.9);
    EXPECT_TRUE(near(middle(*p), Clip{}.early));
    RunLoop::main().advance(0.1);
    EXPECT_TRUE(near(middle(*p), Clip{}.late)) << "the frame at 1 s is the second half's";
    EXPECT_NEAR(p->position(), 1.0, 1e-6);
    RunLoop::main().advance(0.95);
    EXPECT_EQ(r.events.back(), "frame");
    RunLoop::main().advance(0.1);
    EXPECT_EQ(r.events.back(), "ended");
    EXPECT_TRUE(p->isStopped());
    auto requests = server.requests("GET", "/clip.webm");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].header("Range"), "bytes=0-262143");
}

TEST_F(PlaybackTest, StartsAtTheInitialTimeAndEndsAtOnceWhenItLiesPastTheEnd) {
    Recorder r;
    auto p = Playback::start(server.url("/clip.webm"), 1.5, r.listener());
    RunLoop::main().runOnce();
    ASSERT_EQ(r.events, (std::vector<std::string>{"ready", "frame"})) << r.reason;
    EXPECT_TRUE(near(middle(*p), Clip{}.late));
    RunLoop::main().advance(0.6);
    EXPECT_EQ(r.events.back(), "ended");

    ASSERT_TRUE(p->duration());
    const double end = *p->duration();
    for (double at : {end, 1000000.0}) {
        SCOPED_TRACE(at);
        Recorder past;
        auto q = Playback::start(server.url("/clip.webm"), at, past.listener());
        RunLoop::main().runOnce();
        RunLoop::main().advance(0.1);
        EXPECT_EQ(past.events, std::vector<std::string>{"ended"}) << past.reason;
    }
}

// Ogg over ranges: every play of a Theora clip, with sound or without, shows
// its frames to the end (one in five failed to decode when the bytes came as a
// seekable stream rather than by random access).
TEST_F(PlaybackTest, OggTheoraPlaysEveryTime) {
    Clip withSound;
    withSound.sound = true;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"Theora", tests::makeOggTheora()},
        {"Theora and Vorbis", tests::makeOggTheora(withSound)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        server.on("GET", "/clip.ogg", tests::Answer::text(c.bytes));
        for (int i = 0; i < 20; ++i) {
            Recorder r;
            auto p = Playback::start(server.url("/clip.ogg"), 0, r.listener());
            for (int k = 0; k < 100 && r.events.empty(); ++k) RunLoop::main().runOnce();
            ASSERT_EQ(r.events, (std::vector<std::string>{"ready", "frame"})) << "play " << i << ": " << r.reason;
            EXPECT_TRUE(near(middle(*p), Clip{}.early));
            if (i > 0) continue;
            RunLoop::main().advance(1.0);
            EXPECT_TRUE(near(middle(*p), Clip{}.late));
            RunLoop::main().advance(1.1);
            EXPECT_EQ(r.events.back(), "ended") << r.reason;
        }
    }
}

TEST_F(PlaybackTest, SoundAloneIsHandedOnInTimeOrderUntilItsEnd) {
    server.on("GET", "/tone.ogg", tests::Answer::text(sound()));
    Recorder r;
    auto p = Playback::start(server.url("/tone.ogg"), 0, r.listener());
    RunLoop::main().runOnce();
    ASSERT_EQ(r.events, std::vector<std::string>{"ready"}) << r.reason;
    EXPECT_FALSE(p->hasVideo());
    EXPECT_FALSE(p->frame());
    RunLoop::main().advance(0.5);
    ASSERT_FALSE(r.sounds.empty());
    for (std::size_t i = 1; i < r.sounds.size(); ++i) EXPECT_LT(r.sounds[i - 1].time, r.sounds[i].time);
    EXPECT_LE(r.sounds.back().time, 0.5 + 0.001);
    EXPECT_EQ(r.sounds[0].rate, 44100);
    EXPECT_TRUE(r.events.back() != "ended");
    RunLoop::main().advance(0.6);
    EXPECT_EQ(r.events.back(), "ended");
}

TEST_F(PlaybackTest, FailuresEndWithTheirReasonAndLeaveNothingRunning) {
    system::Settings::set("net.timeout", "1");
    server.on("GET", "/page.html", tests::Answer::text("<html><body>" + std::string(4000, 'x') + "</body></html>"));
    tests::Answer hang;
    hang.hang = true;
    server.on("GET", "/stall.webm", hang);
    // Frames of no size: the stream ends before anything decodes.
    server.on("GET", "/empty.webm", tests::Answer::text(tests::withKeyframeSize(clip(), 0, 0)));
    server.on("GET", "/h264.mkv", tests::Answer::text(tests::makeMatroskaH264()));
    // A first range whose body is longer than the whole it states.
    tests::Answer longer = tests::Answer::text(clip().substr(0, 4096), 206);
    longer.ranges = false;
    longer.headers.emplace_back("Content-Range", "bytes 0-1023/1024");
    server.on("GET", "/longer.webm", longer);
    int closedPort = tests::refusedPort();
    struct Case {
        std::string url;
        Code code;
        std::string words = {};  // the reason begins with them
    } cases[] = {
        {server.url("/missing.webm"), Code::ErrorStatus},
        {server.url("/page.html"), Code::NotPlayable},
        {server.url("/stall.webm"), Code::ServerTimedOut},
        {server.url("/empty.webm"), Code::NothingDecoded},
        {server.url("/h264.mkv"), Code::MissingDecoder, "no decoder for H.264"},
        {server.url("/longer.webm"), Code::NoRangeLength},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/clip.webm", Code::CannotConnect},
        {"http:///clip.webm", Code::NoServer},
        {"ftp://127.0.0.1/clip.webm", Code::SchemeNotPlayed},
        {"file:///etc/passwd", Code::OutsideBundle},
        {"clip.webm", Code::NotAnAddress},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Recorder r;
        auto p = Playback::start(c.url, 0, r.listener());
        for (int i = 0; i < 50 && r.events.empty(); ++i) RunLoop::main().advance(0.1);
        EXPECT_EQ(r.events, std::vector<std::string>{"failed"});
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->code, c.code) << r.reason;
        EXPECT_EQ(r.reason.substr(0, c.words.size()), c.words);
        EXPECT_TRUE(base::Log::contains("Video " + std::to_string(p->number()) + " cannot play: " + r.reason))
            << "the reason is logged";
    }
}

// A server that ignores ranges sends its whole answer, which is held in memory
// only up to the platform's body limit.
TEST_F(PlaybackTest, AnAnswerWithoutRangesPlaysWithinTheBodyLimitAndFailsBeyondIt) {
    tests::Answer whole = tests::Answer::text(clip());
    whole.chunkSize = 16 * 1024;  // chunked: no ranges, no length
    server.on("GET", "/whole.webm", whole);
    Recorder r;
    auto p = Playback::start(server.url("/whole.webm"), 1.5, r.listener());
    RunLoop::main().runOnce();
    ASSERT_EQ(r.events, (std::vector<std::string>{"ready", "frame"})) << r.reason;
    EXPECT_TRUE(near(middle(*p), Clip{}.late)) << "seeking needs no ranges then";

    system::Settings::set("net.maxBodyBytes", std::to_string(clip().size() / 2));
    Recorder huge;
    auto q = Playback::start(server.url("/whole.webm"), 0, huge.listener());
    for (int i = 0; i < 20 && huge.events.empty(); ++i) RunLoop::main().advance(0.1);
    EXPECT_EQ(huge.events, std::vector<std::string>{"failed"});
    ASSERT_TRUE(huge.error);
    EXPECT_EQ(huge.error->code, Code::BodyTooLarge) << huge.reason;
}

// A clip of several ranges plays to its end over them; each answer after the
// first must be the range asked for, or the playback fails with the reason
// (logged), never as having ended.
TEST_F(PlaybackTest, LaterRangesPlayToTheEndOrFailWithTheirReason) {
    const std::string& bytes = noisy();
    const std::uint64_t chunk = ByteSource::kChunk;
    ASSERT_GT(bytes.size(), 3 * chunk);
    enum class Fault { None, Fails, Whole, Elsewhere, Longer };
    auto serve = [&](Fault fault) {
        server.on("GET", "/noisy.webm", [&bytes, chunk, fault](const tests::RecordedRequest& r) {
            unsigned long long first = 0, last = 0;
            std::sscanf(r.header("Range").value_or("").c_str(), "bytes=%llu-%llu", &first, &last);
            // From the third range on, the fault.
            Fault now = first >= 2 * chunk ? fault : Fault::None;
            if (now == Fault::Fails) return tests::Answer::text("", 500);
            tests::Answer a = tests::Answer::text(now == Fault::Whole ? bytes : "", now == Fault::Whole ? 200 : 206);
            a.ranges = false;
            if (now == Fault::Whole) return a;
            std::uint64_t from = now == Fault::Elsewhere ? first - 4096 : first;
            std::uint64_t to = std::min<std::uint64_t>(last, bytes.size() - 1) - (first - from);
            a.body = bytes.substr(from, to - from + 1);
            if (now == Fault::Longer) a.body += std::string(4096, 'x');
            a.headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(to) + "/" +
                                                        std::to_string(bytes.size()));
            return a;
        });
    };
    struct Case {
        const char* what;
        Fault fault;
        std::optional<Code> code;  // none: it plays to its end
    } cases[] = {
        {"every range as asked", Fault::None, std::nullopt},
        {"a later range fails", Fault::Fails, Code::RangeRefused},
        {"a later range is answered whole (200)", Fault::Whole, Code::RangeRefused},
        {"a later range starts elsewhere", Fault::Elsewhere, Code::OtherRange},
        {"a later range is longer than it states", Fault::Longer, Code::RangeTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        serve(c.fault);
        server.clearRequests();
        Recorder r;
        auto p = Playback::start(server.url("/noisy.webm"), 0, r.listener());
        for (int i = 0; i < 40 && (r.events.empty() || (r.events.back() != "ended" && !r.error)); ++i)
            RunLoop::main().advance(0.1);
        ASSERT_FALSE(r.events.empty());
        if (!c.code) {
            EXPECT_EQ(r.events.back(), "ended") << r.reason;
            EXPECT_NEAR(p->position(), 2.0, 0.11);
            // The demuxer reads where it needs to (the end too, for the
            // clip's index): ranges of at most a chunk that cover the clip.
            auto asked = server.requests("GET", "/noisy.webm");
            ASSERT_GE(asked.size(), 5u);
            std::vector<std::pair<unsigned long long, unsigned long long>> ranges;
            for (const auto& a : asked) {
                unsigned long long first = 0, last = 0;
                ASSERT_EQ(std::sscanf(a.header("Range").value_or("").c_str(), "bytes=%llu-%llu", &first, &last), 2);
                EXPECT_LE(last, bytes.size() - 1);
                EXPECT_LE(last - first + 1, chunk);
                ranges.emplace_back(first, last);
            }
            std::sort(ranges.begin(), ranges.end());
            unsigned long long reached = 0;  // bytes read from the start without a gap
            for (auto [first, last] : ranges)
                if (first <= reached) reached = std::max(reached, last + 1);
            EXPECT_EQ(reached, bytes.size()) << "the whole clip was read";
            continue;
        }
        EXPECT_EQ(r.events.back(), "failed");
        EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "ended"), 0);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->code, *c.code) << r.reason;
        EXPECT_TRUE(base::Log::contains("Video " + std::to_string(p->number()) + " cannot play: " + r.reason));
    }
}

// A range's time-out is a stall, not a total: a link that trickles a range in
// for longer than the time-out plays while its bytes keep coming.
TEST_F(PlaybackTest, ASlowSteadyLinkPlays) {
    system::Settings::set("net.timeout", "0.5");
    tests::Answer slow = tests::Answer::text(clip());
    slow.trickleBytes = clip().size() / 6 + 1;
    slow.trickleSeconds = 0.25;  // one and a half seconds for the clip's one range
    server.on("GET", "/slow.webm", slow);
    Recorder r;
    auto p = Playback::start(server.url("/slow.webm"), 0, r.listener());
    RunLoop::main().runOnce();
    ASSERT_EQ(r.events, (std::vector<std::string>{"ready", "frame"})) << r.reason;
    RunLoop::main().advance(2.1);
    EXPECT_EQ(r.events.back(), "ended") << r.reason;
}

// Stopping a playback ends the transfer of a range still coming in: its
// pipeline and thread go then, not once the slow range is in (half a minute).
TEST_F(PlaybackTest, StoppingEndsARangeStillComingIn) {
    const std::uint64_t chunk = ByteSource::kChunk;
    tests::Answer fast = tests::Answer::text(noisy());
    tests::Answer slow = fast;
    slow.trickleBytes = 1024;
    slow.trickleSeconds = 0.1;
    // The second chunk trickles in; the first and the clip's index at its end come at once.
    auto inSecond = [chunk](const tests::RecordedRequest& r) {
        unsigned long long first = 0;
        std::sscanf(r.header("Range").value_or("").c_str(), "bytes=%llu-", &first);
        return first >= chunk && first < 2 * chunk;
    };
    server.on("GET", "/noisy.webm", [&](const tests::RecordedRequest& r) { return inSecond(r) ? slow : fast; });
    Recorder r;
    auto p = Playback::start(server.url("/noisy.webm"), 0, r.listener());
    RunLoop::main().runOnce();
    ASSERT_FALSE(r.events.empty());
    ASSERT_EQ(r.events.front(), "ready") << r.reason;
    // The pipeline reads ahead: the second chunk is asked for at once.
    auto asked = [&] {
        auto all = server.requests("GET", "/noisy.webm");
        return std::any_of(all.begin(), all.end(), inSecond);
    };
    for (int i = 0; i < 500 && !asked(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(asked());
    p->stop();
    p.reset();
    for (int i = 0; i < 500 && Playback::livePipelines() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Playback::livePipelines(), 0) << "the slow range still holds the pipeline";
}

// Refused before the decoder makes frames of that size: as the container
// states it, and as the key frames of VP8 and VP9 state it where the container
// states a small one (a file of 700 bytes took 1 GB).
TEST_F(PlaybackTest, FramesOverThePictureLimitAreNotPlayable) {
    Clip two;
    two.seconds = 0.2;
    Clip nine = two;
    nine.codec = "vp9";
    struct Case {
        const char* what;
        std::string bytes;
        std::string cap;  // the picture limit; empty for the default
        std::string size;
    } cases[] = {
        {"the container's size", clip(), "1000", "64 x 48"},
        {"a VP8 key frame's", tests::withKeyframeSize(tests::makeWebm(two), 16383, 16383), "", "16383 x 16383"},
        {"a VP9 key frame's", tests::withKeyframeSize(tests::makeWebm(nine), 16383, 16383), "", "16383 x 16383"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        system::Settings::set("image.maxPixels",
                              c.cap.empty() ? system::Settings::info("image.maxPixels")->defaultValue : c.cap);
        server.on("GET", "/sized.webm", tests::Answer::text(c.bytes));
        Recorder r;
        auto p = Playback::start(server.url("/sized.webm"), 0, r.listener());
        for (int i = 0; i < 20 && r.events.empty(); ++i) RunLoop::main().advance(0.1);
        EXPECT_EQ(r.events, std::vector<std::string>{"failed"});
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->code, Code::FrameTooLarge) << r.reason;
        EXPECT_NE(r.reason.find("(" + c.size + ")"), std::string::npos) << r.reason;
    }
}

// The most memory this process has held since the last reset, in bytes.
long peakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) * 1024;
    return 0;
}
// Starts the peak afresh at what the process holds now.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A frame of exactly the picture limit plays; one pixel over is refused, by
// the guard at the container's statement as by the last check of each frame.
TEST_F(PlaybackTest, AFrameAtThePictureLimitPlaysAndOnePixelOverIsRefused) {
    const std::uint64_t pixels = std::uint64_t(Clip{}.width) * Clip{}.height;
    struct Case {
        std::uint64_t cap;
        bool plays;
    } cases[] = {{pixels, true}, {pixels - 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cap);
        system::Settings::set("image.maxPixels", std::to_string(c.cap));
        Recorder r;
        auto p = Playback::start(server.url("/clip.webm"), 0, r.listener());
        for (int i = 0; i < 20 && r.events.empty(); ++i) RunLoop::main().advance(0.1);
        if (c.plays) {
            EXPECT_EQ(r.events, (std::vector<std::string>{"ready", "frame"})) << r.reason;
            ASSERT_TRUE(p->frame());
            EXPECT_EQ(p->frame()->pixelWidth() * p->frame()->pixelHeight(), int(pixels));
        } else {
            EXPECT_EQ(r.events, std::vector<std::string>{"failed"});
            ASSERT_TRUE(r.error);
            EXPECT_EQ(r.error->code, Code::FrameTooLarge) << r.reason;
        }
        p->stop();
    }
}

// A key frame that claims a huge size in a container that states a small one
// is refused before the decoder makes a frame of that size: the playback
// fails without the memory such a frame takes (16383 x 16383 is 400 MB as
// the decoder holds it, 1 GB as a picture).
TEST_F(PlaybackTest, AHugeKeyFrameIsRefusedBeforeItTakesItsMemory) {
    Clip small;
    small.seconds = 0.3;
    for (const char* codec : {"vp8", "vp9"}) {
        SCOPED_TRACE(codec);
        small.codec = codec;
        server.on("GET", "/huge.webm", tests::Answer::text(tests::withKeyframeSize(tests::makeWebm(small), 16383, 16383)));
        resetPeakMemory();
        const long before = peakMemory();
        Recorder r;
        auto p = Playback::start(server.url("/huge.webm"), 0, r.listener());
        for (int i = 0; i < 20 && r.events.empty(); ++i) RunLoop::main().advance(0.1);
        EXPECT_EQ(r.events, std::vector<std::string>{"failed"});
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->code, Code::FrameTooLarge) << r.reason;
        p->stop();
        p.reset();
        for (int i = 0; i < 500 && Playback::livePipelines() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_LT(peakMemory() - before, 100l << 20) << "the decoder made a frame of the size the key frame claims";
    }
}

// Decoding runs ahead of the position only so far: a long clip whose
// position does not move (a paused or slow clock) holds a few frames, not
// the clip's every frame (two hundred frames of 320 x 240 are 61 MB; a
// dozen, what the bound and the queues behind it hold, 4 MB).
TEST_F(PlaybackTest, FramesDecodedAheadOfThePositionStayBounded) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator holds freed memory back: peak memory counts frames let go";
#endif
    static const std::string bytes = [] {
        Clip big;
        big.width = 320, big.height = 240, big.fps = 10, big.seconds = 20, big.pattern = "smpte";
        return tests::makeWebm(big);
    }();
    ASSERT_FALSE(bytes.empty());
    server.on("GET", "/long.webm", tests::Answer::text(bytes));
    resetPeakMemory();
    const long before = peakMemory();
    Recorder r;
    auto p = Playback::start(server.url("/long.webm"), 0, r.listener());
    RunLoop::main().runOnce();
    ASSERT_EQ(r.events, (std::vector<std::string>{"ready", "frame"})) << r.reason;
    // The decoder's threads go on while the clock stands; give them the time
    // to run through the clip, as they would without a bound.
    long grown = 0;
    for (int i = 0; i < 150 && grown < (30l << 20); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        grown = peakMemory() - before;
    }
    EXPECT_LT(grown, 30l << 20) << "decoding ran ahead of the position";
    // It still plays on as the position moves.
    RunLoop::main().advance(1.0);
    EXPECT_EQ(r.events.back(), "frame") << r.reason;
    EXPECT_NEAR(p->position(), 1.0, 1e-6);
    p->stop();
}

TEST_F(PlaybackTest, FilesOfTheBundlePlay) {
    system::TemporaryFolder bundle("media-bundle");
    std::ofstream(bundle.file("clip.webm"), std::ios::binary) << clip();
    system::Bundle::setMainPath(bundle.path());
    Recorder r;
    auto p = Playback::start("file://" + bundle.file("clip.webm"), 0, r.listener());
    RunLoop::main().runOnce();
    EXPECT_EQ(r.events, (std::vector<std::string>{"ready", "frame"})) << r.reason;
    auto outside = ByteSource::refusal("file://" + bundle.file("../elsewhere.webm"));
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->code, Code::OutsideBundle);
}

int entries(const char* folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

// Each playback frees all it made once it ends, whether stopped at its first
// frame (a preview) or played to its end, and while its owner still holds it
// (as a row of the video list holds its preview): after the first ones, which
// open what the process keeps (GStreamer's registry and thread pool, a
// connection), the open files, the threads and the pipelines stay as they were.
TEST_F(PlaybackTest, EndedPlaybacksLeaveNoPipelineFileOrThreadBehind) {
    Clip withSound;
    withSound.sound = true;
    std::string bytes = tests::makeWebm(withSound);
    server.on("GET", "/both.webm", tests::Answer::text(bytes));
    system::TemporaryFolder bundle("media-bundle");
    std::ofstream(bundle.file("both.webm"), std::ios::binary) << bytes;
    system::Bundle::setMainPath(bundle.path());
    std::vector<std::shared_ptr<Playback>> held;
    auto round = [&](int i) {
        Recorder r;
        auto p = Playback::start(i % 4 < 2 ? server.url("/both.webm") : "file://" + bundle.file("both.webm"), 0,
                                 r.listener());
        held.push_back(p);
        RunLoop::main().runOnce();
        ASSERT_FALSE(r.events.empty());
        ASSERT_EQ(r.events.front(), "ready") << r.reason;
        if (i % 2 == 0) return p->stop();
        RunLoop::main().advance(2.1);
        EXPECT_EQ(r.events.back(), "ended");
    };
    // Waits (bounded) for the worker threads to be gone.
    auto settle = [](int files, int threads) {
        for (int i = 0; i < 500; ++i) {
            if (Playback::livePipelines() == 0 && entries("/proc/self/fd") <= files &&
                entries("/proc/self/task") <= threads)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    for (int i = 0; i < 4; ++i) round(i);
    settle(INT_MAX, INT_MAX);
    int files = entries("/proc/self/fd"), threads = entries("/proc/self/task");
    for (int i = 0; i < 8; ++i) round(i);
    settle(files, threads);
    EXPECT_EQ(Playback::livePipelines(), 0) << "every pipeline is freed, not only stopped";
    EXPECT_LE(entries("/proc/self/fd"), files);
    EXPECT_LE(entries("/proc/self/task"), threads);
}

using PlaybackDeathTest = PlaybackTest;

TEST_F(PlaybackDeathTest, MainThreadOnlyCallsFromAWorkerStopADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is in debug builds only";
#else
    Recorder r;
    auto p = Playback::start(server.url("/clip.webm"), 0, r.listener());
    tests::expectEachStopsOffTheMainThread({
        {"start", [&] { Playback::start(server.url("/clip.webm"), 0, {}); }, "Playback::start"},
        {"stop", [&] { p->stop(); }, "Playback::stop"},
        {"pause", [&] { p->setPaused(true); }, "Playback::setPaused"},
        {"ask for the length", [&] { p->duration(); }, "Playback::duration"},
    });
    p->stop();  // the main thread may
    EXPECT_TRUE(p->isStopped());
#endif
}

}  // namespace
}  // namespace platform::media

