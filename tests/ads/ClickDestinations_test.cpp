// A tap on a banner: the click report, and what its answer opens for each
// destination type (browser, call, movie, another application), with the
// hostile answers a server could send.
#include <gtest/gtest.h>

#include "ads/serving/ZT_AdImageView.h"
#include "ads/serving/ZT_AdTextView.h"
#include "ads/serving/ZT_CustomAdViewBase.h"
#include "ads/serving/ZT_DestinationTypeView.h"
#include "ads/serving/ZT_FullScreenView.h"
#include "ads/serving/ZT_WebBrowserView.h"
#include "platform/base/Log.h"
#include "platform/media/test/MediaTestSupport.h"
#include "platform/system/Files.h"
#include "platform/system/PropertyList.h"
#include "platform/system/SystemUrls.h"
#include "platform/system/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/MoviePlayerController.h"
#include "platform/ui/WebView.h"
#include "tests/ads/AdViewsTestSupport.h"

using namespace tests;
using platform::ui::MoviePlayerController;

namespace {

// Each test follows the same path: bannerLeadingTo prepares the ad and the click answer and shows
// the banner, the test taps it, and noticesSinceTap gives what the delegate heard from then on.
struct ClickTest : AdViewsTest {
    // A copy of the delegate's notices taken once the banner is up. Its size serves as the
    // starting offset in noticesSinceTap, which relies on notices only ever being appended.
    std::vector<std::string> noticesBeforeTap;
    // Where video and sound destinations lead: clips made for the test.
    FakeServer media;
    void SetUp() override {
        AdViewsTest::SetUp();
        // SetUp runs before each test, so the clips are static: they are made once and reused.
        static const std::string clip = tests::makeWebm();
        static const std::string tone = tests::makeOggSound(1.0);
        media.on("GET", "/clip.webm", Answer::text(clip));
        media.on("GET", "/tone.ogg", Answer::text(tone));
        // The same clip under a second path lets a test start a player whose address differs from
        // the banner's own.
        media.on("GET", "/other.webm", Answer::text(clip));
    }

    // A banner showing a text ad of the destination type whose click leads
    // to `location`.
    std::shared_ptr<ZentrelView> bannerLeadingTo(int destType, std::optional<std::string> location,
                                                 std::vector<std::pair<std::string, std::string>> cookies = {}) {
        FakeAd ad = FakeAd::text("Tap me", 7);
        ad.destType = destType;
        ad.clkData = "clk-7";
        // The ad has to be queued before the banner is shown, since showing it leads to the ad
        // request.
        server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({ad}));
        server.answer(FakeAdServer::kClick, FakeAdServer::clickAnswer(std::move(location), cookies));
        auto banner = showBanner();
        wait();
        // This is an EXPECT because gtest's ASSERT macros return without a value and so cannot be
        // used in a function that returns the banner.
        EXPECT_TRUE(banner->adTextView()) << "no text banner";
        noticesBeforeTap = delegate->notices;
        return banner;
    }
    std::vector<std::string> noticesSinceTap() const {
        return {delegate->notices.begin() + static_cast<long>(noticesBeforeTap.size()), delegate->notices.end()};
    }
    static std::string page(const std::string& title, const std::string& body = "") {
        return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
    }
    // The spinner of a text banner turns while its click is reported.
    static bool spinning(const ZentrelView& banner) { return banner.adTextView()->activityIndicator()->isAnimating(); }
};

}  // namespace

TEST_F(ClickTest, AnotherApplicationOpensOnlyWebAndStoreAddresses) {
    // The setting is a comma-separated list. The rows below show that the space after the comma is
    // dropped, that case is ignored (SHOP matches shop) and that a scheme must match as a whole
    // (market-xy is not market-x).
    platform::system::Settings::set("ads.storeSchemes", "market-x, shop");
    struct Row {
        int destType;
        std::string location;
        bool opened;
    };
    // The types here are ones that hand the address to the system, including 12 and -3, which have
    // no handling of their own. What decides is the address: http or https with a host, or a
    // listed store scheme.
    const std::vector<Row> rows = {
        {2, "http://store.example/app/1", true},   {6, "https://music.example/album", true},
        {0, "http://unknown.example/", true},      {8, "http://feed.example/rss", true},
        {9, "https://buy.example/item", true},     {12, "http://other.example/", true},
        {-3, "http://negative.example/", true},    {2, "market-x://app/17", true},
        {6, "SHOP://album/2", true},               {2, "tel:1", false},
        {2, "file:///etc/passwd", false},          {6, "sms:1", false},
        {0, "mailto:someone@example.com", false},  {8, "tt://catalog", false},
        {9, "otherapp://open?x=1", false},         {0, "javascript:alert(1)", false},
        {2, "http:no-host", false},                {2, "not an address", false},
        {6, "market-xy://app/1", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.destType) + " " + row.location);
        // The device keeps the addresses it was asked to open, so the list is emptied for each row
        // to be judged alone.
        platform::system::SystemUrls::clear();
        auto banner = bannerLeadingTo(row.destType, row.location);
        tap(banner);
        EXPECT_TRUE(spinning(*banner));
        wait(0.5);
        EXPECT_FALSE(spinning(*banner));
        EXPECT_EQ(device->systemUrls(), row.opened ? std::vector<std::string>{row.location} : std::vector<std::string>{});
        EXPECT_TRUE(noticesSinceTap().empty());
        EXPECT_TRUE(ZT_Window::openWindows().empty());
        banner->removeFromSuperview();
    }
    // The address comes only with the answer to the click report, so refused rows are reported
    // just like the opened ones. It is an ASSERT because the first click is read next.
    ASSERT_EQ(clicks().size(), rows.size());
    EXPECT_EQ(member(clicks()[0], "encData"), "clk-7");
    EXPECT_EQ(clicks()[0].body.member("data")->member("noTrack")->integer(), 0);  // a number in a click report
}

TEST_F(ClickTest, WebSiteAndTwitterOpenOnlyWebPagesInTheBrowser) {
    web.on("GET", "/landing", Answer::html(page("Landing page")));
    // Both types take the same path: a window inside the application, announced to the delegate
    // when it opens and again when Done has closed it, with nothing handed to the system.
    for (int destType : {1, 7}) {
        SCOPED_TRACE(destType);
        auto banner = bannerLeadingTo(destType, web.url("/landing"));
        tap(banner);
        wait(1.5);
        EXPECT_EQ(noticesSinceTap(), std::vector<std::string>{"will display"});
        ASSERT_EQ(ZT_Window::openWindows().size(), 1u);
        EXPECT_TRUE(device->isShowing("Landing page"));
        EXPECT_TRUE(device->systemUrls().empty());
        ASSERT_TRUE(device->tap("Done"));
        wait(1.5);
        EXPECT_EQ(noticesSinceTap(), (std::vector<std::string>{"will display", "dismissed"}));
        EXPECT_TRUE(ZT_Window::openWindows().empty());
        banner->removeFromSuperview();
    }
    // With a refused address the window is never created, so the delegate must not hear "will
    // display" either; an application that pauses itself on that notice would get no "dismissed"
    // to resume on.
    for (const char* location : {"file:///etc/passwd", "javascript:alert(1)", "tt://catalog", "about:blank"}) {
        SCOPED_TRACE(location);
        auto banner = bannerLeadingTo(1, std::string(location));
        tap(banner);
        wait(1.5);
        EXPECT_TRUE(noticesSinceTap().empty());
        EXPECT_TRUE(ZT_Window::openWindows().empty());
        EXPECT_TRUE(device->systemUrls().empty());
        banner->removeFromSuperview();
    }
}

TEST_F(ClickTest, ACallIsOfferedAndDialledOnlyForANumber) {
    auto banner = bannerLeadingTo(5, std::string("+1 (555) 010-9999"), {{"call-cookie", "c-1"}});
    tap(banner);
    // The alert is already up when the tap returns, so it is read without waiting.
    auto alert = platform::ui::Application::shared().visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Call");
    EXPECT_EQ(alert->message(), "Are you sure you want to call number +1 (555) 010-9999?");
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"Cancel", "Call"}));
    wait(0.5);
    EXPECT_FALSE(spinning(*banner));  // the report ended when the alert showed
    ASSERT_TRUE(device->alert("Cancel"));
    EXPECT_TRUE(device->systemUrls().empty());

    // The answer's cookies were kept, whatever the user chose.
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::text("next", 8)}));
    wait(2);
    banner->requestRefreshAd();
    wait();
    // The cookie came with the click answer, and the next ad request has to carry it back,
    // although the call itself was cancelled.
    EXPECT_NE(adRequests().back().request.body.find(R"("name":"call-cookie")"), std::string::npos);

    auto second = bannerLeadingTo(5, std::string("+1 (555) 010-9999"));
    tap(second);
    ASSERT_TRUE(device->alert("Call"));
    // The number is percent-encoded for the address: the space becomes %20 and the brackets %28
    // and %29, while the digits, the plus and the hyphen stay as they are.
    EXPECT_EQ(device->systemUrls(), std::vector<std::string>{"tel://+1%20%28555%29%20010-9999"});
    EXPECT_TRUE(noticesSinceTap().empty());
}

TEST_F(ClickTest, ANumberWithOtherCharactersShowsNoCallAlert) {
    // Each entry fails in its own way: letters or separators among the digits, a scheme in front,
    // an empty string, and lastly punctuation without a single digit.
    for (const char* number : {"1/2?x", "tel:1", "555 0100; rm", "", "+-() #"}) {
        SCOPED_TRACE(number);
        auto banner = bannerLeadingTo(5, std::string(number));
        tap(banner);
        wait(0.5);
        EXPECT_FALSE(platform::ui::Application::shared().visibleAlert());
        // A refused number must still end the report, or the spinner would go on turning in place
        // of the icon.
        EXPECT_FALSE(spinning(*banner));
        banner->removeFromSuperview();
    }
    EXPECT_TRUE(device->systemUrls().empty());
}

TEST_F(ClickTest, VideoAndAudioPlayWithTheDefaultPreferencesAndOnlyTheirOwnEndIsHeard) {
    struct Destination {
        int destType;
        std::string path;
        double seconds;
    } destinations[] = {{3, "/clip.webm", 2.0}, {4, "/tone.ogg", 1.0}};
    for (const auto& d : destinations) {
        SCOPED_TRACE(d.destType);
        auto banner = bannerLeadingTo(d.destType, media.url(d.path));
        tap(banner);
        auto player = MoviePlayerController::current();
        ASSERT_TRUE(player);
        // The text view holds the very player that is current, which is how it can tell its own
        // player's end from another's.
        EXPECT_EQ(banner->adTextView()->moviePlayer(), player);
        EXPECT_EQ(player->contentURL(), media.url(d.path));
        // Nothing has been stored in the preferences, so both modes are 0 and the background is
        // black.
        EXPECT_EQ(player->scalingMode(), 0);
        EXPECT_EQ(player->movieControlMode(), 0);
        EXPECT_EQ(player->backgroundColor(), platform::graphics::Color::black());
        EXPECT_EQ(noticesSinceTap(), std::vector<std::string>{"will display"});

        // Another player's end (another banner's, another network's) is not this one's.
        auto foreign = MoviePlayerController::create(media.url("/other.webm"));
        // Starting and finishing the second player makes it send its own end notice while the
        // banner's movie is still running.
        foreign->play();
        foreign->finishPlayback();
        wait(0.5);
        EXPECT_EQ(noticesSinceTap(), std::vector<std::string>{"will display"});
        EXPECT_TRUE(player->isPlaying());
        // The comparison ties the two cases together: there must be a frame for type 3 and none
        // for type 4.
        EXPECT_EQ(player->currentFrame() != nullptr, d.destType == 3) << "video shows frames, sound does not";
        EXPECT_TRUE(device->expect("Done"));

        // Its own end, when the stream has played to its end.
        wait(d.seconds);
        // The waits add up to more than the stream needs: for the one-second tone, 0.5 from before
        // plus 1.0. The notices then hold one dismissal, with no tap on Done.
        EXPECT_EQ(noticesSinceTap(), (std::vector<std::string>{"will display", "dismissed"}));
        EXPECT_EQ(player->initialPlaybackTime(), 1000000);
        // The test still holds a reference to the player, so this shows that it was given up as
        // the current one and not merely destroyed.
        EXPECT_FALSE(MoviePlayerController::current());
        EXPECT_FALSE(device->expect("Done"));
        banner->removeFromSuperview();
    }
    // An address no player takes plays nothing and tells nobody.
    auto banner = bannerLeadingTo(3, std::string("no address"));
    tap(banner);
    wait(0.5);
    EXPECT_FALSE(MoviePlayerController::current());
    EXPECT_TRUE(noticesSinceTap().empty());
    EXPECT_FALSE(spinning(*banner));
}

TEST_F(ClickTest, AVideoThatCannotPlayEndsAsAMovieAndIsDismissed) {
    auto banner = bannerLeadingTo(3, media.url("/missing.webm"));
    tap(banner);
    // Polls for at most 20 * 0.1 = 2 seconds and stops as soon as both notices are in. The failure
    // is known only after the movie was announced, so "will display" has to be followed by
    // "dismissed".
    for (int i = 0; i < 20 && noticesSinceTap().size() < 2; ++i) wait(0.1);
    EXPECT_EQ(noticesSinceTap(), (std::vector<std::string>{"will display", "dismissed"}));
    EXPECT_TRUE(platform::base::Log::contains("the server answered 404"));
    EXPECT_FALSE(MoviePlayerController::current());
}

TEST_F(ClickTest, TheEndOfAMovieIsHeardOnceWithTwoBannerKindsAndTwoBanners) {
    auto image = server.servePicture("/pictures/movie.png", FakeAdServer::pngPicture(320, 50, 0x303030, "Trailer"));
    auto banner = bannerLeadingTo(3, media.url("/clip.webm"));
    FakeAd imageAd = FakeAd::image(image, 9);
    imageAd.destType = 3;
    // The image ad needs no click answer of its own: the one set by bannerLeadingTo still leads to
    // the clip.
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({imageAd}));
    wait(2.1);
    banner->requestRefreshAd();
    wait();
    // After the refresh the banner holds a text view and an image view at once. Both could react
    // to the end of one movie, which is the doubled notice this test is after.
    ASSERT_TRUE(banner->adTextView());
    ASSERT_TRUE(banner->adImageView());
    auto other = std::make_shared<RecordingBannerDelegate>();
    server.enqueue(FakeAdServer::kAdRequest, FakeAdServer::adAnswer({FakeAd::text("The other banner", 10)}));
    auto second = showBanner(other);
    // The second banner is moved down so that it does not cover the first one, which is about to
    // be tapped.
    second->setFrame({0, 300, 320, 50});
    wait();
    ASSERT_TRUE(second->adTextView());

    // The count is taken afresh here because noticesBeforeTap dates from before the refresh, and
    // the refresh may have added notices.
    std::size_t before = delegate->notices.size();
    tap(banner);
    ASSERT_TRUE(device->tap("Done"));
    std::vector<std::string> heard(delegate->notices.begin() + static_cast<long>(before), delegate->notices.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"will display", "dismissed"}));
    EXPECT_EQ(other->count("dismissed"), 0u);
}

TEST_F(ClickTest, MoviePreferencesOutsideTheirRangeCountAsZero) {
    auto& defaults = platform::system::UserDefaults::standard();
    struct Row {
        std::optional<int> scaling, control, colour;
        int wantScaling, wantControl;
        platform::graphics::Color wantColour;
    };
    using platform::graphics::Color;
    // The rows stand on both sides of each limit: scaling 3 is kept and 4 is not, control 2 is
    // kept and 3 is not, colour 14 is clear and 15 falls back to black. Negative numbers count as
    // zero too.
    const std::vector<Row> rows = {
        {2, 1, 5, 2, 1, Color::red()},
        {3, 2, 14, 3, 2, Color::clear()},
        {4, 3, 15, 0, 0, Color::black()},
        {99, 99, 99, 0, 0, Color::black()},
        {-1, -5, -1, 0, 0, Color::black()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.colour.value_or(-100));
        // The fields are optional but are read without a check, so each row has to fill in all
        // three.
        defaults.setInteger(kScalingModeKey, *row.scaling);
        defaults.setInteger(kControlModeKey, *row.control);
        defaults.setInteger(kBackgroundColorKey, *row.colour);
        auto player = MoviePlayerController::create("http://media.example/a.mp4");
        // The preferences are applied to a player that never starts, by a view without a banner,
        // so no click or network is involved.
        platform::ui::make<ZT_AdTextView>()->setMoviePlayerUserSettings(player);
        EXPECT_EQ(player->scalingMode(), row.wantScaling);
        EXPECT_EQ(player->movieControlMode(), row.wantControl);
        EXPECT_EQ(player->backgroundColor(), row.wantColour);
    }
}

TEST_F(ClickTest, TheSettingsBundleGivesTheMoviePreferencesTheUserHasNotSet) {
    platform::system::TemporaryFolder bundle("ads-settings-bundle");
    std::string folder = platform::system::Files::join(bundle.path(), "Settings.bundle");
    platform::system::Files::createDirectories(folder);
    using platform::base::Dictionary;
    using platform::base::Value;
    // Each entry pairs a preference key with the value that holds until the user picks one. The
    // volume entry is not a movie preference and must do no harm.
    platform::base::Array specifiers = {
        Dictionary{{"Key", Value("scalingMode")}, {"DefaultValue", Value(1)}},
        Dictionary{{"Key", Value("controlMode")}, {"DefaultValue", Value(2)}},
        Dictionary{{"Key", Value("backgroundColor")}, {"DefaultValue", Value(14)}},
        Dictionary{{"Key", Value("volume")}, {"DefaultValue", Value(7)}},
    };
    ASSERT_TRUE(platform::system::PropertyList::write(platform::system::Files::join(folder, "Root.plist"),
                                                      Value(Dictionary{{"PreferenceSpecifiers", Value(specifiers)}})));
    // The main path is set before the preferences are applied, because that call is what looks for
    // Settings.bundle beneath it.
    platform::system::Bundle::setMainPath(bundle.path());
    auto player = MoviePlayerController::create("http://media.example/a.mp4");
    auto view = platform::ui::make<ZT_AdTextView>();
    view->setMoviePlayerUserSettings(player);
    EXPECT_EQ(player->scalingMode(), 1);
    EXPECT_EQ(player->movieControlMode(), 2);
    EXPECT_EQ(player->backgroundColor(), platform::graphics::Color::clear());

    // Once the user has set the scaling mode, the bundle is not read.
    platform::system::UserDefaults::standard().setInteger(kScalingModeKey, 2);
    view->setMoviePlayerUserSettings(player);
    EXPECT_EQ(player->scalingMode(), 2);
    // The scaling mode alone decides whether the bundle counts. The control mode and colour
    // therefore fall to 0 and black instead of the bundle's 2 and 14, which also shows that the
    // first call did not store them as the user's own.
    EXPECT_EQ(player->movieControlMode(), 0);
    EXPECT_EQ(player->backgroundColor(), platform::graphics::Color::black());
}

TEST_F(ClickTest, AFailedOrUnreadableClickAnswerOpensNothingAndBringsTheIconBack) {
    const std::vector<std::pair<const char*, Answer>> answers = {
        {"server error", Answer::text("down", 500)},
        {"not JSON", Answer::text("<html>oops</html>")},
        {"no location", FakeAdServer::clickAnswer(std::nullopt)},
    };
    for (const auto& [what, answer] : answers) {
        SCOPED_TRACE(what);
        auto banner = bannerLeadingTo(1, std::nullopt);
        // This has to follow bannerLeadingTo, which sets a click answer itself and would overwrite
        // this one.
        server.answer(FakeAdServer::kClick, answer);
        tap(banner);
        wait(0.4);
        // The spinner is still turning after 0.4 seconds and gone at 0.5, even though the answer
        // failed at once: a quick failure does not cut it short.
        EXPECT_TRUE(spinning(*banner));
        wait(0.1);
        EXPECT_FALSE(spinning(*banner));
        EXPECT_FALSE(banner->adTextView()->destinationTypeView()->isHidden());
        // Were this flag left set, the banner would ignore every later tap.
        EXPECT_FALSE(banner->adTextView()->isReportingClick());
        EXPECT_TRUE(ZT_Window::openWindows().empty());
        EXPECT_TRUE(noticesSinceTap().empty());
        banner->removeFromSuperview();
    }
    // The failures have to be handled as ordinary results, not as exceptions caught further up and
    // logged. The whole log is printed if one turns up.
    EXPECT_EQ(log().find("Zentrel: Caught"), std::string::npos) << log();
}

TEST_F(ClickTest, TapsWhileAReportIsOnItsWayAreIgnored) {
    web.on("GET", "/landing", Answer::html(page("Landing page")));
    auto banner = bannerLeadingTo(1, web.url("/landing"));
    auto view = banner->adTextView();
    // Two taps before the run loop turns: the second comes while the first
    // report is on its way.
    auto f = banner->screenFrame();
    auto& app = platform::ui::Application::shared();
    // The touches are sent straight to the application, both within one turn of the run loop, so
    // no answer can arrive between the two taps.
    for (int i = 0; i < 2; ++i) {
        app.sendTouch(platform::ui::TouchPhase::Began, {f.midX(), f.midY()}, 0);
        app.sendTouch(platform::ui::TouchPhase::Ended, {f.midX(), f.midY()}, 0);
    }
    EXPECT_TRUE(view->isReportingClick());
    wait(1.5);
    EXPECT_EQ(clicks().size(), 1u);
    EXPECT_EQ(ZT_Window::openWindows().size(), 1u);
    EXPECT_EQ(delegate->count("will display"), 1u);
    // The flag falls when the report is done, although the browser window it opened is still
    // showing.
    EXPECT_FALSE(view->isReportingClick());
}

TEST_F(ClickTest, TheHighlightShowsWhileAFingerIsDownAndGoesWithACancelledTouch) {
    auto banner = bannerLeadingTo(2, std::string("http://store.example/app/1"));
    auto view = banner->adTextView();
    auto centre = banner->screenFrame();
    platform::graphics::Point p{centre.midX(), centre.midY()};
    platform::ui::Input::touchDown(p);
    EXPECT_FALSE(view->coverView()->isHidden());
    // A cancelled touch removes the highlight at once, and no click report may follow it.
    platform::ui::Input::touchCancel();
    EXPECT_TRUE(view->coverView()->isHidden());
    wait();
    EXPECT_TRUE(clicks().empty());

    // A drag is no tap: off the banner, or along it beyond the slop (and
    // back); a finger that wanders less is.
    struct Row {
        const char* what;
        platform::graphics::Point start;
        std::vector<platform::graphics::Point> path;
        bool click;
    };
    // The banner's bottom edge on the screen. The row that starts 3 points above it and ends 6
    // below moves only 9 points, so its refusal comes from where the finger lifts and not from the
    // distance.
    const float foot = view->screenFrame().maxY();
    // A shift of 5 by 5 points is about 7 and still a tap, while 60 points is a drag. Coming back
    // does not undo the drag, so the view has to remember that the finger once went too far.
    const std::vector<Row> rows = {
        {"ends outside", p, {{p.x, 100}}, false},
        {"along the banner", p, {{p.x + 60, p.y}}, false},
        {"away and back", p, {{p.x + 60, p.y}, p}, false},
        // Within the slop, but it lifts off the banner.
        {"from 3 points inside its foot to 6 points below", {p.x, foot - 3}, {{p.x, foot + 6}}, false},
        {"within the slop", p, {{p.x + 5, p.y + 5}}, true},
    };
    // The clicks are never cleared between rows, so the expected number is a running total.
    std::size_t expected = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        platform::ui::Input::touchDown(row.start);
        // All points but the last are sent as moves, and the last is where the finger lifts. A
        // path of one point therefore has no move before the lift, and a path must not be empty.
        for (std::size_t i = 0; i + 1 < row.path.size(); ++i) platform::ui::Input::touchMove(row.path[i]);
        platform::ui::Input::touchUp(row.path.back());
        EXPECT_TRUE(view->coverView()->isHidden());
        // The wait also matters for the rows without a click: it gives a wrongly sent report time
        // to be counted.
        wait(1);
        if (row.click) ++expected;
        EXPECT_EQ(clicks().size(), expected);
    }
}
