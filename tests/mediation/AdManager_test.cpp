// The ad manager against the fake ad server and the three networks' fake
// servers on loopback: the firm's banner, custom-ad instructions for each
// outside network, the cross-fade, shows and failures reported back to the
// firm's banner, and the notices to the host.
#include <gtest/gtest.h>

#include "ads/mediation/Networks/TXA_AdmobController.h"
#include "ads/mediation/Networks/TXA_QuattroController.h"
#include "ads/mediation/Networks/ZentrelController.h"
#include "ads/serving/ZT_AdTextView.h"
#include "platform/adnetworks/AdmobBanner.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "tests/mediation/MediationTestSupport.h"

using namespace tests;
using platform::json::Object;

namespace {

struct AdManagerTest : MediationTest {
    void SetUp() override {
        MediationTest::SetUp();
        // The viewer's placement: top centre of its banner area.
        host->anchorBits = TXAAnchorTop;
        host->point = platform::graphics::Point{160, 0};
    }
    // The next refresh may go out (the client's minimum interval is 2 s).
    void refreshLater() {
        wait(2.1);
        manager->requestRefreshAd();
        wait();
    }
    static float alphaOf(const std::shared_ptr<platform::ui::View>& v) { return v ? v->alpha() : -1; }
    static platform::graphics::Rect frameOf(const std::shared_ptr<platform::ui::View>& v) { return v->frame(); }
};

TEST_F(AdManagerTest, CreationMakesOneBannerAndAsksAtOnceWithTheHostsIdentifiersAndTheTargeting) {
    EXPECT_THROW(
        {
            try {
                TXAAdManager::initWithDelegate(nullptr);
            } catch (const platform::base::Exception& e) {
                EXPECT_EQ(e.reason(), "Error, Delegate must not be 'nil'.");
                throw;
            }
        },
        platform::base::Exception);

    server.answer(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::text("Collect every card", 5)}));
    makeManager();
    EXPECT_EQ(ZT_ZentrelViewPropertiesHolder::current()->count(), 1u);
    ASSERT_TRUE(banner());
    EXPECT_EQ(manager->view()->frame(), platform::graphics::Rect(0, 0, 0, 0));
    wait();
    auto requests = adRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(member(requests[0], "publisher"), "pub-9");
    EXPECT_EQ(member(requests[0], "zone"), "zone-9");
    EXPECT_EQ(member(requests[0], "pubTargeting"), TXAAdManager::kTargeting);
    // What the manager does not answer, the adapter answers with nil.
    auto adapter = adapterFor<ZentrelController>("zentrel");
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->placement(), std::nullopt);
    EXPECT_EQ(adapter->pubTargeting(), TXAAdManager::kTargeting);

    // The firm's ad: the container takes its size, centred at the top of the slot.
    EXPECT_EQ(host->notices, (std::vector<std::string>{"size 320x50 from 0x0", "loaded zentrel"}));
    EXPECT_EQ(manager->view()->frame(), platform::graphics::Rect(0, 0, 320, 50));
    EXPECT_EQ(topmost(), banner());
    EXPECT_TRUE(device->isShowing("Collect every card"));
    EXPECT_EQ(shows().size(), 1u);

    // A refresh within the client's minimum interval is refused: the host
    // hears the attempt, then the throttling.
    manager->requestRefreshAd();
    EXPECT_EQ(TXAAdNetworkManager::sharedTXAManager()->lastRequest(), "zentrel");
    EXPECT_EQ(std::vector<std::string>(host->notices.end() - 2, host->notices.end()),
              (std::vector<std::string>{"attempting zentrel", "throttled"}));
    refreshLater();
    EXPECT_EQ(adRequests().size(), 2u);
}

TEST_F(AdManagerTest, ADelegateThatAnswersOnlyTheIdentifiersGetsTheDefaultsAndNoNotices) {
    struct Bare : TXAAdManagerDelegate {
        std::optional<std::string> getZone() override { return "z"; }
        std::optional<std::string> publisherId() override { return "p"; }
    };
    server.answer(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::text("An ad", 5)}, 300, 50));
    auto bare = std::make_shared<Bare>();
    manager = TXAAdManager::initWithDelegate(bare);
    EXPECT_EQ(manager->getAnchor(), 6);
    EXPECT_EQ(manager->getAnchorPoint(), (platform::graphics::Point{0, 0}));
    EXPECT_TRUE(manager->respondsToInterfaceOrientation());
    wait();
    // Anchor 6 at (0, 0): the top-left corner there.
    EXPECT_EQ(manager->view()->frame(), platform::graphics::Rect(0, 0, 300, 50));
    EXPECT_EQ(member(adRequests().at(0), "publisher"), "p");
}

// One mediated ad per network, one after the other in the same container:
// the stand-in's request carries the instruction's parameters, its banner is
// cross-faded in over the others, and the custom candidate is reported as
// shown to the ad server once.
TEST_F(AdManagerTest, ACustomCandidateOfEachNetworkShowsItsAdCrossFadedAndIsReportedShownOnce) {
    struct Row {
        std::string key;
        Object parameters;
        std::vector<std::pair<std::string, std::string>> query;
        std::optional<std::pair<int, int>> answerSize;
        platform::graphics::Rect container;
    };
    const std::vector<Row> rows = {
        {"admob",
         Object{{"pubID", "a14-pub"}, {"debugMode", false}, {"cLocation", true}},
         {{"publisherId", "a14-pub"}, {"testMode", "0"}, {"useLocation", "1"}},
         std::nullopt,
         {0, 0, 320, 48}},
        {"mobclix",
         Object{{"MCApplicationId", "mc-app-7"}, {"MCUseCoreLocation", 1}, {"MCNotifyUser", false}, {"MCLogLevel", 3}},
         {{"applicationId", "mc-app-7"}, {"useLocation", "1"}, {"notifyUser", "0"}, {"logLevel", "3"}},
         std::nullopt,
         {10, 0, 300, 50}},
        {"quattro",
         Object{{"pubID", "q-pub"}, {"siteID", "q-site"}, {"debugMode", true}},
         {{"publisherId", "q-pub"}, {"siteId", "q-site"}, {"adType", "0"}, {"orientation", "1"}, {"testMode", "1"}},
         std::pair{320, 48},
         {0, 0, 320, 48}},
    };
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::text("The firm's own ad", 1)}));
    for (const auto& row : rows) {
        networks.named(row.key).answerAd("An ad of " + row.key, "http://example.invalid/" + row.key, row.answerSize);
        server.enqueue(FakeAdServer::kAdRequest, customThenText(instruction(row.key, row.parameters)));
    }
    makeManager();
    wait();
    ASSERT_TRUE(device->isShowing("The firm's own ad"));

    std::size_t showsBefore = shows().size();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        host->notices.clear();
        refreshLater();
        auto& network = networks.named(row.key);
        ASSERT_EQ(network.requests().size(), 1u);
        for (const auto& [name, value] : row.query) EXPECT_EQ(network.lastParam(name), value) << name;

        auto adapter = TXAAdNetworkManager::sharedTXAManager()->objectForKey(row.key);
        ASSERT_TRUE(adapter);
        auto view = adapter->adView();
        EXPECT_EQ(topmost(), view);
        EXPECT_EQ(manager->view()->frame(), row.container);
        EXPECT_EQ(host->count("attempting " + row.key), 1u);
        EXPECT_EQ(host->count("loaded " + row.key), 1u);
        // The cross-fade takes 0.35 s; then only this network's banner shows.
        EXPECT_LT(view->presentationAlpha(), 1.0f);
        wait(0.35);
        EXPECT_EQ(view->presentationAlpha(), 1.0f);
        EXPECT_EQ(alphaOf(banner()), 0.0f);
        for (const auto& other : rows) {
            auto o = TXAAdNetworkManager::sharedTXAManager()->objectForKey(other.key);
            if (o && other.key != row.key) {
                EXPECT_EQ(o->adView()->alpha(), 0.0f) << other.key;
            }
        }
        EXPECT_TRUE(device->isShowing("An ad of " + row.key));
        EXPECT_FALSE(device->isShowing("The firm's own ad"));

        auto reported = shows();
        ASSERT_EQ(reported.size(), showsBefore + 1);
        EXPECT_EQ(member(reported.back(), "encData"), "trk-custom");
        showsBefore = reported.size();
    }
    // Nothing more is reported while the last network's ad stays.
    wait(30);
    EXPECT_EQ(shows().size(), showsBefore);
}

// A failing network hands the turn back to the firm's banner: its next
// candidate half a second later, or, when there is none, a new request that
// names the failed candidate in "rvCR".
TEST_F(AdManagerTest, ANetworkThatFailsHandsTheTurnBackToTheFirmsBanner) {
    for (const std::string key : {"admob", "mobclix", "quattro"}) {
        SCOPED_TRACE(key);
        resetAdMediation();
        ZT_Settings::current()->setServerDomainBase(platform::net::Url::parse(server.base()));
        server.clearAnswersFor(FakeAdServer::kAdRequest);
        std::size_t requestsBefore = adRequests().size(), showsBefore = shows().size();
        host->notices.clear();
        networks.named(key).answerStatus(500);

        // With a firm's candidate behind the custom one, that one shows.
        server.enqueue(FakeAdServer::kAdRequest, customThenText(instruction(key), 70, 71));
        // Without one, the server is asked again with the failed crid.
        server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::custom(instruction(key), 80)}));
        makeManager();
        wait();
        EXPECT_EQ(host->count("failed " + key), 1u);
        EXPECT_FALSE(device->isShowing("The firm's own ad"));
        wait(0.5);
        EXPECT_TRUE(device->isShowing("The firm's own ad"));
        EXPECT_EQ(topmost(), banner());
        ASSERT_EQ(shows().size(), showsBefore + 1);
        EXPECT_EQ(member(shows().back(), "encData"), "trk-text");

        refreshLater();
        EXPECT_EQ(host->count("failed " + key), 2u);
        wait(3);
        auto requests = adRequests();
        ASSERT_EQ(requests.size(), requestsBefore + 3);
        EXPECT_EQ(member(requests[requestsBefore + 1], "rvCR"), "");
        EXPECT_EQ(member(requests[requestsBefore + 2], "rvCR"), "80");
        EXPECT_EQ(shows().size(), showsBefore + 1);
        // The failed network's banner stays where it was, transparent.
        auto adapter = TXAAdNetworkManager::sharedTXAManager()->objectForKey(key);
        ASSERT_TRUE(adapter);
        if (key != "admob") {
            EXPECT_EQ(adapter->adView()->alpha(), 0.0f);
        }
        manager.reset();
        slot->removeFromSuperview();
    }
}

}  // namespace
