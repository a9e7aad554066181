/*
 * These tests put an embedded video view in a window, serve its clips from a local fake server and
 * turn the main run loop by hand, so each check comes at a known step. They follow a clip from its
 * first frame, through a tap, to the full-screen player and back. The others cover repeated plays,
 * the message for a video that cannot be read, and the main thread rule. The fixture's pane() must
 * run first in a test, because it also creates the window that later checks compare with the key
 * window.
 */
#include "platform/toolkit/EmbeddedVideoView.h"

#include <chrono>
#include <thread>

#include "platform/base/Log.h"
#include "platform/graphics/Text.h"
#include "platform/media/Playback.h"
#include "platform/media/test/MediaTestSupport.h"
#include "platform/toolkit/test/ToolkitTestSupport.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/Label.h"
#include "platform/ui/MoviePlayerController.h"
#include "platform/ui/Renderer.h"

namespace platform::toolkit {
namespace {

using tests::Clip;
using tests::near;
using tests::ToolkitTest;

class EmbeddedVideoTest : public ToolkitTest {
protected:
    // Pipelines are counted for the whole process, so one left running here would also show up in
    // later tests. The check comes before the base class tears down.
    void TearDown() override {
        // Polls at most 500 times, 10 ms apart, so about 5 seconds, and leaves as soon as the
        // count is zero.
        for (int i = 0; i < 500 && media::Playback::livePipelines() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(media::Playback::livePipelines(), 0) << "a pipeline was left running";
        ToolkitTest::TearDown();
    }
    // Centred at (70, 50), a 140 x 100 pane starts at the window's origin. Window points and pane
    // points are then the same, which the taps and pixel checks rely on. Each call replaces the
    // fixture's window.
    std::shared_ptr<EmbeddedVideoView> pane(const std::string& url) {
        window = std::make_shared<ui::Window>(ui::Screen::bounds());
        window->makeKeyAndVisible();
        auto video = std::make_shared<EmbeddedVideoView>(url);
        video->setCenter({70, 50});
        window->addSubview(video);
        return video;
    }
    tests::FakeServer server;
    std::shared_ptr<ui::Window> window;
};

TEST_F(EmbeddedVideoTest, ShowsTheFirstFrameAndATapPlaysItFullScreen) {
    server.on("GET", "/clip.webm", tests::Answer::text(tests::makeWebm()));
    auto video = pane(server.url("/clip.webm"));
    EXPECT_FALSE(video->firstFrame()) << "read in the background";
    base::RunLoop::main().runOnce();
    ASSERT_TRUE(video->firstFrame());
    // The scale is the smaller of 140/64 and 100/48, about 2.08, so the frame covers about 133 x
    // 100 with some 3 points free on each side. Both x = 20 and x = 110 therefore lie on the
    // picture.
    auto picture = ui::Renderer::renderView(*video);
    // 64 x 48 fitted into 140 x 100: the stripe on the left, the colour beside the play mark.
    EXPECT_TRUE(near(picture->pixelAt(20, 50), tests::kStripe));
    EXPECT_TRUE(near(picture->pixelAt(110, 20), Clip{}.early));
    EXPECT_TRUE(near(picture->pixelAt(70, 50), {250, 220, 220, 255}, 30)) << "the play mark over the frame";

    ui::Input::tap({70, 50});
    EXPECT_EQ(EmbeddedVideoView::playedURLs(), std::vector<std::string>{server.url("/clip.webm")});
    auto player = ui::MoviePlayerController::current();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->contentURL(), server.url("/clip.webm"));
    // The player opens in a window of its own, which takes over as key window until Done is
    // tapped.
    EXPECT_NE(ui::Application::shared().keyWindow(), window);
    base::RunLoop::main().runOnce();
    // Fitted to the screen's width: the stripe at the left edge, the colour at the right.
    auto screen = ui::Renderer::renderScreen();
    EXPECT_TRUE(near(screen->pixelAt(20, 240), tests::kStripe));
    EXPECT_TRUE(near(screen->pixelAt(300, 240), Clip{}.early));
    base::RunLoop::main().advance(0.5);
    ASSERT_TRUE(ui::Inspector::tapText("Done"));
    EXPECT_EQ(ui::Application::shared().keyWindow(), window) << "Done returns to the list";
}

TEST_F(EmbeddedVideoTest, ThePlayMarkStaysSeenOnAWhiteFrame) {
    Clip white;
    // Both colours are set, so the frame is white whichever part of the clip it is taken from.
    white.early = white.late = {255, 255, 255, 255};
    server.on("GET", "/white.webm", tests::Answer::text(tests::makeWebm(white)));
    auto video = pane(server.url("/white.webm"));
    base::RunLoop::main().runOnce();
    ASSERT_TRUE(video->firstFrame());
    auto picture = ui::Renderer::renderView(*video);
    EXPECT_TRUE(near(picture->pixelAt(120, 20), {255, 255, 255, 255}, 20)) << "the frame is white";
    auto mark = picture->pixelAt(70, 50), beside = picture->pixelAt(53, 50);
    EXPECT_GT(mark.r, 200) << "the mark itself is light";
    EXPECT_LT(beside.r, 170) << "nothing sets the mark off from the white frame";
    // The two limits above alone would allow a gap of only 32 (201 against 169), so the contrast
    // is checked by itself.
    EXPECT_GT(mark.r - beside.r, 60);
}

// A second play while the first player plays opens no second one; once that
// one has ended (and is not kept), a play opens a player again.
TEST_F(EmbeddedVideoTest, PlayingTwiceOpensOnePlayer) {
    server.on("GET", "/clip.webm", tests::Answer::text(tests::makeWebm()));
    auto video = pane(server.url("/clip.webm"));
    // The second round runs with the same view, which shows that an ended player does not block a
    // later play.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        video->play();
        video->play();
        ASSERT_EQ(ui::MoviePlayerController::playingPlayers().size(), 1u);
        EXPECT_EQ(video->player(), ui::MoviePlayerController::playingPlayers()[0]);
        EXPECT_EQ(ui::Application::shared().windows().size(), 2u) << "the list's window and one player's";
        base::RunLoop::main().advance(0.5);
        ASSERT_TRUE(ui::Inspector::tapText("Done"));
        EXPECT_EQ(ui::Application::shared().keyWindow(), window);
        EXPECT_FALSE(video->player()) << "an ended player is not kept";
    }
    // Two rounds of two plays give 4 records although only two players opened: the URL is recorded
    // even when no new player is made.
    EXPECT_EQ(EmbeddedVideoView::playedURLs().size(), 4u) << "every tap is recorded";
}

// The pane shows a video it cannot show is unavailable, the whole words
// inside it, and the log says why.
TEST_F(EmbeddedVideoTest, AVideoThatCannotBeReadShowsItIsUnavailable) {
    // A keyframe size of 0 x 0 leaves a file that is served normally but yields no frame.
    server.on("GET", "/empty.webm", tests::Answer::text(tests::withKeyframeSize(tests::makeWebm(), 0, 0)));
    server.on("GET", "/tone.ogg", tests::Answer::text(tests::makeOggSound(0.5)));
    struct Case {
        const char* path;
        std::string reason;
    } cases[] = {
        {"/missing.webm", "the server answered 404"},
        {"/empty.webm", "the stream ended before a frame or a sound could be decoded"},
        {"/tone.ogg", "it holds sound only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto video = pane(server.url(c.path));
        // Gives the view up to 20 steps of 0.1 seconds to give up, and stops at the first step
        // that finds it unavailable.
        for (int i = 0; i < 20 && !video->isUnavailable(); ++i) base::RunLoop::main().advance(0.1);
        EXPECT_TRUE(video->isUnavailable());
        EXPECT_FALSE(video->firstFrame());
        // The URL is part of the expected line, so a message logged for an earlier case cannot
        // satisfy this one.
        EXPECT_TRUE(base::Log::contains("EmbeddedVideoView: " + server.url(c.path) + " is unavailable: " + c.reason));
        auto shown = ui::Inspector::findVisibleText(EmbeddedVideoView::kUnavailableText);
        ASSERT_TRUE(shown);
        auto label = std::dynamic_pointer_cast<ui::Label>(shown->view.lock());
        ASSERT_TRUE(label);
        // Measures with the font the label picks for its width, not the nominal one, since the
        // text may be shrunk to fit.
        auto font = label->fontForWidth(label->bounds().width());
        EXPECT_LE(graphics::measureText(EmbeddedVideoView::kUnavailableText, font).width, label->bounds().width())
            << "the words fit their label";
        EXPECT_GE(font.pointSize(), 10.0f) << "and stay legible";
        // The intersection equals the label's frame only when no edge sticks out of the pane.
        EXPECT_EQ(video->bounds().intersection(label->frame()), label->frame()) << "which lies inside the pane";
    }
}

using EmbeddedVideoDeathTest = EmbeddedVideoTest;

// GoogleTest runs suites whose names end in DeathTest before the others, which is why the fixture
// has a second name.
TEST_F(EmbeddedVideoDeathTest, ATapFromAWorkerStopsADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is in debug builds only";
#else
    // In this style the child process starts the test binary again and runs this test from its
    // beginning, instead of going on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto video = pane("http://127.0.0.1:" + std::to_string(tests::refusedPort()) + "/none.webm");
    // Joining the worker keeps the statement from finishing before play() has run. The pattern is
    // matched against the child's error output.
    EXPECT_DEATH(
        {
            std::thread worker([&] { video->play(); });
            worker.join();
        },
        "EmbeddedVideoView::play.* is main thread only");
#endif
}

}  // namespace
}  // namespace platform::toolkit
