/*
 * Drives the downloader through its real button and timer against a fake gallery server, then
 * checks which picture paths were requested, what the label shows and what reached the album. The
 * usual path is open, which serves the pictures and pushes the screen, then press, then a wait
 * measured in ticks of 0.5 s. Waits are therefore exact: 1.5 s after Start means three pictures.
 * Several tests pin the rules for the single timer across Stop, Start, completion and closing the
 * screen.
 */
#include "app/DownloaderController.h"

#include "app/test/AppTestSupport.h"
#include "app/QMStore.h"
#include "platform/base/Log.h"
#include "platform/system/Settings.h"
#include "platform/toolkit/ImageCache.h"
#include "platform/ui/PhotoAlbum.h"

using tests::FakeGalleryServer;

namespace {

struct DownloaderControllerTest : tests::GalleryAppTest {
    std::shared_ptr<DownloaderController> screen;
    std::vector<std::string> urls;

    // Serves `pictures` pictures, opens the downloader for `volume` and
    // closes its start alert.
    void open(int pictures, int volume) {
        // The order matters: the list is requested while the screen is being pushed, so the served
        // pictures and selectedVolume must be in place before that.
        urls = server.servePictures(pictures);
        start();
        selectedVolume = volume;
        screen = pushScreen<DownloaderController>();
        auto shown = alert();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title(), "Be patient!");
        ASSERT_TRUE(device->alert("OK"));
    }
    // Taps whatever title the button has now, so repeated calls alternate between Start and Stop.
    void press() {
        ASSERT_TRUE(device->tap(screen->buttonTitle()));
    }
    std::vector<std::string> fetched() const { return server.picturePathsFetched(); }
    // Both ends are included and numbering begins at 1: paths(1, 2) gives "/pictures/1.png" and
    // "/pictures/2.png".
    static std::vector<std::string> paths(int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i) out.push_back("/pictures/" + std::to_string(i) + ".png");
        return out;
    }
};

TEST_F(DownloaderControllerTest, OpeningAsksForTheVolumesList) {
    // Three pictures are enough here, since the list request goes out on opening and Start's
    // minimum plays no part.
    open(3, 4);
    auto sent = server.requests(FakeGalleryServer::kDownload);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(FakeGalleryServer::formFields(sent[0].body),
              (std::map<std::string, std::string>{{"id", kDeviceId}, {"vol", "4"}}));
    EXPECT_EQ(screen->buttonTitle(), "Start Download");
    EXPECT_EQ(screen->progress(), 0);
    EXPECT_TRUE(DownloaderController::patienceMessage().find("send us email: " +
                                                             platform::system::Settings::get("app.supportEmail")) !=
                std::string::npos);
}

TEST_F(DownloaderControllerTest, StartNeedsAHundredAddresses) {
    // The two sides of kMinimumPictures: 99 must leave the title as it was, 100 must switch it.
    struct Case {
        int pictures;
        const char* title;
    } cases[] = {{99, "Start Download"}, {100, "Stop Download"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pictures);
        open(c.pictures, 1);
        press();
        EXPECT_EQ(screen->buttonTitle(), c.title);
        // One tick long, so an accepted Start has fetched exactly one picture.
        device->wait(0.5);
        EXPECT_EQ(fetched().size(), c.pictures >= 100 ? 1u : 0u);
        // Lets go of the screen and then the device, so the next round opens from the beginning.
        screen.reset();
        device.reset();
    }
}

TEST_F(DownloaderControllerTest, FiveHundredPicturesOfVolumeThree) {
    open(500, 3);
    press();
    EXPECT_EQ(screen->label()->text(), "Downloading 500 images for Vol.3");
    device->wait(0.5);
    EXPECT_EQ(screen->label()->text(), "1/500 images of Vol.3");
    // One picture of 500 is 0.002.
    EXPECT_FLOAT_EQ(screen->label()->progress(), 0.002f);
    EXPECT_EQ(screen->label()->frame().y(), 420);
    ASSERT_TRUE(screen->image());
    // Decodes the served bytes separately, to compare size and a pixel with what the screen shows.
    auto first = platform::graphics::Image::decode(FakeGalleryServer::picturePng(1));
    EXPECT_EQ(screen->image()->pixelWidth(), first->pixelWidth());
    EXPECT_EQ(screen->image()->pixelAt(0, 0), first->pixelAt(0, 0));

    // One tick has passed already, so 499 more reach picture 500.
    device->wait(0.5 * 499);
    EXPECT_EQ(screen->label()->text(), "500/500 images of Vol.3");
    EXPECT_FLOAT_EQ(screen->label()->progress(), 1.0f);
    // The tick that takes the last picture does not announce the end; the following one does.
    EXPECT_EQ(alert(), nullptr);
    device->wait(0.5);
    auto done = alert();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->title(), "Download completes!!");
    EXPECT_EQ(done->message(), "You can now go to your local photo gallery and enjoy:)");
    EXPECT_EQ(fetched(), paths(1, 500));
    EXPECT_EQ(platform::ui::savedPhotos().size(), 500u);
    // The timer has stopped.
    device->wait(5);
    EXPECT_EQ(fetched().size(), 500u);
}

TEST_F(DownloaderControllerTest, TextsSayFiveHundredWhateverTheCount) {
    open(120, 9);
    press();
    // 120 ticks for 120 addresses; the label still says 500 while the bar follows the real count
    // and is full.
    device->wait(0.5 * 120);
    EXPECT_EQ(screen->label()->text(), "120/500 images of Vol.9");
    EXPECT_FLOAT_EQ(screen->label()->progress(), 1.0f);
    device->wait(0.5);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "Download completes!!");
    ASSERT_TRUE(device->alert("OK"));

    // Done, then Stop and Start: a full bar again, but nothing more is fetched.
    press();
    press();
    EXPECT_EQ(screen->buttonTitle(), "Stop Download");
    EXPECT_EQ(screen->label()->text(), "Downloading 500 images for Vol.9");
    // _progress stayed at 120 through Stop and Start, hence 120/120.
    EXPECT_FLOAT_EQ(screen->label()->progress(), 1.0f);
    device->wait(3);
    EXPECT_EQ(fetched(), paths(1, 120));
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(DownloaderControllerTest, ClosingTheScreenDoesNotStopTheDownload) {
    open(100, 8);
    press();
    device->wait(1.0);
    ASSERT_EQ(fetched(), paths(1, 2));
    navigation()->popViewControllerAnimated(false);
    // Watches the controller without owning it. Once the navigation and the test have let go, the
    // timer's callback is what keeps it alive, so two more ticks still bring pictures 3 and 4.
    std::weak_ptr<DownloaderController> gone = screen;
    screen.reset();
    device->wait(1.0);
    EXPECT_EQ(fetched(), paths(1, 4));
    EXPECT_FALSE(gone.expired());
    EXPECT_EQ(platform::ui::savedPhotos().size(), 4u);
}

TEST_F(DownloaderControllerTest, StopAndStartGoOnWithoutSkipOrRepeat) {
    open(100, 2);
    press();
    device->wait(1.5);
    ASSERT_EQ(fetched(), paths(1, 3));
    press();  // Stop
    EXPECT_EQ(screen->buttonTitle(), "Start Download");
    // Stop removed the label and the picture, leaving the background's view alone.
    EXPECT_EQ(screen->view()->subviews().size(), 1u);
    // Compares the pointers, so the cache must hand out the same image object both times.
    EXPECT_EQ(screen->image(), platform::toolkit::ImageCache::shared().imageForURL("bundle://background.jpg"));
    // The timer goes on firing for these 3 s, but each tick returns at the Start title.
    device->wait(3);
    EXPECT_EQ(fetched().size(), 3u);
    press();  // Start again: no second timer
    EXPECT_FLOAT_EQ(screen->label()->progress(), 0.03f);
    device->wait(1.0);
    EXPECT_EQ(fetched(), paths(1, 5));
}

TEST_F(DownloaderControllerTest, StopBeforeTheFirstPictureKeepsOneTimer) {
    // Start, Stop and Start again with _progress still 0. Progress alone cannot tell that a timer
    // exists here; the check for a valid running timer prevents a second one, which would fetch
    // eight pictures in 2 s.
    open(100, 2);
    press();
    press();
    press();
    device->wait(2.0);
    // One picture a tick of 0.5 s, not two.
    EXPECT_EQ(fetched(), paths(1, 4));
}

TEST_F(DownloaderControllerTest, TickWhileTheAlbumWritesDoesNothing) {
    open(100, 5);
    // Longer than two ticks: the write begun at 0.5 s ends at 1.7 s.
    platform::ui::setPhotoAlbumCompletionDelay(1.2);
    press();
    device->wait(0.5);
    EXPECT_EQ(fetched().size(), 1u);
    EXPECT_TRUE(screen->imageLock());
    device->wait(1.0);  // ticks at 1.0 and 1.5 find the album busy
    EXPECT_EQ(fetched().size(), 1u);
    device->wait(0.5);  // written at 1.7; the tick at 2.0 goes on
    EXPECT_EQ(fetched(), paths(1, 2));
    EXPECT_TRUE(platform::base::Log::contains("unlock image"));
}

TEST_F(DownloaderControllerTest, PiecesWithoutAPictureAreSkipped) {
    urls = server.servePictures(100);
    // A broken address, one the server does not know, bytes that are no
    // picture, and a trailing separator.
    server.server().on("GET", "/pictures/junk", tests::Answer::text("not a picture"));
    // The three bad pieces go in before the second, third and fourth good address, so good
    // pictures follow each of them.
    std::string list;
    for (int i = 0; i < 100; ++i) {
        if (i == 1) list += "not a url_-_-_";
        if (i == 2) list += server.server().url("/pictures/missing.png") + "_-_-_";
        if (i == 3) list += server.server().url("/pictures/junk") + "_-_-_";
        // The last address gets a separator too, which adds an empty piece: 100 good, 3 bad and 1
        // empty make 104.
        list += urls[i] + "_-_-_";
    }
    server.answer(FakeGalleryServer::kDownload, list);
    start();
    selectedVolume = 6;
    screen = pushScreen<DownloaderController>();
    ASSERT_TRUE(device->alert("OK"));
    press();
    // A piece without a picture uses up a tick like any other, so 104 ticks are needed.
    device->wait(0.5 * 104);
    EXPECT_EQ(screen->label()->text(), "104/500 images of Vol.6");
    device->wait(0.5);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "Download completes!!");
    // The pieces without a picture were passed to the album as well, yet just the 100 real ones
    // are stored.
    EXPECT_EQ(platform::ui::savedPhotos().size(), 100u);
    // The picture behind the label is the last good one, never none.
    ASSERT_TRUE(screen->image());
}

TEST_F(DownloaderControllerTest, NoAnswerMeansStartDoesNothing) {
    server.answer(FakeGalleryServer::kDownload, "");
    start();
    selectedVolume = 1;
    screen = pushScreen<DownloaderController>();
    ASSERT_TRUE(device->alert("OK"));
    press();
    // Four ticks' worth of time without a fetch: changeState returned before it changed the title
    // or scheduled a timer.
    device->wait(2);
    EXPECT_EQ(screen->buttonTitle(), "Start Download");
    EXPECT_EQ(fetched().size(), 0u);
}

}  // namespace
