/*
 * Exercises the delegate wrapper with two hand-written delegates: one answers just the required
 * getters, the other gives some answers set by the test and records some notices. Each test builds
 * a wrapper over a delegate and a view, then compares what the getters return or what the delegate
 * recorded. A custom ad travels through the main run loop, so a test that expects one has to turn
 * the loop before it looks. The colour test also goes through the process-wide colour manager,
 * which the wrapper asks before the delegate.
 */
#include "ads/serving/ZT_ZentrelDelegateWrapper.h"

#include <gtest/gtest.h>

#include "ads/serving/ZT_ColorManager.h"
#include "platform/base/AssertionHandler.h"
#include "platform/base/Exception.h"
#include "platform/base/RunLoop.h"
#include "platform/system/test/TestEnvironment.h"

using platform::base::Exception;
using platform::base::RunLoop;
using platform::graphics::Color;
using platform::graphics::Rgba;

namespace {

// The wrapper only hands its view on, so any distinct non-null identity serves.
std::shared_ptr<ZentrelView> someView() {
    // The pointer shares ownership of the int while posing as a view, so it stays non-null and
    // distinct as long as a copy lives. It must not be dereferenced, as no view object stands
    // behind it.
    auto anchor = std::make_shared<int>(0);
    return std::shared_ptr<ZentrelView>(anchor, reinterpret_cast<ZentrelView*>(anchor.get()));
}

// Answers the two required getters only.
struct MinimalDelegate : ZentrelDelegate {
    std::optional<std::string> getZone() override { return "zone-1"; }
    std::optional<std::string> publisherId() override { return "pub-1"; }
};

// Answers everything with what the test sets, and records the notices.
struct FullDelegate : MinimalDelegate {
    // An answer the test leaves unset is an empty optional, which the wrapper sees as nil.
    std::optional<std::string> placementAnswer, noTrackAnswer, ipAnswer;
    std::optional<std::vector<std::string>> sizesAnswer;
    std::optional<bool> closeAnswer;
    std::optional<ZentrelLocationCoordinate> locationAnswer;
    std::optional<Color> textColorAnswer;
    std::vector<std::string> notices;
    std::shared_ptr<ZentrelView> lastView;

    std::optional<std::string> placement() override { return placementAnswer; }
    std::optional<std::string> noTrack() override { return noTrackAnswer; }
    std::optional<std::string> ipAddress() override { return ipAnswer; }
    std::optional<std::vector<std::string>> adSizes() override { return sizesAnswer; }
    std::optional<bool> isCloseButtonVisible() override { return closeAnswer; }
    std::optional<ZentrelLocationCoordinate> locationInfo() override { return locationAnswer; }
    std::optional<Color> adTextColor() override { return textColorAnswer; }

    // A missing instruction is recorded as "custom (nil)", which keeps it apart from an empty
    // text.
    void showCustomAd(const std::optional<std::string>& i) override { notices.push_back("custom " + i.value_or("(nil)")); }
    void didReceiveAd(const std::shared_ptr<ZentrelView>& v) override {
        notices.push_back("received");
        lastView = v;
    }
    void requestWasThrottled() override { notices.push_back("throttled"); }
};

struct ZT_ZentrelDelegateWrapperTest : ::testing::Test {
    // Declared before the view, so it is built first and destroyed last.
    tests::TestEnvironment env;
    std::shared_ptr<ZentrelView> view = someView();
};
}  // namespace

TEST_F(ZT_ZentrelDelegateWrapperTest, ADelegateWithOnlyTheRequiredGettersGetsTheDefaults) {
    auto delegate = std::make_shared<MinimalDelegate>();
    ZT_ZentrelDelegateWrapper w(delegate, view);
    EXPECT_EQ(w.getPublisherId(), "pub-1");
    EXPECT_EQ(w.getZone(), "zone-1");
    EXPECT_EQ(w.getPlacement(), "");
    EXPECT_EQ(w.getAdSizes(), (std::vector<std::string>{"320x48", "320x24", "300x50", "250x50", "320x480"}));
    EXPECT_EQ(w.getNoTrack(), "0");
    EXPECT_EQ(w.getDebugFlags(), "0");
    EXPECT_EQ(w.getIpAddress(), "");
    EXPECT_FALSE(w.getIsCloseButtonVisible());
    EXPECT_FALSE(w.getLocationInfo());
    EXPECT_FALSE(w.getSearchString() || w.getGender() || w.getAreaCode() || w.getPostalCode() || w.getCrParms() ||
                 w.getPubTargeting() || w.getDateOfBirth() || w.getKeywords() || w.getCategory());
    EXPECT_EQ(w.getAdTextColor().rgba(), (Rgba{1, 1, 1, 1}));
    EXPECT_EQ(w.getAdBackgroundColor().rgba(), (Rgba{0, 0, 0, 1}));
    // Notices it does not implement go nowhere.
    w.callDidReceiveAd();
    w.callDidFailToReceiveAd();
    w.callRequestWasThrottled();
    w.callAdSizeChanged({320, 50});
    w.callShowCustomAd(std::string("admob?{}"));
    // The custom ad notice was only queued above; the loop has to turn once for it to reach the
    // delegate within this test.
    RunLoop::main().runOnce();
}

TEST_F(ZT_ZentrelDelegateWrapperTest, AnswersAreUsedAsGivenAndNilFallsBack) {
    auto d = std::make_shared<FullDelegate>();
    ZT_ZentrelDelegateWrapper w(d, view);
    // The wrapper already exists when the answers are set, so the checks also show that a getter
    // asks the delegate at the time of the call.
    d->sizesAnswer = std::vector<std::string>{};
    d->placementAnswer = "";
    d->noTrackAnswer = "1";
    d->ipAnswer = "10.0.0.1";
    EXPECT_TRUE(w.getAdSizes().empty());  // an empty list is sent, not the default one
    EXPECT_EQ(w.getPlacement(), "");
    EXPECT_EQ(w.getNoTrack(), "1");
    EXPECT_EQ(w.getIpAddress(), "10.0.0.1");

    // The first pair names its type and the braced ones take it over. No answer at all counts as
    // not visible, the same as false.
    for (auto [answer, visible] : {std::pair{std::optional<bool>(), false}, {false, false}, {true, true}}) {
        d->closeAnswer = answer;
        EXPECT_EQ(w.getIsCloseButtonVisible(), visible);
    }

    d->locationAnswer = ZentrelLocationCoordinate{37.33182, -122.03118};
    // The last decimals show the rounding: neighbouring floats near 122 lie about 0.0000076 apart,
    // so -122.03118 prints as -122.031181.
    EXPECT_EQ(w.getLocationInfo(), "37.331821, -122.031181");
}

TEST_F(ZT_ZentrelDelegateWrapperTest, TheServersColoursComeFirst) {
    auto d = std::make_shared<FullDelegate>();
    ZT_ZentrelDelegateWrapper w(d, view);
    d->textColorAnswer = Color::fromRGBA(0, 1, 0, 1);
    EXPECT_EQ(w.getAdTextColor().rgba(), (Rgba{0, 1, 0, 1}));

    // This map sets the text colour alone. The background stays at the default black, because this
    // delegate gives no background colour either.
    ZT_ColorManager::current()->handleColorCollection(ZT_Map{{"bd", ZT_Value::text("FF0000")}});
    EXPECT_EQ(w.getAdTextColor().rgba(), (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(w.getAdBackgroundColor().rgba(), (Rgba{0, 0, 0, 1}));

    // A later answer without colours gives the delegate's colour back.
    ZT_ColorManager::current()->handleColorCollection(ZT_Map{});
    EXPECT_EQ(w.getAdTextColor().rgba(), (Rgba{0, 1, 0, 1}));
}

TEST_F(ZT_ZentrelDelegateWrapperTest, ACustomAdReachesTheDelegateOnlyAfterTheCallerReturns) {
    auto d = std::make_shared<FullDelegate>();
    ZT_ZentrelDelegateWrapper w(d, view);
    // The calls are made from inside a main run loop step, which makes this lambda the caller that
    // has to return first. Capturing by reference works because the loop runs it before the test
    // function ends.
    RunLoop::main().post([&] {
        w.callShowCustomAd(std::string("admob?{\"publisherId\":\"x\"}"));
        w.callDidReceiveAd();
        d->notices.push_back("caller done");
    });
    RunLoop::main().runOnce();
    // The received notice is delivered directly, while the custom ad, though called first, waits
    // until the step is over. A single turn of the loop covers both the step and what it posted.
    EXPECT_EQ(d->notices,
              (std::vector<std::string>{"received", "caller done", "custom admob?{\"publisherId\":\"x\"}"}));
    EXPECT_EQ(d->lastView, view);
}

TEST_F(ZT_ZentrelDelegateWrapperTest, ADelegateThatHasGoneHearsNothing) {
    auto d = std::make_shared<FullDelegate>();
    ZT_ZentrelDelegateWrapper w(d, view);
    w.callShowCustomAd(std::string("quattro?{}"));
    // This drops the only owner, since the wrapper holds the delegate weakly. The notice queued
    // before it then finds nobody.
    d.reset();
    RunLoop::main().runOnce();
    w.callRequestWasThrottled();
    EXPECT_EQ(w.getPlacement(), "");
    EXPECT_FALSE(w.getPublisherId());
}

TEST_F(ZT_ZentrelDelegateWrapperTest, NilDelegateOrViewIsRefused) {
    // Gives back the reason of the exception, or an empty text when nothing was thrown, so a
    // missing check shows up as a failed comparison.
    auto reasonOf = [](auto make) -> std::string {
        try {
            make();
        } catch (const Exception& e) {
            return e.reason();
        }
        return "";
    };
    EXPECT_EQ(reasonOf([&] { ZT_ZentrelDelegateWrapper(nullptr, view); }), "The argument 'delegate' cannot be nil.");
    EXPECT_EQ(reasonOf([&] { ZT_ZentrelDelegateWrapper(std::make_shared<MinimalDelegate>(), nullptr); }),
              "The argument 'view' cannot be nil.");
}
