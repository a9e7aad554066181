// The banner's life against the fake ad server on loopback: requests, the
// walk over each answer's candidates, shows, refreshes, custom ads handed to
// the mediation, and the ways an answer can fail.
#include <gtest/gtest.h>

#include <set>

#include "ads/serving/ZT_AdData.h"
#include "ads/serving/ZT_AdDataQueue.h"
#include "ads/serving/ZT_AdImageView.h"
#include "ads/serving/ZT_AdTextIconView.h"
#include "ads/serving/ZT_AdTextView.h"
#include "ads/serving/ZT_CloseButtonView.h"
#include "ads/serving/ZT_Label.h"
#include "ads/serving/ZT_ZentrelDelegateWrapper.h"
#include "ads/serving/ZT_ZentrelViewController.h"
#include "platform/base/Clock.h"
#include "platform/ui/ImageView.h"
#include "tests/ads/AdViewsTestSupport.h"

using namespace tests;
using platform::graphics::Color;

namespace {

struct BannerCycleTest : AdViewsTest {
    // Serves a 320x50 picture under /pictures/ and returns its address, ready to go into a
    // candidate. Another colour makes a second picture differ from the first.
    std::string picture(const std::string& name, unsigned rgb = 0x2a7ad5) {
        return server.servePicture("/pictures/" + name, FakeAdServer::pngPicture(320, 50, rgb, "Vorl Cards"));
    }
    // A text candidate that fails for its kind alone: the rest of it is left as FakeAd::text fills
    // it. Its crid is what the banner should name in the next request's rvCR.
    static FakeAd rejected(int crid) {
        FakeAd a = FakeAd::text("unknown kind", crid);
        a.textAdType = 5;
        return a;
    }
    // Dividing by a floating-point number keeps the fraction: 2500000000 nanoseconds give 2.5 and
    // not 2.
    static double secondsBetween(const FakeAdServer::Received& a, const FakeAdServer::Received& b) {
        return (b.request.arrivalNanos - a.request.arrivalNanos) / 1e9;
    }
};

// Gives an empty set for null or for a value that is no object, so a missing member fails the
// comparison instead of crashing the test.
std::set<std::string> keysOf(const platform::json::Value* object) {
    std::set<std::string> out;
    if (object && object->object())
        for (const auto& k : object->object()->keys()) out.insert(k);
    return out;
}

}  // namespace

TEST_F(BannerCycleTest, AFullCycleFromFailedCandidatesToATextAndThenAnImageBanner) {
    FakeAd noClickData = FakeAd::text("no click data", 18);
    noClickData.clkData.reset();
    // Queued answers are used up one for each request, in the order they were queued. The three
    // queued here serve the first request, its follow-up and the later refresh.
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({rejected(17), noClickData}));
    FakeAd text = FakeAd::text("Collect every card of the season", 21);
    text.iTrkData = "trk-21";
    server.enqueue(FakeAdServer::kAdRequest,
                   FakeAdServer::adAnswer({text}, 320, 50, FakeColors{"FFCC00", "102040"}, {{"sid", "s-1"}}));
    FakeAd image = FakeAd::image(picture("card.png"), 31);
    image.iTrkData = "trk-31";
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({image}));

    auto banner = showBanner();
    // A wait of zero lets the fetches and callbacks run without moving the virtual clock.
    wait();
    // The first answer's candidates both fail; the server is asked again once
    // the minimum interval has passed, with their crids.
    ASSERT_EQ(adRequests().size(), 1u);
    // Failed candidates are not reported to the delegate while a follow-up request is still to
    // come.
    EXPECT_TRUE(delegate->notices.empty());
    wait(1.9);
    EXPECT_EQ(adRequests().size(), 1u);
    // This brings the clock to 2.0 seconds after the first request. A follow-up goes out at
    // exactly the minimum interval, whereas a refresh asked for at that same moment is throttled,
    // as the steps further down show.
    wait(0.1);
    auto requests = adRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(member(requests[0], "rvCR"), "");
    // The crids stand in the order in which the candidates were tried.
    EXPECT_EQ(member(requests[1], "rvCR"), "17,18");

    // The ad request's wire form is the core's.
    EXPECT_EQ(requests[0].request.path, "/Services/PubAd.svc/GetSingleAdPlacement");
    EXPECT_EQ(requests[0].request.header("Content-Type"), "text/json");
    EXPECT_EQ(keysOf(&requests[0].body), std::set<std::string>{"data"});
    EXPECT_EQ(keysOf(requests[0].body.member("data")),
              (std::set<std::string>{"Id", "type", "publisher", "zone", "placement", "bundleId", "adSizes", "adPool",
                                     "noTrack", "debugFlags", "rvCR", "clientDateTime", "ipAddress", "userAgent",
                                     "acceptLanguage", "cookie", "deviceId"}));
    EXPECT_EQ(member(requests[0], "type"), "iq");
    EXPECT_EQ(member(requests[0], "publisher"), "pub-7");
    EXPECT_EQ(member(requests[0], "zone"), "zone-7");
    EXPECT_NE(member(requests[0], "Id"), member(requests[1], "Id"));

    // The text banner, in the server's colours, reported as shown once.
    EXPECT_EQ(delegate->notices, (std::vector<std::string>{"size 320x50", "received"}));
    auto textView = banner->adTextView();
    ASSERT_TRUE(textView);
    EXPECT_FALSE(textView->isHidden());
    EXPECT_EQ(banner->currentView(), textView);
    EXPECT_EQ(textView->label()->text(), "Collect every card of the season");
    EXPECT_EQ(textView->label()->textColor(), *ZT_ColorManager::parseColor(std::string("FFCC00")));
    EXPECT_EQ(banner->zentrelDelegateWrapper()->getAdBackgroundColor(), *ZT_ColorManager::parseColor(std::string("102040")));
    EXPECT_TRUE(device->isShowing("Collect every card of the season"));
    ASSERT_EQ(shows().size(), 1u);
    EXPECT_EQ(member(shows()[0], "encData"), "trk-21");
    EXPECT_EQ(member(shows()[0], "publisher"), "pub-7");
    // Showing an ad clears the list of failed candidates, which is why the third request below has
    // an empty rvCR again.
    EXPECT_TRUE(banner->failedNetworkNames().empty());

    // A refresh within the minimum interval is throttled; after it, the next
    // answer brings an image banner in place of the text.
    banner->requestRefreshAd();
    EXPECT_EQ(delegate->notices.back(), "throttled");
    // Exactly 2.0 seconds after the second request a refresh is still refused. The further 0.01
    // seconds below take it past the interval, so of the three refreshes two are throttled and one
    // goes out.
    wait(2.0);
    banner->requestRefreshAd();
    EXPECT_EQ(delegate->count("throttled"), 2u);
    wait(0.01);
    banner->requestRefreshAd();
    wait();
    requests = adRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(member(requests[2], "rvCR"), "");
    // The answer's cookie went back with the request.
    EXPECT_NE(requests[2].request.body.find(R"("name":"sid")"), std::string::npos) << requests[2].request.body;
    auto imageView = banner->adImageView();
    ASSERT_TRUE(imageView);
    EXPECT_FALSE(imageView->isHidden());
    // The earlier view is hidden and not thrown away, so a test must look at isHidden to learn
    // which kind is on show.
    EXPECT_TRUE(textView->isHidden());
    ASSERT_TRUE(imageView->imageView()->image());
    EXPECT_EQ(imageView->imageView()->image()->size().width, 320);
    EXPECT_EQ(delegate->notices.back(), "received");
    EXPECT_EQ(delegate->count("size 320x50"), 1u);  // the same size again is no change
    ASSERT_EQ(shows().size(), 2u);
    EXPECT_EQ(member(shows()[1], "encData"), "trk-31");
}

TEST_F(BannerCycleTest, ARefreshExactlyTheMinimumIntervalAfterTheLastRequestIsThrottled) {
    // A standing answer serves every request that has no queued one, so both requests here get the
    // same ad.
    server.answer(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::text("An ad", 1)}));
    auto banner = showBanner();
    wait(2.0);
    banner->requestRefreshAd();
    wait();
    EXPECT_EQ(adRequests().size(), 1u);
    EXPECT_EQ(delegate->notices.back(), "throttled");
    // The interval has to be exceeded: 2.0 seconds are throttled, 2.001 are not.
    wait(0.001);
    banner->requestRefreshAd();
    wait();
    EXPECT_EQ(adRequests().size(), 2u);
}

TEST_F(BannerCycleTest, EveryFailingAnswerEndsInOneFailureNotice) {
    const std::vector<std::pair<const char*, Answer>> answers = {
        {"server error", Answer::text("down", 500)},
        {"not JSON", Answer::text("<html>maintenance</html>")},
        {"no candidates", Answer::json("{}")},
        {"empty candidates", Answer::json(R"({"data":[]})")},
    };
    for (const auto& [what, answer] : answers) {
        SCOPED_TRACE(what);
        // All rows share one delegate, so its record is emptied before each.
        delegate->notices.clear();
        server.enqueue(FakeAdServer::kAdRequest, answer);
        auto banner = showBanner();
        // A minute is far longer than the two-second interval, so a retry would have gone out by
        // then and a second notice would have been recorded.
        wait(60);
        EXPECT_EQ(delegate->notices, std::vector<std::string>{"failed"});
        EXPECT_TRUE(shows().empty());
    }
    // The total runs over all the banners made above, one request for each row.
    EXPECT_EQ(adRequests().size(), answers.size());  // none of them is retried
}

TEST_F(BannerCycleTest, ARequestWhoseTextCannotBeWrittenIsAFailureAndNotSilence) {
    // The bytes 0xff and 0xfe do not occur in UTF-8, so the request cannot be written as JSON. It
    // fails before anything reaches the network, and the delegate must still be told.
    delegate->targeting = std::string("genre=\xff\xfe");
    auto banner = showBanner();
    wait();
    EXPECT_EQ(server.count(FakeAdServer::kAdRequest), 0u);
    EXPECT_EQ(delegate->notices, std::vector<std::string>{"failed"});
    EXPECT_EQ(banner->lastRequestTime(), ZT_Date::distantPast());  // nothing went out
}

TEST_F(BannerCycleTest, CandidatesThatCannotBeShownFailAndTheNextIsTried) {
    auto missing = server.url("/pictures/missing.png");
    // Takes the candidate by value, so the one passed in keeps its click data.
    auto withoutClickData = [](FakeAd a) {
        a.clkData.reset();
        return a;
    };
    FakeAd imageWithoutAddress = FakeAd::image("", 50);
    imageWithoutAddress.imageUrl.reset();
    FakeAd blankCustom = FakeAd::custom("admob?{}", 50);
    // The name is matched without regard to case, as "CusTom" in a later test shows, but a
    // trailing blank makes it another name.
    blankCustom.name = "custom ";
    // Each row spoils one thing in a candidate with the crid 50, so the follow-up request must
    // name "50" whichever check turned it down.
    const std::vector<std::pair<const char*, FakeAd>> rows = {
        {"unknown kind", rejected(50)},
        {"text without click data", withoutClickData(FakeAd::text("t", 50))},
        {"image without click data", withoutClickData(FakeAd::image(picture("a.png"), 50))},
        {"image without address", imageWithoutAddress},
        {"image address that does not parse", FakeAd::image("http://bad host/a.png", 50)},
        {"image address of a file", FakeAd::image("file:///etc/passwd", 50)},
        {"image that does not come", FakeAd::image(missing, 50)},
        {"text with icon without address", [] {
             FakeAd a = FakeAd::textWithIcon("t", "", 50);
             a.imageUrl.reset();
             return a;
         }()},
        {"custom followed by a blank", blankCustom},
    };
    for (const auto& [what, bad] : rows) {
        SCOPED_TRACE(what);
        delegate->notices.clear();
        // Drops what an earlier row may have left in the queue, so that this row's two answers are
        // the next ones served.
        server.clearAnswersFor(FakeAdServer::kAdRequest);
        // The server keeps the requests of earlier rows, so the checks below count from here.
        std::size_t before = adRequests().size();
        server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({bad}));
        server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::text("The good one", 60)}));
        auto banner = showBanner();
        // The first request goes out at 0 and the bad candidate fails; the follow-up for the good
        // one is due at 2.0 seconds.
        wait(2.0);
        auto requests = adRequests();
        ASSERT_EQ(requests.size(), before + 2);
        EXPECT_EQ(member(requests.back(), "rvCR"), "50");
        EXPECT_EQ(delegate->notices, (std::vector<std::string>{"size 320x50", "received"}));
        ASSERT_TRUE(banner->adTextView());
        EXPECT_EQ(banner->adTextView()->label()->text(), "The good one");
    }
    // The candidates must be turned down by ordinary checks; an exception caught on the way would
    // leave this text in the log.
    EXPECT_EQ(log().find("Zentrel: Caught"), std::string::npos) << log();
}

TEST_F(BannerCycleTest, AServerWhoseCandidatesAllFailIsAskedAFewTimesThenTheDelegateHearsOfIt) {
    server.answer(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({rejected(17), rejected(18)}));
    auto banner = showBanner();
    wait(60);
    auto requests = adRequests();
    // One request starts the cycle and each permitted round adds one more. The limit keeps a
    // server with nothing but bad candidates from being asked for ever.
    ASSERT_EQ(requests.size(), 1u + ZT_ZentrelViewController::kMaximumFollowUpRounds);
    // Starts at the second request, since the first has no predecessor to measure from and no
    // failed candidates to name.
    for (std::size_t i = 1; i < requests.size(); ++i) {
        EXPECT_GE(secondsBetween(requests[i - 1], requests[i]), 2.0) << i;
        // The same failed candidates are named once each.
        EXPECT_EQ(member(requests[i], "rvCR"), "17,18") << i;
    }
    // The rounds in between are silent; the delegate hears a single failure once they are used up.
    EXPECT_EQ(delegate->notices, std::vector<std::string>{"failed"});
    // Both candidates fail again in each round, yet each is listed once.
    EXPECT_EQ(banner->failedNetworkNames(), (std::vector<std::string>{"17", "18"}));

    // A refresh starts new rounds, and still names them.
    banner->requestRefreshAd();
    wait(60);
    requests = adRequests();
    ASSERT_EQ(requests.size(), 2u * (1 + ZT_ZentrelViewController::kMaximumFollowUpRounds));
    // With a limit of three follow-ups, index 4 is the request the refresh itself sent, right
    // after the first four.
    EXPECT_EQ(member(requests[4], "rvCR"), "17,18");
    EXPECT_EQ(delegate->count("failed"), 2u);
}

TEST_F(BannerCycleTest, WhileTheApplicationIsInactiveNoFollowUpOrShowReportGoesOut) {
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::text("Shown while away", 1)}));
    // The queued text ad goes to the first request; this standing answer serves the requests after
    // it.
    server.answer(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({rejected(2)}));
    platform::ui::Application::shared().resignActive();
    auto banner = showBanner();  // the first request does not look at the state
    wait(10);
    EXPECT_EQ(delegate->notices, (std::vector<std::string>{"size 320x50", "received"}));
    // The ad is drawn and announced while the application is away, but its show report is dropped
    // and not kept for later, which the check after the return to activity confirms.
    EXPECT_TRUE(shows().empty());
    banner->requestRefreshAd();
    wait(10);
    // The refresh asked for while inactive sent nothing, so this is still the banner's first
    // request.
    EXPECT_EQ(adRequests().size(), 1u);
    platform::ui::Application::shared().becomeActive();
    wait(10);
    EXPECT_TRUE(shows().empty());  // and none later either

    // A follow-up that comes due while inactive does not go out.
    banner->requestRefreshAd();
    wait();
    EXPECT_EQ(adRequests().size(), 2u);
    // The standing answer's candidate has failed and its follow-up waits for the interval. The
    // application now goes inactive before that time comes.
    EXPECT_TRUE(banner->zentrelViewController()->hasPendingFollowUp());
    platform::ui::Application::shared().resignActive();
    wait(10);
    EXPECT_EQ(adRequests().size(), 2u);
    platform::ui::Application::shared().becomeActive();
}

TEST_F(BannerCycleTest, ATextBannerWithIconWaitsForItsIconAndShowsWithoutOneThatFails) {
    auto icon = server.servePicture("/pictures/icon.png", FakeAdServer::pngPicture(32, 32, 0xff8800));
    server.enqueue(FakeAdServer::kAdRequest,
                   FakeAdServer::adAnswer({FakeAd::textWithIcon("With an icon", icon, 1)}));
    auto banner = showBanner();
    wait();
    auto view = banner->adTextIconView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->iconView()->image());
    EXPECT_EQ(server.fetches("/pictures/icon.png"), 1u);
    // The notice comes once for the finished banner and not a second time when the icon arrives.
    EXPECT_EQ(delegate->count("received"), 1u);

    server.enqueue(FakeAdServer::kAdRequest,
                   FakeAdServer::adAnswer({FakeAd::textWithIcon("Icon gone", server.url("/pictures/gone.png"), 2)}));
    // Passes the two-second interval, so the refresh below is not throttled.
    wait(2.1);
    banner->requestRefreshAd();
    wait();
    // The view taken from the first banner shows the new text, so the banner reused it.
    EXPECT_EQ(view->label()->text(), "Icon gone");
    // The reused view must lose the earlier icon, or the new text would stand beside a picture
    // that belongs to another ad.
    EXPECT_FALSE(view->iconView()->image());
    EXPECT_EQ(delegate->count("received"), 2u);
}

TEST_F(BannerCycleTest, ACustomCandidateIsHandedOverAndTheNextOneRunsHalfASecondAfterItFails) {
    FakeAd custom = FakeAd::custom(R"(admob?{"pubID":"a14"})", 41);
    // The mixed case shows that the name of a custom candidate is matched without regard to case.
    custom.name = "CusTom";
    server.enqueue(FakeAdServer::kAdRequest,
                   FakeAdServer::adAnswer({custom, FakeAd::text("After the network", 42)}));
    auto banner = showBanner();
    wait();
    EXPECT_EQ(delegate->notices, std::vector<std::string>{R"(custom admob?{"pubID":"a14"})"});
    // Handing the ad over is not a show; that is reported when the mediation confirms it.
    EXPECT_TRUE(shows().empty());

    banner->customAdFailed();
    banner->customAdFailed();  // a second report of the same failure changes nothing
    // At 0.49 seconds the next candidate has not yet been tried; the further 0.01 brings the clock
    // to the half second at which it runs.
    wait(0.49);
    EXPECT_EQ(delegate->notices.size(), 1u);
    wait(0.01);
    EXPECT_EQ(delegate->notices,
              (std::vector<std::string>{R"(custom admob?{"pubID":"a14"})", "size 320x50", "received"}));
    EXPECT_EQ(banner->adTextView()->label()->text(), "After the network");
    ASSERT_EQ(shows().size(), 1u);

    // Reports about the mediated ad that come late are not acted on.
    banner->confirmCustomAdShow();
    banner->customAdFailed();
    wait(1);
    EXPECT_EQ(shows().size(), 1u);
    EXPECT_EQ(adRequests().size(), 1u);
}

// The last candidate is custom and its network reports the failure twice
// within the half second before the step runs: one step, one follow-up
// request for each round, and the banner's rounds are not used up sooner.
TEST_F(BannerCycleTest, TwoFailureReportsOfTheLastCustomCandidateRunItsFailureStepOnce) {
    server.answer(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::custom("mobclix?{}", 41)}));
    auto banner = showBanner();
    wait();
    const std::size_t rounds = ZT_ZentrelViewController::kMaximumFollowUpRounds;
    // Round 0 is the first request and the rest are follow-ups, so the loop body runs once more
    // than the limit.
    for (std::size_t round = 0; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(adRequests().size(), round + 1);
        EXPECT_EQ(delegate->count("custom mobclix?{}"), round + 1);
        banner->customAdFailed();
        // The second report falls 0.3 seconds after the first, before the failure step runs at
        // 0.5. Were each report to start a step of its own, one failure would use up two rounds.
        wait(0.3);
        banner->customAdFailed();
        // Brings the clock to 3.3 seconds after the first report, past both the half-second step
        // and the two-second interval, so the next round's ad has been handed over by then.
        wait(3);
        // After the last round no request follows, so there is no new rvCR to look at.
        if (round < rounds) {
            EXPECT_EQ(member(adRequests().back(), "rvCR"), "41");
        }
    }
    EXPECT_EQ(adRequests().size(), 1 + rounds);
    EXPECT_EQ(delegate->count("failed"), 1u);
}

TEST_F(BannerCycleTest, AConfirmedCustomAdIsReportedAsShownOnce) {
    FakeAd custom = FakeAd::custom("quattro?{}", 41);
    custom.iTrkData = "trk-custom";
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({custom, FakeAd::text("Never tried", 42)}));
    auto banner = showBanner();
    wait();
    banner->confirmCustomAdShow();
    // The second confirmation must not send a second show report.
    banner->confirmCustomAdShow();
    wait();
    ASSERT_EQ(shows().size(), 1u);
    EXPECT_EQ(member(shows()[0], "encData"), "trk-custom");
    // The confirmation also discards the candidates that were still waiting, so the text ad behind
    // this one does not come up later.
    EXPECT_TRUE(banner->adDataQueue()->isEmpty());
    // No drawing and no notices of its own: the mediation tells its host.
    EXPECT_EQ(delegate->notices.size(), 1u);
    EXPECT_FALSE(banner->currentView());

    // Its taps are reported with its click data.
    banner->customAdClicked();
    wait();
    ASSERT_EQ(clicks().size(), 1u);
    // The test sets no click data on the candidate, so this is the value FakeAd::custom gives it.
    EXPECT_EQ(member(clicks()[0], "encData"), "clk");
}

TEST_F(BannerCycleTest, TheFailureStepActsOnTheCandidateThatFailedNotOnWhateverIsCurrentThen) {
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::custom("mobclix?{}", 41)}));
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::text("Fresh ad", 51)}));
    auto banner = showBanner();
    // Goes past the minimum interval, so that the refresh below is sent while the failure step is
    // still pending.
    wait(2.1);
    // Reported at 2.1 seconds, so the step is due at 2.6; the refresh and its answer come before
    // that.
    banner->customAdFailed();
    wait();
    banner->requestRefreshAd();  // its answer arrives before the failure's half second is over
    wait();
    EXPECT_EQ(banner->adTextView()->label()->text(), "Fresh ad");
    wait(1);
    // A step that took the current ad for the failed one would list 51 as failed and ask the
    // server again. It has to notice that its own candidate, 41, has been replaced.
    EXPECT_EQ(adRequests().size(), 2u);
    EXPECT_TRUE(banner->failedNetworkNames().empty());
    EXPECT_EQ(delegate->count("received"), 1u);
    EXPECT_FALSE(banner->adTextView()->isHidden());
}

TEST_F(BannerCycleTest, TheCloseButtonFollowsTheDelegateAndFadesTheBannerOutUntilTheNextAd) {
    delegate->closeButton = true;
    server.answer(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::text("Closable", 1)}));
    auto banner = ZentrelView::init();
    EXPECT_TRUE(banner->closeButtonView()->isHidden());  // no delegate yet counts as hidden
    banner = showBanner();
    // Although the delegate asks for the button, it stays hidden until an ad has arrived.
    EXPECT_TRUE(banner->closeButtonView()->isHidden());
    wait();
    auto close = banner->closeButtonView();
    EXPECT_FALSE(close->isHidden());
    // The last subview lies on top, so the button stays visible and can be tapped over whichever
    // kind of banner is shown.
    EXPECT_EQ(banner->subviews().back(), close);  // above every banner kind

    // The point lies on the close button. The check further down that no click was reported shows
    // that the tap did not reach the ad beneath it.
    tap(banner, platform::graphics::Point{10, 10});
    EXPECT_TRUE(banner->isClosed());
    // The view's own alpha becomes 0 at once, while presentationAlpha follows the animation: still
    // above 0 after 0.25 seconds and at 0 after half a second.
    EXPECT_EQ(banner->alpha(), 0.0f);
    wait(0.25);
    EXPECT_GT(banner->presentationAlpha(), 0.0f);
    wait(0.25);
    EXPECT_EQ(banner->presentationAlpha(), 0.0f);
    EXPECT_TRUE(clicks().empty());

    // Passes the minimum interval since the request, so the refresh can bring the ad that opens
    // the banner again.
    wait(2);
    banner->requestRefreshAd();
    wait(0.5);
    EXPECT_FALSE(banner->isClosed());
    EXPECT_EQ(banner->presentationAlpha(), 1.0f);
}

TEST_F(BannerCycleTest, EachBannerHasItsOwnRecordAndControllerAndSameKindViewsAreReused) {
    server.answer(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::image(picture("one.png"), 1)}));
    auto first = showBanner();
    // The second banner gets a delegate of its own, so the fixture's delegate records the first
    // banner's notices alone.
    auto second = showBanner(std::make_shared<RecordingBannerDelegate>());
    wait();
    auto registry = ZT_ZentrelViewPropertiesHolder::current();
    EXPECT_TRUE(registry->hasPropertiesForView(first.get()));
    EXPECT_TRUE(registry->hasPropertiesForView(second.get()));
    EXPECT_NE(first->zentrelViewController(), second->zentrelViewController());
    auto imageView = first->adImageView();
    ASSERT_TRUE(imageView);

    server.answer(FakeAdServer::kAdRequest,
                  FakeAdServer::adAnswer({[&] {
                      // The picture is still 320x50, but the candidate asks for 300x50. The frame
                      // must follow the size in the ad and not that of the picture.
                      FakeAd a = FakeAd::image(picture("two.png", 0xc0392b), 2);
                      a.size = std::make_pair(300, 50);
                      return a;
                  }()}));
    wait(2.1);
    first->requestRefreshAd();
    wait();
    // The same view object as before has taken the new picture and the new frame.
    EXPECT_EQ(first->adImageView(), imageView);
    EXPECT_EQ(imageView->frame(), (platform::graphics::Rect{0, 0, 300, 50}));
    EXPECT_EQ(delegate->notices.back(), "received");
    EXPECT_EQ(delegate->count("size 300x50"), 1u);

    // Kept as a key for the lookup below and not dereferenced, since the banner is gone by then.
    const ZentrelView* gone = second.get();
    // The screen's view holds the banner as well, so it must be taken out there before dropping
    // the last reference here can destroy it.
    second->removeFromSuperview();
    second.reset();
    EXPECT_FALSE(registry->hasPropertiesForView(gone));
    EXPECT_TRUE(registry->hasPropertiesForView(first.get()));
}

TEST_F(BannerCycleTest, SettingTheSameDelegateAgainKeepsTheWrapper) {
    auto banner = showBanner();
    auto wrapper = banner->zentrelDelegateWrapper();
    // Compared by the delegate's identity: the same object keeps the wrapper, while another one
    // below gets a new wrapper.
    banner->setDelegate(delegate);
    EXPECT_EQ(banner->zentrelDelegateWrapper(), wrapper);
    banner->setDelegate(std::make_shared<RecordingBannerDelegate>());
    EXPECT_NE(banner->zentrelDelegateWrapper(), wrapper);
    // A null delegate is refused with an exception, both when it is set later and when a banner is
    // requested with it.
    EXPECT_THROW(banner->setDelegate(nullptr), platform::base::Exception);
    EXPECT_THROW(ZentrelView::requestAdWithDelegate(nullptr), platform::base::Exception);
}

// A size the server asks for is taken only within 1 to 2048 points a side:
// beyond, the banner would lie off screen or be larger than any screen, so
// the candidate fails and the next one shows in its place.
TEST_F(BannerCycleTest, ACandidateOfASizeOutsideOneTo2048PointsFails) {
    struct Row {
        const char* what;
        // When this is empty the candidate takes the answer's size, which two of the rows rely on.
        std::optional<std::pair<int, int>> own;  // the candidate's own size
        std::pair<int, int> answer;              // the answer's size
        bool shown;
    };
    // The rows lie on both sides of the upper limit: 2049 points fail and 2048 pass. At the lower
    // end 1 passes and 0 fails.
    const std::vector<Row> rows = {
        {"two billion each way", std::pair{2000000000, 2000000000}, {320, 50}, false},
        {"one point too wide", std::pair{2049, 50}, {320, 50}, false},
        {"negative", std::pair{-320, 50}, {320, 50}, false},
        {"the answer's size, too high", std::nullopt, {320, 4096}, false},
        {"the answer's size, none", std::nullopt, {0, 0}, false},
        {"the largest", std::pair{2048, 2048}, {320, 50}, true},
        {"the smallest", std::pair{1, 1}, {320, 50}, true},
    };
    auto banner = showBanner();
    wait();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakeAd sized = FakeAd::text("A sized ad", 17);
        sized.size = row.own;
        FakeAd fallback = FakeAd::text("The next ad", 18);
        // The fallback has a size of its own, because the rows with a bad answer size would
        // otherwise make it fail too.
        fallback.size = std::pair{320, 50};
        server.enqueue(FakeAdServer::kAdRequest,
                       FakeAdServer::adAnswer({sized, fallback}, row.answer.first, row.answer.second));
        // One banner serves all the rows, so the clock must pass the minimum interval before each
        // refresh.
        wait(2.1);
        banner->requestRefreshAd();
        wait();
        auto current = banner->currentAdData();
        ASSERT_TRUE(current);
        // The crid tells which candidate was taken: 17 is the sized one and 18 the one that
        // replaces it.
        EXPECT_EQ(current->crid, row.shown ? 17 : 18);
        auto frame = banner->adTextView()->frame();
        // Whichever candidate is shown, the frame stays within the limits: a row that fails leaves
        // the fallback's 320x50 here and not the size that was refused.
        EXPECT_GE(frame.width(), 1);
        EXPECT_LE(frame.width(), 2048);
        EXPECT_LE(frame.height(), 2048);
    }
}
