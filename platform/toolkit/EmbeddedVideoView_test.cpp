#include "platform/toolkit/EmbeddedVideoView.h"

#include <chrono>
#include <cstdlib>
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
    void TearDown() override {
        for (int i = 0; i < 500 && media::Playback::livePipelines() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(media::Playback::livePipelines(), 0) << "a pipeline was left running";
        ToolkitTest::TearDown();
    }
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
    EXPECT_GT(mark.r - beside.r, 60);
}

// A second play while the first player plays opens no second one; once that
// one has ended (and is not kept), a play opens a player again.
TEST_F(EmbeddedVideoTest, PlayingTwiceOpensOnePlayer) {
    server.on("GET", "/clip.webm", tests::Answer::text(tests::makeWebm()));
    auto video = pane(server.url("/clip.webm"));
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
    EXPECT_EQ(EmbeddedVideoView::playedURLs().size(), 4u) << "every tap is recorded";
}

// The played addresses are the latest ones, within a count and a number of
// bytes: taps on a long address no longer add up (200 of 200,000 characters
// held 40 MB).
TEST_F(EmbeddedVideoTest, ThePlayedAddressesStayWithinTheirBounds) {
    server.on("GET", "/clip.webm", tests::Answer::text(tests::makeWebm()));
    auto video = pane(server.url("/clip.webm"));
    // One player opens; the taps while it plays are recorded too.
    for (std::size_t i = 0; i < EmbeddedVideoView::kMaxPlayedURLs + 5; ++i) video->play();
    EXPECT_EQ(EmbeddedVideoView::playedURLs().size(), EmbeddedVideoView::kMaxPlayedURLs);
    const std::string longer = server.url("/clip.webm?q=") + std::string(EmbeddedVideoView::kMaxPlayedBytes * 2 / 5, 'a');
    EmbeddedVideoView aside(longer);
    for (int i = 0; i < 4; ++i) aside.play();
    auto played = EmbeddedVideoView::playedURLs();
    std::size_t bytes = 0;
    for (const auto& url : played) bytes += url.size();
    EXPECT_LE(bytes, EmbeddedVideoView::kMaxPlayedBytes);
    EXPECT_EQ(played.size(), 2u);
    EXPECT_EQ(played.back(), longer) << "the latest stays";
    const std::string huge(EmbeddedVideoView::kMaxPlayedBytes + 1, 'h');
    EmbeddedVideoView(huge).play();
    EXPECT_EQ(EmbeddedVideoView::playedURLs(), std::vector<std::string>{huge}) << "the latest whatever its length";
    base::RunLoop::main().advance(0.5);
    while (ui::Inspector::tapText("Done")) base::RunLoop::main().runOnce();
}

// The pane shows a video it cannot show is unavailable, the whole words
// inside it, and the log says why.
TEST_F(EmbeddedVideoTest, AVideoThatCannotBeReadShowsItIsUnavailable) {
    server.on("GET", "/empty.webm", tests::Answer::text(tests::withKeyframeSize(tests::makeWebm(), 0, 0)));
    struct Case {
        const char* path;
        std::string reason;
    } cases[] = {
        {"/missing.webm", "the server answered 404"},
        {"/empty.webm", "the stream ended before a frame or a sound could be decoded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto video = pane(server.url(c.path));
        for (int i = 0; i < 20 && !video->isUnavailable(); ++i) base::RunLoop::main().advance(0.1);
        EXPECT_TRUE(video->isUnavailable());
        EXPECT_FALSE(video->firstFrame());
        EXPECT_TRUE(base::Log::contains("EmbeddedVideoView: " + server.url(c.path) + " is unavailable: " + c.reason));
        auto shown = ui::Inspector::findVisibleText(EmbeddedVideoView::kUnavailableText);
        ASSERT_TRUE(shown);
        auto label = std::dynamic_pointer_cast<ui::Label>(shown->view.lock());
        ASSERT_TRUE(label);
        auto font = label->fontForWidth(label->bounds().width());
        EXPECT_LE(graphics::measureText(EmbeddedVideoView::kUnavailableText, font).width, label->bounds().width())
            << "the words fit their label";
        EXPECT_GE(font.pointSize(), 10.0f) << "and stay legible";
        EXPECT_EQ(video->bounds().intersection(label->frame()), label->frame()) << "which lies inside the pane";
    }
}

// Sound alone plays, so its row is no unavailable video: the pane shows a
// sound mark beside the play mark, and a tap plays the sound.
TEST_F(EmbeddedVideoTest, SoundAloneShowsASoundMarkAndPlays) {
    const char* forms[] = {"webm-vorbis", "webm-opus", "wav", "flac", "mp3"};
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        std::string bytes = tests::makeSound(form, 0.5);
        ASSERT_FALSE(bytes.empty()) << "GStreamer could not make it";
        std::string path = std::string("/tone-") + form;
        server.on("GET", path, tests::Answer::text(bytes));
        auto video = pane(server.url(path));
        for (int i = 0; i < 20 && !video->isSoundOnly() && !video->isUnavailable(); ++i)
            base::RunLoop::main().advance(0.1);
        EXPECT_TRUE(video->isSoundOnly());
        EXPECT_FALSE(video->isUnavailable());
        EXPECT_FALSE(ui::Inspector::findVisibleText(EmbeddedVideoView::kUnavailableText));
        auto picture = ui::Renderer::renderView(*video);
        if (std::getenv("VORL_SNAPSHOT_DIR"))
            picture->writePNG(std::string(std::getenv("VORL_SNAPSHOT_DIR")) + "/sound-" + form + ".png");
        EXPECT_TRUE(near(picture->pixelAt(10, 50), {170, 170, 170, 255}, 30)) << "the loudspeaker's body";
        EXPECT_TRUE(near(picture->pixelAt(70, 50), {217, 217, 217, 255}, 30)) << "the play mark";
        EXPECT_TRUE(near(picture->pixelAt(120, 20), {0, 0, 0, 255}, 10)) << "on the pane's black";
        ui::Input::tap({70, 50});
        auto player = ui::MoviePlayerController::current();
        ASSERT_TRUE(player);
        base::RunLoop::main().advance(0.2);
        EXPECT_TRUE(player->isPlaying());
        EXPECT_FALSE(player->currentFrame());
        ASSERT_TRUE(ui::Inspector::tapText("Done"));
    }
}

using EmbeddedVideoDeathTest = EmbeddedVideoTest;

TEST_F(EmbeddedVideoDeathTest, ATapFromAWorkerStopsADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is in debug builds only";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto video = pane("http://127.0.0.1:" + std::to_string(tests::refusedPort()) + "/none.webm");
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
