#include "platform/ui/MoviePlayerController.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

#include "platform/base/test/BaseTestSupport.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/media/Playback.h"
#include "platform/media/test/MediaTestSupport.h"
#include "platform/system/Settings.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/Label.h"
#include "platform/ui/PlaybackTime.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SystemSound.h"
#include "platform/ui/test/UiTestSupport.h"
#include "tests/support/FakeServer.h"

namespace platform::ui {
namespace {

using graphics::Pixel;
using tests::Clip;
using tests::near;
using tests::UiTest;

const std::string& clip() {
    static const std::string bytes = tests::makeWebm();
    return bytes;
}

// The three notices of every player, in order, with the finish reason.
struct Notices {
    std::shared_ptr<int> key = std::make_shared<int>(0);
    std::vector<std::string> seen;
    std::string error;
    Notices() {
        auto& center = base::NotificationCenter::defaultCenter();
        for (auto [name, label] : {std::pair{kMoviePlayerContentPreloadDidFinishNotification, "preloaded"},
                                   std::pair{kMoviePlayerScalingModeDidChangeNotification, "scaling"},
                                   std::pair{kMoviePlayerPlaybackDidFinishNotification, "finished"}}) {
            std::string text = label;
            center.addObserver<int>(key, name, [this, text](int&, const base::Notification& n) {
                std::string entry = text;
                if (auto r = n.userInfo.find(kMoviePlayerPlaybackDidFinishReasonKey); r != n.userInfo.end())
                    entry += " " + std::to_string(r->second.intValue());
                if (auto e = n.userInfo.find(kMoviePlayerPlaybackErrorKey); e != n.userInfo.end())
                    error = e->second.text() ? *e->second.text() : "";
                seen.push_back(entry);
            });
        }
    }
    ~Notices() { base::NotificationCenter::defaultCenter().removeObserver(key.get()); }
};

class MovieTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(clip().empty());
        server.on("GET", "/clip.webm", tests::Answer::text(clip()));
        app = showWindow();
    }
    void TearDown() override {
        for (int i = 0; i < 500 && media::Playback::livePipelines() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(media::Playback::livePipelines(), 0) << "a pipeline was left running";
    }
    // The scaling mode is the player's default unless given.
    std::shared_ptr<MoviePlayerController> player(int controls = 0, std::optional<int> scaling = std::nullopt) {
        auto p = MoviePlayerController::create(server.url("/clip.webm"));
        p->setMovieControlMode(controls);
        if (scaling) p->setScalingMode(*scaling);
        p->setBackgroundColor(Color::white());
        return p;
    }
    static Pixel at(float x, float y) { return Renderer::renderScreen()->pixelAt(int(x), int(y)); }
    tests::FakeServer server;
    std::shared_ptr<Window> app;
};

TEST_F(MovieTest, AVideoPlaysToItsEndWithItsFramesAndTheNoticesInOrder) {
    Notices notices;
    auto p = player(int(MovieControlMode::Hidden), int(MovieScalingMode::Fill));
    p->play();
    EXPECT_NE(Application::shared().keyWindow(), app);
    turn();
    EXPECT_EQ(notices.seen, (std::vector<std::string>{"scaling", "preloaded"}));
    EXPECT_TRUE(near(at(240, 240), Clip{}.early));
    advance(1.2);
    EXPECT_TRUE(near(at(240, 240), Clip{}.late)) << "the picture moves on with the clock";
    EXPECT_NEAR(p->currentPlaybackTime(), 1.2, 1e-6);
    EXPECT_NEAR(p->duration(), 2.0, 0.05);
    p->setScalingMode(int(MovieScalingMode::AspectFit));
    advance(1.0);
    EXPECT_EQ(notices.seen, (std::vector<std::string>{"scaling", "preloaded", "scaling", "finished 0"}));
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(Application::shared().keyWindow(), app);
    EXPECT_EQ(MoviePlayerController::current(), nullptr);
}

TEST_F(MovieTest, DoneEndsThePlaybackEarly) {
    Notices notices;
    auto p = player();
    p->play();
    advance(0.5);
    ASSERT_TRUE(Inspector::tapText("Done"));
    EXPECT_EQ(notices.seen, (std::vector<std::string>{"preloaded", "finished 2"}));
    advance(3);
    EXPECT_EQ(notices.seen.size(), 2u) << "no end after Done";
    EXPECT_EQ(Application::shared().windows().size(), 1u);
}

TEST_F(MovieTest, EachScalingModeDrawsTheFrameAsItSays) {
    const Pixel white{255, 255, 255, 255}, colour = Clip{}.early, stripe = tests::kStripe;
    // The 64 x 48 clip on the 320 x 480 screen; a player fits it unless told otherwise.
    struct Case {
        std::optional<MovieScalingMode> mode;
        std::vector<std::tuple<float, float, Pixel>> points;
    } cases[] = {
        {std::nullopt, {{240, 240, colour}, {20, 240, stripe}, {160, 60, white}, {160, 420, white}}},
        {MovieScalingMode::None, {{180, 240, colour}, {136, 240, stripe}, {160, 100, white}, {100, 240, white}}},
        {MovieScalingMode::AspectFit, {{240, 240, colour}, {20, 240, stripe}, {160, 60, white}, {160, 420, white}}},
        {MovieScalingMode::AspectFill, {{240, 240, colour}, {20, 240, colour}, {160, 60, colour}}},
        {MovieScalingMode::Fill, {{240, 240, colour}, {20, 240, stripe}, {160, 60, colour}, {20, 460, stripe}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode ? int(*c.mode) : -1);
        auto p = c.mode ? player(int(MovieControlMode::Hidden), int(*c.mode)) : player(int(MovieControlMode::Hidden));
        p->play();
        turn();
        auto screen = Renderer::renderScreen();
        for (auto [x, y, want] : c.points) {
            auto got = screen->pixelAt(int(x), int(y));
            EXPECT_TRUE(near(got, want)) << x << "," << y << " is " << int(got.r) << " " << int(got.g) << " " << int(got.b);
        }
        p->stop();
    }
}

TEST_F(MovieTest, ControlModesShowTheirControls) {
    auto p = player(int(MovieControlMode::Default));
    p->play();
    advance(0.5);
    for (const char* text : {"Done", "Pause", "0:00", "-0:02"}) EXPECT_TRUE(Inspector::findVisibleText(text)) << text;
    EXPECT_EQ(Inspector::viewsOfClass("ProgressView").size(), 1u);
    ASSERT_TRUE(Inspector::tapText("Pause"));
    advance(1);
    EXPECT_NEAR(p->currentPlaybackTime(), 0.5, 1e-6) << "paused";
    ASSERT_TRUE(Inspector::tapText("Play"));
    advance(0.5);
    EXPECT_NEAR(p->currentPlaybackTime(), 1.0, 1e-6);
    p->stop();

    auto volume = player(int(MovieControlMode::VolumeOnly));
    volume->play();
    turn();
    EXPECT_TRUE(Inspector::findVisibleText("Done"));
    EXPECT_FALSE(Inspector::findVisibleText("Pause"));
    auto controls = Inspector::viewsOfClass("MovieVolumeControl");
    ASSERT_EQ(controls.size(), 1u);
    auto frame = controls[0]->screenFrame();
    Input::tap({frame.x() + frame.width() / 4, frame.midY()});
    EXPECT_NEAR(volume->volume(), 0.25, 0.02);
    volume->stop();

    Notices notices;
    auto hidden = player(int(MovieControlMode::Hidden));
    hidden->play();
    turn();
    EXPECT_TRUE(Inspector::visibleTexts().empty());
    Input::tap({40, 42});
    Input::tap({160, 240});
    EXPECT_TRUE(hidden->isPlaying()) << "a tap does nothing";
    advance(2.1);
    EXPECT_EQ(notices.seen, (std::vector<std::string>{"preloaded", "finished 0"}));
}

// The labels' texts: hours from an hour on, in both labels alike; no time
// left where the length is unknown or absurd.
TEST(PlaybackTimeText, ShowsHoursAndNoTimeLeftForAnUnknownLength) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Case {
        double position, duration;
        const char* played;
        const char* left;
    } cases[] = {
        {0, 2, "0:00", "-0:02"},
        {0.4, 2, "0:00", "-0:02"},
        {61.5, 125, "1:01", "-1:04"},
        {0, 36000, "0:00:00", "-10:00:00"},
        {3599.5, 7200, "0:59:59", "-1:00:01"},
        {3725, 4000, "1:02:05", "-0:04:35"},
        {3, 2, "0:03", "-0:00"},
        {0, 0, "0:00", ""},
        {5, -3, "0:05", ""},
        {5, nan, "0:05", ""},
        {5, inf, "0:05", ""},
        {5, -inf, "0:05", ""},
        {nan, 60, "0:00", "-1:00"},
        {4000, 0, "1:06:40", ""},
        {1e300, 1e300, "99:59:59", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " of " + std::to_string(c.duration));
        EXPECT_EQ(playedTimeText(c.position, c.duration), c.played);
        EXPECT_EQ(remainingTimeText(c.position, c.duration), c.left);
    }
}

// A WAV of ten hours of silence, its bytes made for each range asked for.
tests::Answer tenHoursOfWave(const tests::RecordedRequest& r) {
    const std::uint32_t rate = 8000, data = 10 * 3600 * rate;
    std::string header = "RIFF";
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) header += char(v >> (8 * i));
    };
    auto u16 = [&](std::uint16_t v) { header += char(v), header += char(v >> 8); };
    u32(36 + data), header += "WAVEfmt ", u32(16), u16(1), u16(1), u32(rate), u32(rate), u16(1), u16(8);
    header += "data", u32(data);
    const std::uint64_t total = header.size() + data;
    unsigned long long first = 0, last = 0;
    std::sscanf(r.header("Range").value_or("").c_str(), "bytes=%llu-%llu", &first, &last);
    last = std::min<unsigned long long>(last, total - 1);
    tests::Answer a = tests::Answer::text("", 206);
    a.ranges = false;
    for (auto i = first; i <= last; ++i) a.body += i < header.size() ? header[i] : char(0x80);
    a.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                std::to_string(total));
    return a;
}

TEST_F(MovieTest, ALongClipShowsItsHoursWholeInTheLabels) {
    server.on("GET", "/ten-hours.wav", tenHoursOfWave);
    auto p = MoviePlayerController::create(server.url("/ten-hours.wav"));
    p->play();
    advance(0.5);
    EXPECT_NEAR(p->duration(), 36000, 1);
    auto shown = Inspector::visibleTexts();
    for (const char* text : {"0:00:00", "-10:00:00"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), text), shown.end()) << text << " in " << testing::PrintToString(shown);
    // Each label holds its text without cutting it.
    for (const auto& view : Inspector::viewsOfClass("Label")) {
        auto& label = static_cast<Label&>(*view);
        if (label.text().find(':') == std::string::npos) continue;
        SCOPED_TRACE(label.text());
        EXPECT_LE(label.sizeThatFits({1000, 20}).width, label.bounds().width());
    }
    p->stop();
}

TEST_F(MovieTest, TheInitialPlaybackTimeIsWhereItStarts) {
    Notices notices;
    auto p = player(int(MovieControlMode::Hidden), int(MovieScalingMode::Fill));
    p->setInitialPlaybackTime(1.5);
    p->play();
    turn();
    EXPECT_NEAR(p->currentPlaybackTime(), 1.5, 1e-6);
    EXPECT_TRUE(near(at(240, 240), Clip{}.late));
    advance(0.6);
    EXPECT_EQ(notices.seen, (std::vector<std::string>{"scaling", "preloaded", "finished 0"}));

    notices.seen.clear();
    p->setInitialPlaybackTime(1000000);
    p->play();
    advance(0.1);
    EXPECT_EQ(notices.seen, std::vector<std::string>{"finished 0"}) << "past the end, the playback ends";
}

TEST_F(MovieTest, AFailedPlaybackFinishesWithItsReason) {
    // Frames of no size never decode: no picture, no sound, and that is no end.
    server.on("GET", "/empty.webm", tests::Answer::text(tests::withKeyframeSize(clip(), 0, 0)));
    struct Case {
        const char* path;
        std::string reason;
    } cases[] = {
        {"/gone.webm", "the server answered 404"},
        {"/empty.webm", "the stream ended before a frame or a sound could be decoded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Notices notices;
        base::Log::clear();
        auto p = MoviePlayerController::create(server.url(c.path));
        p->play();
        for (int i = 0; i < 20 && notices.seen.empty(); ++i) advance(0.1);
        EXPECT_EQ(notices.seen, std::vector<std::string>{"finished 1"});
        EXPECT_EQ(notices.error, c.reason);
        // The address once, in the play's first line; the failure by the video's number.
        auto lines = base::Log::lines();
        auto naming = std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& l) { return l.find(server.url(c.path)) != std::string::npos; });
        EXPECT_EQ(naming, 1);
        EXPECT_TRUE(base::Log::contains("Movie player: playing " + server.url(c.path) + " as video "));
        EXPECT_TRUE(base::Log::contains(" failed: " + c.reason));
        EXPECT_EQ(Application::shared().keyWindow(), app);
    }
}

TEST_F(MovieTest, SoundAloneShowsTheBackgroundAndControlsAndGoesToTheSoundOutput) {
    server.on("GET", "/tone.ogg", tests::Answer::text(tests::makeOggSound(1.0)));
    std::size_t heard = 0;
    std::string header;
    setSoundOutput([&](const std::string&, const std::vector<std::uint8_t>& wav) {
        ++heard;
        header.assign(wav.begin(), wav.begin() + 4);
    });
    Notices notices;
    auto p = MoviePlayerController::create(server.url("/tone.ogg"));
    p->setBackgroundColor(Color::blue());
    p->play();
    advance(0.5);
    EXPECT_TRUE(Inspector::findVisibleText("Done"));
    EXPECT_TRUE(near(at(160, 240), Pixel{0, 0, 255, 255}));
    EXPECT_GT(heard, 0u);
    EXPECT_EQ(header, "RIFF");
    advance(0.6);
    EXPECT_EQ(notices.seen, (std::vector<std::string>{"preloaded", "finished 0"}));
    setSoundOutput(nullptr);
}

// A player is held while it plays and not after: one that nobody keeps plays
// to its end, and however it ends it is gone then, with its playback and frames.
TEST_F(MovieTest, APlayerNobodyHoldsLivesUntilItsPlaybackEnds) {
    struct Case {
        const char* how;
        std::string path;
        std::function<void()> end;
        std::string finished;
    } cases[] = {
        {"played to its end", "/clip.webm", [&] { advance(2); }, "finished 0"},
        {"Done", "/clip.webm", [&] { ASSERT_TRUE(Inspector::tapText("Done")); }, "finished 2"},
        {"failed", "/gone.webm", [&] {}, "finished 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Notices notices;
        std::weak_ptr<MoviePlayerController> weak;
        {
            auto p = MoviePlayerController::create(server.url(c.path));
            p->play();
            weak = p;
        }
        EXPECT_FALSE(weak.expired()) << "held while it plays";
        advance(0.5);
        c.end();
        for (int i = 0; i < 20 && notices.seen.empty(); ++i) advance(0.1);
        EXPECT_EQ(notices.seen.back(), c.finished);
        EXPECT_TRUE(weak.expired()) << "nobody holds it now";
        EXPECT_TRUE(MoviePlayerController::playingPlayers().empty());
    }
}

using MovieDeathTest = MovieTest;

TEST_F(MovieDeathTest, MainThreadOnlyCallsFromAWorkerStopADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is in debug builds only";
#else
    auto p = player();
    tests::expectEachStopsOffTheMainThread({
        {"play", [&] { p->play(); }, "MoviePlayerController::play"},
        {"pause", [&] { p->setPaused(true); }, "MoviePlayerController::setPaused"},
        {"stop", [&] { p->stop(); }, "MoviePlayerController::stop"},
        {"finish", [&] { p->finishPlayback(); }, "MoviePlayerController::finishWith"},
    });
    p->play();  // the main thread may
    EXPECT_TRUE(p->isPlaying());
    p->stop();
#endif
}

}  // namespace
}  // namespace platform::ui
