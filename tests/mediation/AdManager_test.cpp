// The ad manager against the fake ad server and the three networks' fake
// servers on loopback: the firm's banner, custom-ad instructions for each
// outside network, the cross-fade, shows and failures reported back to the
// firm's banner, and the notices to the host.
#include <gtest/gtest.h>

#include "ads/mediation/Networks/TXA_AdmobController.h"
#include "ads/mediation/Networks/TXA_MobclixController.h"
#include "ads/mediation/Networks/TXA_QuattroController.h"
#include "ads/mediation/Networks/ZentrelController.h"
#include "ads/serving/ZT_AdTextView.h"
#include "platform/adnetworks/AdmobBanner.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/base/Strings.h"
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
    // The adapter alone asks its banner without moving the last request.
    adapter->requestRefreshAd();
    EXPECT_EQ(TXAAdNetworkManager::sharedTXAManager()->lastRequest(), std::nullopt);
    EXPECT_EQ(host->notices.back(), "throttled");
    host->notices.pop_back();

    // The firm's ad: the container takes its size, centred at the top of the slot.
    EXPECT_EQ(host->notices, (std::vector<std::string>{"size 320x50 from 0x0", "loaded zentrel"}));
    EXPECT_EQ(manager->view()->frame(), platform::graphics::Rect(0, 0, 320, 50));
    EXPECT_EQ(topmost(), banner());
    EXPECT_TRUE(device->isShowing("Collect every card"));
    // Only the manager places its container.
    manager->view()->setFrame({5, 5, 100, 10});
    manager->view()->setCenter({0, 0});
    EXPECT_EQ(manager->view()->frame(), platform::graphics::Rect(0, 0, 320, 50));
    EXPECT_EQ(shows().size(), 1u);

    // A refresh within the client's minimum interval is refused: the host
    // hears the attempt, then the throttling.
    // It asks nothing, so it moves the last request nowhere.
    manager->requestRefreshAd();
    EXPECT_EQ(TXAAdNetworkManager::sharedTXAManager()->lastRequest(), std::nullopt);
    EXPECT_EQ(std::vector<std::string>(host->notices.end() - 2, host->notices.end()),
              (std::vector<std::string>{"attempting zentrel", "throttled"}));
    refreshLater();
    EXPECT_EQ(adRequests().size(), 2u);
    EXPECT_EQ(TXAAdNetworkManager::sharedTXAManager()->lastRequest(), "zentrel");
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

TEST_F(AdManagerTest, InstructionsAreSplitAtTheirFirstQuestionMarkAndNameNetworksInAnyLetterCase) {
    networks.admob.answerAd("Admob ad");
    networks.mobclix.answerAd("Mobclix ad");
    makeManager();
    wait();
    struct Row {
        const char* text;
        const char* created;          // the adapter it makes, "" for none
        const char* expectPublisher;  // what its network is asked with
    };
    const std::vector<Row> rows = {
        // A "?" inside the JSON no longer drops every parameter.
        {R"(AdMob?{"pubID":"who?","debugMode":true})", "admob", "who?"},
        // Only the key: every parameter takes its default.
        {"MOBCLIX", "mobclix", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        host->notices.clear();
        manager->showCustomAd(std::string(row.text));
        EXPECT_EQ(TXAAdNetworkManager::sharedTXAManager()->lastRequest(), row.created);
        wait();
        auto& network = networks.named(row.created);
        ASSERT_EQ(network.requests().size(), 1u);
        auto param = std::string(row.created) == "admob" ? "publisherId" : "applicationId";
        EXPECT_EQ(network.lastParam(param), row.expectPublisher);
        EXPECT_EQ(host->notices.front(), std::string("attempting ") + row.created);
        EXPECT_EQ(host->notices.back(), std::string("loaded ") + row.created);
    }
    // A second instruction for a network refreshes its adapter and keeps the
    // parameters of the first.
    manager->showCustomAd(std::string(R"(admob?{"pubID":"other"})"));
    wait();
    ASSERT_EQ(networks.admob.requests().size(), 2u);
    EXPECT_EQ(networks.admob.lastParam("publisherId"), "who?");

    // Any other key, the firm's own included, fails at once and makes nothing.
    for (const std::string text : {"zentrel?{}", "AdSense?{\"a\":1}", "", "?{}"}) {
        SCOPED_TRACE(text);
        host->notices.clear();
        platform::base::Log::clear();
        std::size_t adapters = TXAAdNetworkManager::sharedTXAManager()->count();
        auto key = platform::base::toLower(text.substr(0, text.find('?')));
        manager->showCustomAd(text);
        EXPECT_EQ(host->notices, (std::vector<std::string>{"attempting " + key, "failed " + key}));
        EXPECT_TRUE(platform::base::Log::contains("Unknown network " + key));
        EXPECT_EQ(TXAAdNetworkManager::sharedTXAManager()->count(), adapters);
    }
}

// Whose answers count: a success only from the network asked last, a
// failure from any; the firm's full-screen dismissal only while the firm's
// banner was asked last, its opening always.
TEST_F(AdManagerTest, StrayResponsesAreDroppedAndFailuresAreNot) {
    networks.admob.answerAd("Admob ad");
    networks.mobclix.answerAd("Mobclix ad");
    makeManager();
    wait();
    host->notices.clear();
    // Before any refresh nothing was asked: the firm's dismissal is a stray.
    manager->willDisplayFullScreenView();
    manager->didDismissFullScreenView();
    EXPECT_EQ(host->notices, std::vector<std::string>{"presented zentrel"});
    EXPECT_TRUE(platform::base::Log::contains("zentrel is not expected ad network. Possibly stray request response... Ignored."));

    manager->showCustomAd(instruction("admob"));
    wait(1);
    auto admob = adapterFor<TXA_AdmobController>("admob");
    ASSERT_TRUE(admob);
    ASSERT_EQ(topmost(), admob->adView());
    std::size_t showsBefore = shows().size();

    // After a refresh, admob's next ad is a stray: no size, no notice, no show.
    wait(2);
    manager->requestRefreshAd();
    wait();
    host->notices.clear();
    platform::base::Log::clear();
    std::dynamic_pointer_cast<platform::adnetworks::AdmobBanner>(admob->adView())->requestFreshAd();
    wait();
    EXPECT_EQ(networks.admob.requests().size(), 2u);
    EXPECT_TRUE(platform::base::Log::contains("admob is not expected ad network. Possibly stray request response... Ignored."));
    EXPECT_TRUE(host->notices.empty());
    EXPECT_EQ(shows().size(), showsBefore);
    manager->willDisplayFullScreenView();
    manager->didDismissFullScreenView();
    EXPECT_EQ(host->notices, (std::vector<std::string>{"presented zentrel", "dismissed zentrel"}));

    // A failure of mobclix while admob was asked last still reaches the host.
    manager->showCustomAd(instruction("mobclix"));
    wait();
    manager->showCustomAd(instruction("admob"));
    networks.mobclix.answerStatus(503);
    host->notices.clear();
    adapterFor<TXA_MobclixController>("mobclix")->requestRefreshAd();
    wait();
    EXPECT_EQ(host->count("failed mobclix"), 1u);
    // And the firm's dismissal waits for the next refresh.
    manager->didDismissFullScreenView();
    EXPECT_EQ(host->count("dismissed zentrel"), 0u);
}

TEST_F(AdManagerTest, OneTouchOnAnOutsideNetworksBannerIsOneClickOfTheCustomCandidate) {
    web.on("GET", "/landing", Answer::text("<html><head><title>Vorl cards</title></head><body>Cards</body></html>"));
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::text("The firm's own ad", 1)}));
    FakeAd custom = FakeAd::custom(instruction("admob"), 70);
    custom.clkData = "clk-custom";
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({custom}));
    networks.admob.answerAd("Admob ad", web.url("/landing"));
    makeManager();
    wait();

    // The firm's banner handles its own taps: its click, none of a custom ad.
    tap(banner());
    wait();
    ASSERT_EQ(clicks().size(), 1u);
    EXPECT_EQ(member(clicks()[0], "encData"), "clk");

    refreshLater();
    wait(0.35);
    auto admob = adapterFor<TXA_AdmobController>("admob");
    ASSERT_EQ(topmost(), admob->adView());
    // Hit tests are no taps: the platform may make several for one touch.
    platform::ui::Event probe;
    probe.touchSequence = 1u << 30;
    EXPECT_TRUE(manager->view()->hitTestWithEvent({100, 20}, &probe));
    EXPECT_FALSE(manager->view()->hitTestWithEvent({100, 49}, nullptr));
    wait();
    EXPECT_EQ(clicks().size(), 1u);

    // A real tap: one click, and the network opens its landing page over the
    // application, with both full-screen notices.
    host->notices.clear();
    tap(admob->adView());
    wait();
    ASSERT_EQ(clicks().size(), 2u);
    EXPECT_EQ(member(clicks()[1], "encData"), "clk-custom");
    EXPECT_EQ(host->notices, std::vector<std::string>{"presented admob"});
    EXPECT_TRUE(device->isShowing("Vorl cards"));
    ASSERT_TRUE(device->tap("Done"));
    wait();
    EXPECT_FALSE(device->isShowing("Vorl cards"));
    EXPECT_EQ(host->notices, (std::vector<std::string>{"presented admob", "dismissed admob"}));
    EXPECT_EQ(clicks().size(), 2u);
}

// A click is a touch that ends on the ad it began on without wandering off:
// a drag on the network's banner is none, and opens no landing page either.
TEST_F(AdManagerTest, ADragOnANetworksBannerIsNoClick) {
    web.on("GET", "/landing", Answer::text("<html><head><title>Vorl cards</title></head><body>Cards</body></html>"));
    FakeAd custom = FakeAd::custom(instruction("admob"), 70);
    custom.clkData = "clk-custom";
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({custom}));
    networks.admob.answerAd("Admob ad", web.url("/landing"));
    makeManager();
    wait(0.5);
    auto admob = adapterFor<TXA_AdmobController>("admob");
    ASSERT_TRUE(admob);
    ASSERT_EQ(topmost(), admob->adView());
    auto f = admob->adView()->screenFrame();
    float x = f.midX(), y = f.midY();
    struct Row {
        const char* what;
        float fromX, fromY, toX, toY;
        bool click;
    };
    const std::vector<Row> rows = {
        {"off the banner", x, y, x, y - 120, false},
        {"along the banner, beyond the slop", x, y, x + 60, y, false},
        // Within the slop, but it lifts off the banner.
        {"from 3 points inside its foot to 6 points below", x, f.maxY() - 3, x, f.maxY() + 6, false},
        {"within the slop", x, y, x + 4, y + 3, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::size_t before = clicks().size();
        device->drag(row.fromX, row.fromY, row.toX, row.toY, 0.3);
        wait();
        EXPECT_EQ(clicks().size(), before + (row.click ? 1 : 0));
        EXPECT_EQ(device->isShowing("Vorl cards"), row.click);
        if (row.click) {
            ASSERT_TRUE(device->tap("Done"));
        }
        wait(1);
    }
}

// A network that answers after the host's next refresh: a refresh that the
// client's minimum interval throttles asks nothing, so the answer is still
// the expected one and is shown; after a refresh that did ask (and got no
// ad), the answer is a stray, and the custom candidate that waited for it
// fails so that the next candidate shows.
TEST_F(AdManagerTest, ANetworkThatAnswersAfterTheNextRefreshLeavesNoBannerWaitingForEver) {
    letTimeRunAhead();
    networks.admob.answerAd("Admob ad", "", std::nullopt, 1.0);
    server.enqueue(FakeAdServer::kAdRequest, customThenText(instruction("admob"), 70, 71));
    makeManager();
    wait(0.2);
    manager->requestRefreshAd();
    EXPECT_EQ(host->notices.back(), "throttled");
    catchUp();
    wait(0.35);  // the cross-fade
    EXPECT_TRUE(device->isShowing("Admob ad"));
    EXPECT_EQ(host->count("loaded admob"), 1u);
    ASSERT_EQ(shows().size(), 1u);
    EXPECT_EQ(member(shows()[0], "encData"), "trk-custom");

    wait(2.1);
    letTimeRunAhead();
    networks.mobclix.answerAd("Mobclix ad", "", std::nullopt, 1.0);
    server.enqueue(FakeAdServer::kAdRequest, customThenText(instruction("mobclix"), 80, 81));
    manager->requestRefreshAd();
    wait(0.2);
    ASSERT_EQ(networks.mobclix.requests().size(), 1u);
    wait(2.1);
    // This one asks: the server has no ad for it.
    manager->requestRefreshAd();
    wait(0.2);
    EXPECT_EQ(host->notices.back(), "failed zentrel");
    host->notices.clear();
    catchUp();
    EXPECT_FALSE(device->isShowing("Mobclix ad"));
    EXPECT_EQ(host->notices, std::vector<std::string>{"failed mobclix"});
    wait(0.5 + 0.35);
    EXPECT_TRUE(device->isShowing("The firm's own ad"));
    EXPECT_EQ(topmost(), banner());
    ASSERT_EQ(shows().size(), 2u);
    EXPECT_EQ(member(shows()[1], "encData"), "trk-text");
}

// A network that answers after a refresh that asked and got the firm's own
// ad: the firm's ad stays, and the network did not fail, so the host hears
// no failure of it and the banner asks nothing more.
TEST_F(AdManagerTest, ANetworksLateAnswerAfterTheFirmsOwnAdShowedIsNoFailure) {
    letTimeRunAhead();
    networks.mobclix.answerAd("Mobclix ad", "", std::nullopt, 1.0);
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::custom(instruction("mobclix"), 80)}));
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::text("The firm's own ad", 90)}));
    makeManager();
    wait(0.2);
    ASSERT_EQ(networks.mobclix.requests().size(), 1u);
    wait(2.1);
    manager->requestRefreshAd();
    wait(0.2);
    ASSERT_EQ(adRequests().size(), 2u);
    wait(0.35);
    ASSERT_TRUE(device->isShowing("The firm's own ad"));
    host->notices.clear();
    catchUp();
    wait(3);
    EXPECT_EQ(host->count("failed mobclix"), 0u);
    EXPECT_EQ(host->count("loaded mobclix"), 0u);
    EXPECT_TRUE(device->isShowing("The firm's own ad"));
    EXPECT_FALSE(device->isShowing("Mobclix ad"));
    EXPECT_EQ(topmost(), banner());
    EXPECT_EQ(adRequests().size(), 2u);
}

// A refresh while the banner may not ask its server (the application is
// inactive) asks nothing: the network it waits for is still the expected
// one, and its answer fills the banner.
TEST_F(AdManagerTest, ARefreshWhileRequestsAreNotAllowedLeavesTheAwaitedNetworkExpected) {
    letTimeRunAhead();
    networks.mobclix.answerAd("Mobclix ad", "", std::nullopt, 1.0);
    server.enqueue(FakeAdServer::kAdRequest, customThenText(instruction("mobclix"), 80, 81));
    makeManager();
    wait(0.2);
    ASSERT_EQ(networks.mobclix.requests().size(), 1u);
    wait(2.1);  // past the client's minimum interval
    platform::ui::Application::shared().resignActive();
    manager->requestRefreshAd();
    wait(0.2);
    platform::ui::Application::shared().becomeActive();
    EXPECT_EQ(adRequests().size(), 1u);
    catchUp();
    wait(0.35);  // the cross-fade
    EXPECT_TRUE(device->isShowing("Mobclix ad"));
    EXPECT_EQ(topmost(), adapterFor<TXA_MobclixController>("mobclix")->adView());
    EXPECT_EQ(host->count("loaded mobclix"), 1u);
    EXPECT_EQ(host->count("failed mobclix"), 0u);
    ASSERT_EQ(shows().size(), 1u);
    EXPECT_EQ(member(shows()[0], "encData"), "trk-custom");
}

// A network that showed its ad, is named again, is confirmed at once with the
// ad it holds and then fails its fresh request: the banner does not stay
// empty, it asks its server again naming the failed candidate.
TEST_F(AdManagerTest, ANetworkWhoseFreshRequestFailsAfterItWasConfirmedHandsTheTurnBack) {
    networks.admob.answerAd("Admob ad");
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::custom(instruction("admob"), 70)}));
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::custom(instruction("admob"), 80)}));
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::text("The firm's own ad", 90)}));
    makeManager();
    wait(0.35);
    ASSERT_TRUE(device->isShowing("Admob ad"));
    networks.admob.answerStatus(500);
    refreshLater();
    // Confirmed at once with the ad it held, then its fresh request failed.
    EXPECT_EQ(shows().size(), 2u);
    EXPECT_EQ(host->count("failed admob"), 1u);
    wait(3);
    auto requests = adRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(member(requests[2], "rvCR"), "80");
    EXPECT_TRUE(device->isShowing("The firm's own ad"));
    EXPECT_EQ(topmost(), banner());
    // A second failure of the same candidate changes nothing more.
    banner()->customAdFailed();
    wait(3);
    EXPECT_EQ(adRequests().size(), 3u);
}

// A network's view lies over the firm's ad, transparent, after it failed: a
// tap on the firm's text is the firm's click only.
TEST_F(AdManagerTest, ATapOnTheFirmsAdUnderAFailedNetworksViewIsOnlyTheFirmsClick) {
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::text("The firm's own ad", 1)}));
    FakeAd custom = FakeAd::custom(instruction("mobclix"), 80);
    custom.clkData = "clk-custom";
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({custom}));
    networks.mobclix.answerStatus(500);
    makeManager();
    wait();
    refreshLater();
    wait(1);
    auto mobclix = adapterFor<TXA_MobclixController>("mobclix");
    ASSERT_TRUE(mobclix);
    ASSERT_EQ(topmost(), mobclix->adView());
    EXPECT_EQ(mobclix->adView()->alpha(), 0.0f);
    ASSERT_TRUE(device->isShowing("The firm's own ad"));
    tap(banner());
    wait();
    ASSERT_EQ(clicks().size(), 1u);
    EXPECT_EQ(member(clicks()[0], "encData"), "clk");
}

// Parameters come from a server: a member of a kind that does not fit, a
// size that is not finite or outside 1 to 2048, a colour that is no text,
// all end in the defaults, and the program goes on.
TEST_F(AdManagerTest, HostileInstructionsEndInTheDefaults) {
    networks.admob.answerAd("Admob ad");
    networks.mobclix.answerAd("Mobclix ad");
    networks.quattro.answerAd("Quattro ad");
    struct Row {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, std::string>> query;
        platform::graphics::Size size;
    };
    const std::string deep(100000, '[');
    const std::vector<Row> rows = {
        {"admob members of other kinds",
         R"(admob?{"pubID":17,"debugMode":"abc","cLocation":[],"greySpinner":null,"backColor":12,"adWidth":[320],"adHeightP":{"h":1}})",
         {{"publisherId", "thisisadummyid"}, {"testMode", "1"}, {"useLocation", "0"}},
         {320, 48}},
        {"admob sizes out of range",
         R"(admob?{"adWidthP":1e300,"adHeightP":-5,"adWidth":"nan","adHeight":"12abc","adWidthL":"inf"})",
         {},
         {320, 48}},
        {"admob sizes as numeric texts", R"(admob?{"adWidthP":" 250 ","adHeight":"40.5"})", {}, {250, 40.5f}},
        {"mobclix members of other kinds",
         R"(mobclix?{"MCApplicationId":["x"],"MCUseCoreLocation":{"a":1},"MCNotifyUser":null,"MCLogLevel":[1],"adWidth":0})",
         {{"applicationId", ""}, {"useLocation", "0"}, {"notifyUser", "0"}, {"logLevel", "1"}},
         {300, 50}},
        {"quattro members of other kinds",
         R"(quattro?{"pubID":{"x":1},"siteID":null,"debugMode":[true],"tBarStyle":1e308,"fontSize":"big","cLocation":"maybe"})",
         {{"publisherId", "thisisadummypublisherid"}, {"siteId", "thisisadummysiteid"}, {"testMode", "0"}, {"useLocation", "0"}},
         {300, 50}},
        {"quattro nesting too deep", "quattro?" + deep, {{"publisherId", "thisisadummypublisherid"}}, {300, 50}},
        {"admob JSON cut short", R"(admob?{"pubID":"x)", {{"publisherId", "thisisadummyid"}}, {320, 48}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        restart();
        auto key = row.text.substr(0, row.text.find('?'));
        std::size_t before = networks.named(key).requests().size();
        manager->showCustomAd(row.text);
        wait();
        auto& network = networks.named(key);
        ASSERT_EQ(network.requests().size(), before + 1);
        for (const auto& [name, value] : row.query) EXPECT_EQ(network.lastParam(name), value) << name;
        EXPECT_EQ(host->count("loaded " + key), 1u);
        EXPECT_EQ(manager->currentViewSize(), row.size);
        // The answers nothing in this system asks for, out of range too.
        if (auto quattro = adapterFor<TXA_QuattroController>("quattro")) {
            EXPECT_EQ(quattro->webToolbarStyle(), 0);
            EXPECT_EQ(quattro->font(), platform::graphics::Font::withName("Helvetica", 10));
        }
        if (auto admob = adapterFor<TXA_AdmobController>("admob")) {
            EXPECT_EQ(admob->adBackgroundColor(), platform::graphics::Color::fromRGBA(0, 0, 0, 1));
            EXPECT_FALSE(admob->useGraySpinner());
        }
    }
}

TEST_F(AdManagerTest, WithTheWatchdogOnASilentNetworkFailsAndItsLateAnswerIsDropped) {
    networks.mobclix.answerAd("Mobclix ad");
    makeManager();
    wait();
    manager->enableWatchdogWithTimeout(3);
    manager->showCustomAd(instruction("mobclix"));
    wait();
    EXPECT_EQ(host->count("loaded mobclix"), 1u);
    // The timer is not cancelled by the answer: its failure comes late.
    wait(3);
    EXPECT_EQ(host->count("failed mobclix"), 0u);

    // A request that gets no answer: a new one within the time-out replaces
    // the pending timer.
    auto mobclix = adapterFor<TXA_MobclixController>("mobclix");
    mobclix->resetWatchdogTimer();
    wait(2.9);
    mobclix->resetWatchdogTimer();
    wait(2.9);
    EXPECT_EQ(host->count("failed mobclix"), 0u);
    wait(0.1);
    EXPECT_EQ(host->count("failed mobclix"), 1u);
    EXPECT_TRUE(platform::base::Log::contains("FIRED"));
    // Its success afterwards is dropped without the stray message.
    platform::base::Log::clear();
    mobclix->controllerDidReceiveAd(mobclix->adView());
    EXPECT_EQ(host->count("loaded mobclix"), 1u);
    EXPECT_FALSE(platform::base::Log::contains("stray"));

    // Off again: every answer that passes the stray rule counts.
    manager->disableWatchdog();
    mobclix->controllerDidReceiveAd(mobclix->adView());
    mobclix->controllerDidReceiveAd(mobclix->adView());
    EXPECT_EQ(host->count("loaded mobclix"), 3u);
}

TEST_F(AdManagerTest, InLandscapeAnAdapterTakesItsLandscapeSizeOnlyWhenTheHostAllowsIt) {
    networks.mobclix.answerAd("Mobclix ad");
    const std::string text = R"(mobclix?{"adWidthL":400,"adWidthP":280})";
    struct Row {
        const char* what;
        int orientation;
        std::optional<bool> landscape;
        platform::graphics::Size size;
    };
    const std::vector<Row> rows = {
        {"portrait", 1, std::nullopt, {280, 50}},
        {"landscape, allowed by default", 3, std::nullopt, {400, 50}},
        {"landscape the other way, allowed", 4, true, {400, 50}},
        {"landscape, refused", 4, false, {280, 50}},
        {"landscape the first way, refused", 3, false, {280, 50}},
        {"face up counts as portrait", 5, true, {280, 50}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        host->landscape = row.landscape;
        device->rotate(row.orientation);
        restart();
        manager->showCustomAd(text);
        wait();
        EXPECT_EQ(manager->currentViewSize(), row.size);
    }
    device->rotate(1);
}

}  // namespace
