// The photo viewer's banner in the running application: the one ad manager
// of the process, the refresh rule of paging, the container moving between
// viewers, and the banner drawn with the firm's ad or a network's, against
// the fake ad server and the networks' fake servers.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/AppTestSupport.h"
#include "app/PhotoViewController.h"
#include "platform/base/Clock.h"
#include "platform/ui/Inspector.h"
#include "tests/mediation/MediationTestSupport.h"
#include "tests/support/Snapshots.h"

using namespace tests;
namespace fs = std::filesystem;

namespace {

struct ViewerBannerTest : tests::GalleryAppTest {
    FakeAdServer ads;
    FakeNetworks networks;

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

}  // namespace
