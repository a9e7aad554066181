// The photo viewer's banner in the running application: the one ad manager
// of the process, the refresh rule of paging, the container moving between
// viewers, and the banner drawn with the firm's ad or a network's, against
// the fake ad server and the networks' fake servers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/test/AppTestSupport.h"
#include "app/PhotoViewController.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Inspector.h"
#include "tests/mediation/MediationTestSupport.h"
#include "tests/support/Snapshots.h"

using namespace tests;
namespace fs = std::filesystem;

namespace {

struct ViewerBannerTest : tests::GalleryAppTest {
    FakeAdServer ads;
    FakeNetworks networks;
    FakeServer web;

    void SetUp() override {
        tests::GalleryAppTest::SetUp();
        // No news: no alert over the viewer.
        server.answer(tests::FakeGalleryServer::kNews, "");
        ads.serveStandardIcons();
    }
    void startWithAds() {
        auto settings = networks.settings();
        settings.push_back("ads.server=" + ads.base());
        start(settings);
        ZT_Settings::current()->setServerDomainBase(platform::net::Url::parse(ads.base()));
        ZT_Settings::current()->setImagesUrlBase(ads.iconsBase());
    }
    std::shared_ptr<PhotoViewController> open(const std::string& route = "tt://photoTest1") {
        if (!device) startWithAds();
        device->open(route);
        device->wait(1);
        return std::dynamic_pointer_cast<PhotoViewController>(top());
    }
    static std::size_t logged(const std::string& line) {
        auto all = platform::base::Log::lines();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), line));
    }
    static std::size_t refreshes() { return logged("SharedDelegator: attempting to load zentrel"); }
    static std::shared_ptr<platform::ui::View> adView() {
        auto am = PhotoViewController::adManager();
        return am ? am->view() : nullptr;
    }
    fs::path snapshotPath(const std::string& name) const { return tests::snapshotPath(device->dataDir(), name); }

    // Virtual time goes on while answers are on their way, as on a slow
    // network; catchUp lets the answers left behind come in.
    static void letTimeRunAhead() { platform::base::RunLoop::main().setWorkWaitCap(0.3); }
    void catchUp() {
        platform::base::RunLoop::main().setWorkWaitCap(30);
        // What they post is part of them: the loop turns while they end.
        for (int i = 0; i < 1000 && platform::base::RunLoop::main().outstandingWork() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            platform::base::RunLoop::main().runOnce();
        }
        device->wait(0);
    }
    void TearDown() override {
        platform::base::RunLoop::main().setWorkWaitCap(30);
        GalleryAppTest::TearDown();
    }
    // The next refresh of the manager, once the client's minimum interval is over.
    void refreshLater() {
        device->wait(2.1);
        PhotoViewController::adManager()->requestRefreshAd();
        device->wait(0);
    }
    std::vector<FakeAdServer::Received> clicks() const { return ads.received(FakeAdServer::kClick); }
    std::vector<FakeAdServer::Received> shows() const { return ads.received(FakeAdServer::kTrack); }
    static std::string member(const FakeAdServer::Received& r, const char* key) {
        const auto* v = r.member(key);
        return v && v->string() ? *v->string() : std::string();
    }
    static FakeAd custom(const std::string& key, int crid) {
        FakeAd ad = FakeAd::custom(key + "?{}", crid);
        ad.clkData = "clk-" + key;
        ad.iTrkData = "trk-" + key;
        return ad;
    }
    static FakeAd firmsText(int crid) {
        FakeAd ad = FakeAd::text("Vorl trading cards: the new season is out!", crid);
        ad.clkData = "clk-firm";
        ad.iTrkData = "trk-firm";
        return ad;
    }
    // The colour of a point of the screen.
    platform::graphics::Pixel pixel(float x, float y) {
        auto shot = device->screenshot();
        return shot->pixelAt(int(x * shot->scale()), int(y * shot->scale()));
    }
};

TEST_F(ViewerBannerTest, TheFirstViewerMakesTheOneManagerAndLaterViewersAskItForANewAd) {
    ads.answer(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::text("Collect every card", 5)}));
    startWithAds();
    EXPECT_FALSE(PhotoViewController::adManager());
    auto first = open();
    ASSERT_TRUE(first);
    auto am = PhotoViewController::adManager();
    ASSERT_TRUE(am);
    EXPECT_EQ(logged("New TXAO"), 1u);
    // Asked at once, with the settings' identifiers; the move to the first
    // photo 0.2 s later falls within the client's minimum interval.
    auto requests = ads.received(FakeAdServer::kAdRequest);
    ASSERT_EQ(requests.size(), 1u);
    auto member = [](const FakeAdServer::Received& r, const char* key) {
        const auto* v = r.member(key);
        return v && v->string() ? *v->string() : std::string();
    };
    EXPECT_EQ(member(requests[0], "publisher"), "vorl-publisher");
    EXPECT_EQ(member(requests[0], "zone"), "vorl-zone");
    EXPECT_EQ(refreshes(), 1u);
    EXPECT_TRUE(logged("SharedDelegator: did load zentrel"));

    // The firm's ad lies centred at the top of the banner area.
    EXPECT_EQ(adView()->superview(), first->bannerView());
    EXPECT_EQ(adView()->frame(), platform::graphics::Rect(0, 0, 320, 50));
    EXPECT_EQ(adView()->screenFrame(), platform::graphics::Rect(0, 427, 320, 50));
    EXPECT_TRUE(device->isShowing("Collect every card"));

    // Another collection: no new manager; its viewer asks for an ad and takes the view.
    device->tap("Home");
    device->wait(1);
    EXPECT_FALSE(adView()->superview());
    auto second = open("tt://photoTest2");
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(PhotoViewController::adManager(), am);
    EXPECT_EQ(logged("New TXAO"), 2u);
    EXPECT_EQ(refreshes(), 2u);
    EXPECT_EQ(adView()->superview(), second->bannerView());
    EXPECT_EQ(ZT_ZentrelViewPropertiesHolder::current()->count(), 1u);
}

TEST_F(ViewerBannerTest, PagingAsksForAnAdAtMostOnceEveryTenSeconds) {
    auto viewer = open();
    ASSERT_TRUE(viewer);
    // The move to the first photo asked already.
    auto lines = platform::base::Log::lines();
    ASSERT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("TIme ", 0) == 0; }), 1);
    std::size_t base = refreshes();
    std::vector<std::size_t> asked;
    for (int move = 1; move <= 8; ++move) {
        device->wait(3);
        viewer->nextAction();
        asked.push_back(refreshes() - base);
    }
    // Every fourth move: the first one more than 10 s after the last refresh.
    EXPECT_EQ(asked, (std::vector<std::size_t>{0, 0, 0, 1, 1, 1, 1, 2}));

    // Exactly 10 s later is not more than 10 s; a clock set back waits.
    using platform::base::Clock;
    Clock::setSecondsSince1970(1800000000.0);
    viewer->nextAction();
    std::size_t at = refreshes();
    Clock::setSecondsSince1970(1800000010.0);
    viewer->previousAction();
    EXPECT_EQ(refreshes(), at);
    Clock::setSecondsSince1970(1799999000.0);
    viewer->nextAction();
    EXPECT_EQ(refreshes(), at);
    Clock::setSecondsSince1970(1800000010.001);
    viewer->previousAction();
    EXPECT_EQ(refreshes(), at + 1);
}

TEST_F(ViewerBannerTest, TheAdViewIsInTheBannerOfTheViewerOnScreenOnly) {
    auto viewer = open();
    ASSERT_TRUE(viewer);
    auto view = adView();
    ASSERT_EQ(view->superview(), viewer->bannerView());
    // The thumbnail grid covers the viewer: the ad leaves; it comes back after.
    ASSERT_TRUE(device->tap("See All"));
    device->wait(1);
    EXPECT_FALSE(view->superview());
    device->tap(200, 185);
    device->wait(1);
    EXPECT_EQ(top(), viewer);
    EXPECT_EQ(view->superview(), viewer->bannerView());

    // A memory warning drops the covered viewer's views; building them again
    // logs once more and asks for a new ad.
    ASSERT_TRUE(device->tap("See All"));
    device->wait(1);
    std::size_t before = refreshes();
    device->memoryWarning();
    EXPECT_FALSE(viewer->isViewLoaded());
    device->tap(200, 185);
    device->wait(1);
    EXPECT_EQ(logged("New TXAO"), 2u);
    EXPECT_EQ(refreshes(), before + 1);
    EXPECT_EQ(view->superview(), viewer->bannerView());

    // Closed: in no banner.
    device->tap("Home");
    device->wait(1);
    EXPECT_FALSE(view->superview());
}

// Snapshots of the viewer with each kind of banner, for people to look at.
TEST_F(ViewerBannerTest, SnapshotsOfTheViewerWithTheFirmsAndEachNetworksBanner) {
    ads.enqueue(FakeAdServer::kAdRequest,
                FakeAdServer::adAnswer({FakeAd::text("Vorl trading cards: the new season is out!", 5)}, 320, 50,
                                       FakeColors{"FFFFFF", "1F3F8F"}));
    networks.admob.answerAd("Admob: Vorl figures, hand painted", "http://example.invalid/a");
    networks.mobclix.answerAd("Mobclix: play Vorl online tonight", "http://example.invalid/m");
    networks.quattro.answerAd("Quattro: Vorl soundtrack, 20% off", "http://example.invalid/q", std::pair{320, 48});
    for (const std::string key : {"admob", "mobclix", "quattro"}) {
        const std::string parameters = key == "admob" ? R"({"backColor":"#2E7D32","pTextColor":"#FFFFFF","sTextColor":"#C8E6C9"})" : "{}";
        ads.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::custom(key + "?" + parameters, 10)}));
    }
    auto viewer = open();
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(device->isShowing("Vorl trading cards: the new season is out!"));
    ASSERT_TRUE(device->snapshot(snapshotPath("viewer-firm.png")));
    for (const std::string key : {"admob", "mobclix", "quattro"}) {
        SCOPED_TRACE(key);
        device->wait(2.1);
        PhotoViewController::adManager()->requestRefreshAd();
        device->wait(1);
        auto adapter = TXAAdNetworkManager::sharedTXAManager()->objectForKey(key);
        ASSERT_TRUE(adapter);
        EXPECT_EQ(adapter->adView()->alpha(), 1.0f);
        EXPECT_EQ(adView()->subviews().back(), adapter->adView());
        ASSERT_TRUE(device->snapshot(snapshotPath("viewer-" + key + ".png")));
    }
}

// A network that answers after the viewer's first move: that move's refresh
// falls within the client's minimum interval and asks nothing, so the
// network's ad is shown when it comes and reported once.
TEST_F(ViewerBannerTest, ANetworkAnsweringAfterTheFirstMoveStillFillsTheBanner) {
    startWithAds();
    letTimeRunAhead();
    networks.admob.answerAd("Admob: Vorl figures, hand painted", "", std::nullopt, 1.0);
    ads.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({custom("admob", 70), firmsText(71)}));
    device->open("tt://photoTest1");
    device->wait(1);
    // The move to the first photo asked for an ad within the minimum interval.
    EXPECT_EQ(refreshes(), 1u);
    EXPECT_EQ(ads.received(FakeAdServer::kAdRequest).size(), 1u);
    catchUp();
    device->wait(0.35);  // the cross-fade
    EXPECT_TRUE(device->isShowing("Admob: Vorl figures, hand painted"));
    ASSERT_EQ(shows().size(), 1u);
    EXPECT_EQ(member(shows()[0], "encData"), "trk-admob");
    device->wait(20);
    EXPECT_TRUE(device->isShowing("Admob: Vorl figures, hand painted"));
    EXPECT_EQ(ads.received(FakeAdServer::kAdRequest).size(), 1u);
}

// The viewer is closed before its ad's answer comes: the answer is for a
// banner no longer on any screen, so nothing of it is drawn or reported.
TEST_F(ViewerBannerTest, AnAnswerThatComesAfterTheViewerClosedIsDropped) {
    startWithAds();
    letTimeRunAhead();
    ads.enqueue(FakeAdServer::kAdRequest, FakeAdServer::delayed(FakeAdServer::adAnswer({firmsText(5)}), 1.0));
    device->open("tt://photoTest1");
    device->wait(0.2);
    ASSERT_TRUE(device->tap("Home"));
    device->wait(1);
    catchUp();
    device->wait(2);
    EXPECT_EQ(ads.received(FakeAdServer::kAdRequest).size(), 1u);
    EXPECT_EQ(logged("SharedDelegator: did load zentrel"), 0u);
    EXPECT_EQ(ads.fetches("/icons/dest_website.png"), 0u);
    EXPECT_TRUE(shows().empty());

    // The next viewer's answer is shown and reported as before.
    ads.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::text("Collect every card", 6)}));
    auto viewer = open("tt://photoTest2");
    ASSERT_TRUE(viewer);
    device->wait(1);
    EXPECT_TRUE(device->isShowing("Collect every card"));
    EXPECT_EQ(logged("SharedDelegator: did load zentrel"), 1u);
    EXPECT_EQ(shows().size(), 1u);
}

// A network named twice shows its ad, is confirmed at once the second time,
// and then its fresh request fails: the banner asks its server again and
// shows what that gives.
TEST_F(ViewerBannerTest, ANetworkThatFailsAfterItWasConfirmedLeavesNoEmptyBanner) {
    networks.admob.answerAd("Admob: Vorl figures, hand painted");
    ads.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({custom("admob", 70)}));
    ads.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({custom("admob", 80)}));
    ads.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({firmsText(90)}));
    auto viewer = open();
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(device->isShowing("Admob: Vorl figures, hand painted"));
    networks.admob.answerStatus(500);
    refreshLater();
    EXPECT_EQ(shows().size(), 2u);
    device->wait(3);
    auto requests = ads.received(FakeAdServer::kAdRequest);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(member(requests[2], "rvCR"), "80");
    EXPECT_TRUE(device->isShowing("Vorl trading cards: the new season is out!"));
}

// Taps and drags on the banner in the viewer: a tap on the firm's ad under a
// failed network's transparent view is the firm's click alone; a drag that
// leaves an ad is no click at all, on the firm's ad or on a network's.
TEST_F(ViewerBannerTest, OnlyATapOnTheAdOnShowIsAClick) {
    web.on("GET", "/cards", Answer::text("<html><head><title>Card shop</title></head><body>Cards</body></html>"));
    ads.answer(FakeAdServer::kClick, FakeAdServer::clickAnswer(web.url("/cards")));
    ads.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({firmsText(1)}));
    ads.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({custom("mobclix", 80)}));
    // The follow-up request after the failed network's candidate gets no
    // ad: the firm's ad stays, under the failed network's view.
    ads.enqueue(FakeAdServer::kAdRequest, Answer::json("{}"));
    ads.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({custom("admob", 90)}));
    networks.mobclix.answerStatus(500);
    networks.admob.answerAd("Admob: Vorl figures, hand painted", web.url("/cards"));
    auto viewer = open();
    ASSERT_TRUE(viewer);
    refreshLater();
    device->wait(1);
    ASSERT_TRUE(device->isShowing("Vorl trading cards: the new season is out!"));

    // The banner lies at (0, 427, 320, 50); its text begins at x 10.
    device->drag(100, 450, 100, 300, 0.3);
    device->wait(1);
    EXPECT_TRUE(clicks().empty());
    EXPECT_FALSE(device->isShowing("Card shop"));
    ASSERT_TRUE(device->tap("Vorl trading cards: the new season is out!"));
    device->wait(2);
    ASSERT_EQ(clicks().size(), 1u);
    EXPECT_EQ(member(clicks()[0], "encData"), "clk-firm");
    ASSERT_TRUE(device->tap("Done"));
    device->wait(2);

    refreshLater();
    device->wait(1);
    ASSERT_TRUE(device->isShowing("Admob: Vorl figures, hand painted"));
    device->drag(160, 450, 160, 300, 0.3);
    device->wait(1);
    EXPECT_EQ(clicks().size(), 1u);
    EXPECT_FALSE(device->isShowing("Card shop"));
    device->tap(160, 450);
    device->wait(2);
    ASSERT_EQ(clicks().size(), 2u);
    EXPECT_EQ(member(clicks()[1], "encData"), "clk-admob");
}

// The banner fades from what it showed to the new ad over 0.75 s: halfway, a
// point of it is neither the old colour nor the new one, for the first ad,
// an image after an image and a text after an image.
TEST_F(ViewerBannerTest, TheBannerCrossFadesFromWhatWasOnScreen) {
    std::string red = ads.servePicture("/pictures/red.png", FakeAdServer::pngPicture(320, 50, 0xd02020));
    std::string green = ads.servePicture("/pictures/green.png", FakeAdServer::pngPicture(320, 50, 0x20b040));
    ads.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::image(red, 1)}));
    ads.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::image(green, 2)}));
    ads.enqueue(FakeAdServer::kAdRequest,
                FakeAdServer::adAnswer({firmsText(3)}, 320, 50, FakeColors{"FFFFFF", "1F3F8F"}));
    startWithAds();
    // A point of the banner's background, clear of its text and icons.
    const float x = 4, y = 474;
    device->open("tt://photoTest1");
    // The first ad began to fade in as the viewer opened, over the photo.
    std::optional<platform::graphics::Pixel> before;
    int round = 0;
    for (const char* change : {"the first ad", "an image after an image", "a text after an image"}) {
        SCOPED_TRACE(change);
        if (before) {
            device->wait(2.1);
            before = pixel(x, y);
            PhotoViewController::adManager()->requestRefreshAd();
            device->wait(0);
        }
        device->wait(0.375);
        auto halfway = pixel(x, y);
        // For people to look at: the banner halfway through the change.
        ASSERT_TRUE(device->snapshot(snapshotPath("viewer-fade-" + std::to_string(++round) + ".png")));
        device->wait(0.5);
        auto after = pixel(x, y);
        EXPECT_NE(halfway, after);
        if (before) {
            EXPECT_NE(*before, after);
            EXPECT_NE(halfway, *before);
        }
        before = after;
    }
}

}  // namespace
