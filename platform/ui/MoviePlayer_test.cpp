/*
 * Plays short generated clips from a fake HTTP server through the movie player and checks the
 * drawn pixels, the clock, the notices, the controls and how long a player lives. A typical test
 * gets a player from the fixture, calls play, lets turn and advance run the application, and reads
 * the outcome from the rendered screen, the Inspector or a Notices recorder. The recorder hears
 * only what is posted while it exists, so it is made before the calls whose notices matter.
 * Teardown waits for the decoding pipelines to finish, so a playback left running fails the test
 * that left it.
 */
#include "platform/ui/MoviePlayerController.h"

#include <chrono>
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

// Built on the first call and kept for the whole run, so the returned reference stays valid and
// the clip is encoded once.
const std::string& clip() {
    static const std::string bytes = tests::makeWebm();
    return bytes;
}

// The three notices of every player, in order, with the finish reason.
struct Notices {
    // The address identifies this observer: registration passes the pointer and the destructor
    // removes by the same one. The number in it is not used.
    std::shared_ptr<int> key = std::make_shared<int>(0);
    std::vector<std::string> seen;
    std::string error;
    Notices() {
        auto& center = base::NotificationCenter::defaultCenter();
        for (auto [name, label] : {std::pair{kMoviePlayerContentPreloadDidFinishNotification, "preloaded"},
                                   std::pair{kMoviePlayerScalingModeDidChangeNotification, "scaling"},
                                   std::pair{kMoviePlayerPlaybackDidFinishNotification, "finished"}}) {
            std::string text = label;
            // The callback keeps a bare this, so a recorder must stay where it was made until its
            // destructor has run; text is a copy because the loop variables are gone by then.
            center.addObserver<int>(key, name, [this, text](int&, const base::Notification& n) {
                std::string entry = text;
                // A finish notice becomes "finished 0" at the natural end, "finished 1" for an
                // error and "finished 2" for Done. Notices without a reason keep the bare label.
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
    // The window shown here is the key window that tests expect to get back once a movie is over.
    void SetUp() override {
        ASSERT_FALSE(clip().empty());
        server.on("GET", "/clip.webm", tests::Answer::text(clip()));
        app = showWindow();
    }
    void TearDown() override {
        // At most 500 waits of 10 ms, so 5 seconds of real time, not of the clock that advance
        // moves. The loop stops as soon as no pipeline is left.
        for (int i = 0; i < 500 && media::Playback::livePipelines() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(media::Playback::livePipelines(), 0) << "a pipeline was left running";
    }
    // The scaling mode is the player's default unless given.
    std::shared_ptr<MoviePlayerController> player(int controls = 0, std::optional<int> scaling = std::nullopt) {
        auto p = MoviePlayerController::create(server.url("/clip.webm"));
        p->setMovieControlMode(controls);
        // A mode that differs from the default posts a scaling notice here, before play. That is
        // why tests that ask for Fill expect "scaling" first.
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
    // The movie's window becomes key within play itself, before the application has had a turn.
    EXPECT_NE(Application::shared().keyWindow(), app);
    turn();
    EXPECT_EQ(notices.seen, (std::vector<std::string>{"scaling", "preloaded"}));
    EXPECT_TRUE(near(at(240, 240), Clip{}.early));
    advance(1.2);
    EXPECT_TRUE(near(at(240, 240), Clip{}.late)) << "the picture moves on with the clock";
    EXPECT_NEAR(p->currentPlaybackTime(), 1.2, 1e-6);
    EXPECT_NEAR(p->duration(), 2.0, 0.05);
    // Fill to aspect fit is a change, so a second scaling notice arrives in the middle of
    // playback.
    p->setScalingMode(int(MovieScalingMode::AspectFit));
    // 1.2 + 1.0 = 2.2 seconds, past the end of the 2 second clip.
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
    // This runs well past where the clip would have ended, so a playback still alive after Done
    // would add a third entry.
    advance(3);
    EXPECT_EQ(notices.seen.size(), 2u) << "no end after Done";
    EXPECT_EQ(Application::shared().windows().size(), 1u);
}

TEST_F(MovieTest, EachScalingModeDrawsTheFrameAsItSays) {
    const Pixel white{255, 255, 255, 255}, colour = Clip{}.early, stripe = tests::kStripe;
    // The 64 x 48 clip on the 320 x 480 screen; a player fits it unless told otherwise.
    struct Case {
        std::optional<MovieScalingMode> mode;
        // Fit scales by min(320/64, 480/48) = 5, giving 320 x 240 in rows 120 to 360, so y 60 and
        // 420 are background. Aspect fill scales by 10 to 640 x 480 starting at x -160, so screen
        // x 20 is clip column 18, beyond the stripe. None leaves the clip in columns 128 to 192
        // and rows 216 to 264. Fill stretches 5 times across and 10 times down, which leaves no
        // background.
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
    // Half a second in, the elapsed time reads 0:00 and the 1.5 seconds left read -0:02.
    for (const char* text : {"Done", "Pause", "0:00", "-0:02"}) EXPECT_TRUE(Inspector::findVisibleText(text)) << text;
    EXPECT_EQ(Inspector::viewsOfClass("ProgressView").size(), 1u);
    ASSERT_TRUE(Inspector::tapText("Pause"));
    // The paused second must not count: the position stays at 0.5, and half a second after Play it
    // is 1.0, not 2.0.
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
    // The level follows where the control is touched: a quarter of the way along gives 0.25.
    Input::tap({frame.x() + frame.width() / 4, frame.midY()});
    EXPECT_NEAR(volume->volume(), 0.25, 0.02);
    volume->stop();

    // Made only now, because it records every player and would otherwise hold the notices of the
    // two above.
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

TEST_F(MovieTest, TheInitialPlaybackTimeIsWhereItStarts) {
    Notices notices;
    auto p = player(int(MovieControlMode::Hidden), int(MovieScalingMode::Fill));
    // 1.5 lies in the part with the later colour, and 0.6 more reaches 2.1, past the end.
    p->setInitialPlaybackTime(1.5);
    p->play();
    turn();
    EXPECT_NEAR(p->currentPlaybackTime(), 1.5, 1e-6);
    EXPECT_TRUE(near(at(240, 240), Clip{}.late));
    advance(0.6);
    EXPECT_EQ(notices.seen, (std::vector<std::string>{"scaling", "preloaded", "finished 0"}));

    // The same player plays again. A start beyond the end counts as a normal end, reason 0, and no
    // second preload notice is expected.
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
        // The same text is expected in the notice and in the log line, so rewording it in the
        // player means changing it here too.
        std::string reason;
    } cases[] = {
        {"/gone.webm", "the server answered 404"},
        {"/empty.webm", "the stream ended before a frame or a sound could be decoded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Notices notices;
        auto p = MoviePlayerController::create(server.url(c.path));
        p->play();
        // Up to 20 steps of 0.1 seconds, left at the first notice.
        for (int i = 0; i < 20 && notices.seen.empty(); ++i) advance(0.1);
        EXPECT_EQ(notices.seen, std::vector<std::string>{"finished 1"});
        EXPECT_EQ(notices.error, c.reason);
        EXPECT_TRUE(base::Log::contains("Movie player: " + server.url(c.path) + " failed: " + c.reason));
        EXPECT_EQ(Application::shared().keyWindow(), app);
    }
}

TEST_F(MovieTest, SoundAloneShowsTheBackgroundAndControlsAndGoesToTheSoundOutput) {
    server.on("GET", "/tone.ogg", tests::Answer::text(tests::makeOggSound(1.0)));
    std::size_t heard = 0;
    std::string header;
    // The callback refers to locals of this test, so it has to be cleared before the test returns.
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
    // Sound has no picture, so the middle of the screen is the blue background.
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
        // Run half a second into playback to bring the end about. The failing case needs no step,
        // as the 404 ends it.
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
            // The only strong reference of the test goes away with this scope; from then on just
            // the player's own bookkeeping keeps it alive.
            auto p = MoviePlayerController::create(server.url(c.path));
            p->play();
            weak = p;
        }
        EXPECT_FALSE(weak.expired()) << "held while it plays";
        advance(0.5);
        // A failed ASSERT inside the step leaves only the step, so the checks below still run.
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
    // Each call is named by the function whose check stops it. For finishPlayback that is
    // finishWith, where its check sits.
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
