// Each outside network's adapter with its stand-in library and fake server:
// what the adapters answer their libraries, AdMob's ad at hand and its new
// banner after a failure, the Mobclix settings through the replaced bundle
// lookup, and Quattro's landing pages over the whole window.
#include <gtest/gtest.h>

#include "ads/mediation/Networks/TXA_AdmobController.h"
#include "ads/mediation/Networks/TXA_MobclixController.h"
#include "ads/mediation/Networks/TXA_QuattroController.h"
#include "ads/mediation/Other/SwizzleMethod.h"
#include "platform/adnetworks/AdmobBanner.h"
#include "platform/base/Log.h"
#include "platform/system/Bundle.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tests/mediation/MediationTestSupport.h"

using namespace tests;
using platform::base::Value;
using platform::graphics::Color;
using platform::system::Bundle;

namespace {

using NetworksTest = MediationTest;

// Checks run in two stages for every row: the spinner's style and motion are read before wait()
// lets the answer in, the request's parameters and the colours after it.
TEST_F(NetworksTest, TheAdmobAdapterAnswersItsLibrarysQuestionsFromTheInstruction) {
    networks.admob.answerAd("Admob ad");
    struct Row {
        const char* parameters;
        const char* publisherId;
        const char* testMode;
        platform::ui::ActivityIndicatorViewStyle spinner;
        std::optional<Color> background;  // none: no colour to the library
    };
    const auto white = platform::ui::ActivityIndicatorViewStyle::White;
    const auto gray = platform::ui::ActivityIndicatorViewStyle::Gray;
    // Without a debugMode the publisher id decides the test mode: "{}" falls back to the dummy id
    // and sends "1", while a lone pubID "a14" sends "0". A debugMode in the instruction wins over
    // both, even as the text "false" in the fifth row. A missing backColor gives opaque black, but
    // one that can't be read as a colour, "green", gives none.
    const std::vector<Row> rows = {
        {"{}", "thisisadummyid", "1", white, Color::fromRGBA(0, 0, 0, 1)},
        {R"({"pubID":"a14"})", "a14", "0", white, Color::fromRGBA(0, 0, 0, 1)},
        {R"({"pubID":"a14","debugMode":false})", "a14", "0", white, Color::fromRGBA(0, 0, 0, 1)},
        {R"({"pubID":"a14","debugMode":true})", "a14", "1", white, Color::fromRGBA(0, 0, 0, 1)},
        {R"({"debugMode":"false","greySpinner":true})", "thisisadummyid", "0", gray, Color::fromRGBA(0, 0, 0, 1)},
        {R"({"backColor":"#00ff00","greySpinner":false})", "thisisadummyid", "1", white, Color::fromRGBA(0, 1, 0, 1)},
        {R"({"backColor":"green"})", "thisisadummyid", "1", white, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.parameters);
        // The manager is used right after this without makeManager(), so restart() has to leave
        // one ready. The answer set before the loop must outlast it, as no row sets it again.
        restart();
        manager->showCustomAd("admob?" + std::string(row.parameters));
        auto admob = adapterFor<TXA_AdmobController>("admob");
        ASSERT_TRUE(admob);
        // spinner() and label() belong to the library's own banner type, hence the cast. A failed
        // ASSERT here ends the whole test, so later rows don't run.
        auto banner = std::dynamic_pointer_cast<platform::adnetworks::AdmobBanner>(admob->adView());
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->spinner()->style(), row.spinner);
        EXPECT_TRUE(banner->spinner()->isAnimating());
        wait();
        EXPECT_FALSE(banner->spinner()->isAnimating());
        EXPECT_EQ(networks.admob.lastParam("publisherId"), row.publisherId);
        EXPECT_EQ(networks.admob.lastParam("testMode"), row.testMode);
        // Both sides are optionals: for "green" the adapter must answer with no value at all,
        // which is not the same as black.
        EXPECT_EQ(admob->adBackgroundColor(), row.background);
        // Without a colour the library keeps its own.
        EXPECT_EQ(banner->backgroundColor(), row.background.value_or(Color::fromWhite(0.1f)));
        EXPECT_EQ(banner->label()->textColor(), Color::fromRGBA(1, 1, 1, 1));
    }
}

TEST_F(NetworksTest, AdmobReportsTheAdItHoldsAtOnceAndBuildsANewBannerAfterAFailure) {
    networks.admob.answerAd("Admob ad");
    makeManager();
    wait();
    manager->showCustomAd(instruction("admob"));
    wait();
    auto admob = adapterFor<TXA_AdmobController>("admob");
    ASSERT_TRUE(admob->hasAds());
    // The counts in this test add up from here to its end: 1 for the first ad, 2 and 3 for the
    // second instruction, 4 before the failure, 5 after the recovery.
    EXPECT_EQ(host->count("loaded admob"), 1u);

    // A second instruction while its ad shows: success before the fresh ad.
    manager->showCustomAd(instruction("admob"));
    // Nothing has waited since the instruction, so this report can only come from the ad already
    // held.
    EXPECT_EQ(host->count("loaded admob"), 2u);
    wait();
    EXPECT_EQ(host->count("loaded admob"), 3u);
    // Three reports but two requests: the one made at once cost no request.
    EXPECT_EQ(networks.admob.requests().size(), 2u);

    // A failure takes its banner out of the container at once.
    networks.admob.answerStatus(500);
    manager->showCustomAd(instruction("admob"));
    EXPECT_EQ(host->count("loaded admob"), 4u);  // the ad it still held
    wait();
    // The adapter still hands out the failed banner until the next instruction. Keeping the
    // pointer also keeps the object alive, so the comparison with the new banner below can't be
    // fooled by a reused address.
    auto failed = admob->adView();
    EXPECT_EQ(host->count("failed admob"), 1u);
    EXPECT_FALSE(failed->superview());
    EXPECT_TRUE(admob->recoversFromFailure());

    // The next instruction builds a new banner on top, opaque before its ad came.
    networks.admob.answerAd("Admob again");
    // Emptied so that the line looked for below must come from the next instruction.
    platform::base::Log::clear();
    manager->showCustomAd(instruction("admob"));
    EXPECT_TRUE(platform::base::Log::contains("Recovering from failure, new admob instance."));
    auto fresh = admob->adView();
    EXPECT_NE(fresh, failed);
    EXPECT_EQ(topmost(), fresh);
    EXPECT_EQ(fresh->alpha(), 1.0f);
    // Still 4: after the failure no ad is held, so nothing is reported until the new banner's
    // answer comes.
    EXPECT_EQ(host->count("loaded admob"), 4u);
    wait();
    EXPECT_EQ(host->count("loaded admob"), 5u);
    EXPECT_TRUE(device->isShowing("Admob again"));
}

TEST_F(NetworksTest, TheMobclixLibraryReadsItsSettingsThroughTheReplacedBundleLookup) {
    networks.mobclix.answerAd("Mobclix ad");
    // The log level 4 differs from the adapter's own 1, so the value read later tells which source
    // answered.
    Bundle::main()->setInfoDictionary({{"CFBundleIdentifier", Value("com.vorl.gallery")}, {"MCLogLevel", Value(4)}});
    makeManager();
    wait();
    auto lookup = [](const std::string& key) { return Bundle::main()->objectForInfoDictionaryKey(key); };
    // Before any instruction the property list answers.
    EXPECT_EQ(lookup("MCLogLevel"), Value(4));
    EXPECT_EQ(lookup("MCApplicationId"), std::nullopt);

    manager->showCustomAd(std::string(R"(mobclix?{"MCApplicationId":"mc-77","MCUseCoreLocation":"true"})"));
    wait();
    EXPECT_EQ(lookup("MCApplicationId"), Value("mc-77"));
    // The instruction names no log level, yet the answer is 1 and not the property list's 4: the
    // adapter's default goes before the list. MCNotifyUser is in neither place and gets its
    // default too, while a key foreign to the adapter, the bundle identifier, still comes from the
    // list.
    EXPECT_EQ(lookup("MCLogLevel"), Value(1));
    EXPECT_EQ(lookup("MCNotifyUser"), Value(false));
    EXPECT_EQ(lookup("CFBundleIdentifier"), Value("com.vorl.gallery"));
    // The text "true" reaches the library as that text.
    auto settings = platform::adnetworks::MobclixLibrary::settings();
    ASSERT_TRUE(settings && settings->useCoreLocation);
    EXPECT_EQ(*settings->useCoreLocation, Value("true"));
    EXPECT_EQ(networks.mobclix.lastParam("applicationId"), "mc-77");
    // The text "true" kept as text above still counts as yes in the request.
    EXPECT_EQ(networks.mobclix.lastParam("useLocation"), "1");
    EXPECT_EQ(networks.mobclix.lastParam("logLevel"), "1");
    // Every bundle of the class answers through the hook.
    auto nested = Bundle::atPath(device->dataDir().string());
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->objectForInfoDictionaryKey("MCApplicationId"), Value("mc-77"));

    // A second installation only says so; every lookup answers as before.
    platform::base::Log::clearStdout();
    // Called by hand, since the instruction above has already installed the hook. The two lookups
    // after it cover both paths: a key the hook answers itself and one it passes on.
    adapterFor<TXA_MobclixController>("mobclix")->setupNetwork();
    EXPECT_EQ(platform::base::Log::stdoutText(), "Error: failed to rename1");
    EXPECT_EQ(lookup("MCApplicationId"), Value("mc-77"));
    EXPECT_EQ(lookup("CFBundleIdentifier"), Value("com.vorl.gallery"));

    // A selector the class does not have, even by inheritance: nothing.
    platform::base::Log::clearStdout();
    SwizzleMethod(&Bundle::objectClass(), "noSuchLookup:",
                  platform::system::Implementation::of<Bundle::InfoLookupSig, Bundle>(
                      [](Bundle&, const std::string&, const std::string&) { return std::optional<Value>(); }),
                  std::string("HOOK_"));
    EXPECT_EQ(platform::base::Log::stdoutText(), "");
    // Neither the selector nor its prefixed name may be left behind on the class, which the whole
    // process shares.
    EXPECT_FALSE(Bundle::objectClass().respondsTo("noSuchLookup:"));
    EXPECT_FALSE(Bundle::objectClass().respondsTo("HOOK_noSuchLookup:"));
}

TEST_F(NetworksTest, QuattroStartsWithItsDefaultsAndShowsItsLandingPageOverTheWholeWindow) {
    web.on("GET", "/landing", Answer::text("<html><head><title>Vorl cards</title></head><body>Cards</body></html>"));
    networks.quattro.answerAd("Quattro ad", web.url("/landing"));
    makeManager();
    wait();
    // No "?" and no parameters, so everything checked below is a default.
    manager->showCustomAd(std::string("quattro"));
    wait(0.35);
    auto quattro = adapterFor<TXA_QuattroController>("quattro");
    ASSERT_TRUE(quattro);
    const std::vector<std::pair<std::string, std::string>> defaults = {
        {"publisherId", "thisisadummypublisherid"}, {"siteId", "thisisadummysiteid"}, {"adType", "0"},
        {"orientation", "1"}, {"testMode", "0"}, {"useLocation", "0"}};
    for (const auto& [name, value] : defaults) EXPECT_EQ(networks.quattro.lastParam(name), value) << name;
    EXPECT_EQ(quattro->section(), "thisisadummysectionid");
    ASSERT_EQ(topmost(), quattro->adView());

    // Taken before the tap, so the page must land in the window that was key already.
    auto key = platform::ui::Application::shared().keyWindow();
    tap(quattro->adView());
    // Reported at the tap, before the page has finished sliding up.
    EXPECT_EQ(host->count("presented quattro"), 1u);
    wait(0.5);  // the page slides up
    ASSERT_EQ(quattro->fullScreenView()->superview(), key);
    EXPECT_EQ(quattro->fullScreenView()->frame(), key->frame());
    EXPECT_EQ(quattro->fullScreenView()->backgroundColor(), Color::fromRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    // This text is the page's title, not its body, so it shows only once the landing page itself
    // has loaded.
    EXPECT_TRUE(device->isShowing("Vorl cards"));

    ASSERT_TRUE(device->tap("Done"));
    // The dismissal is likewise reported at once, while the page is still in the window.
    EXPECT_EQ(host->count("dismissed quattro"), 1u);
    // The two waits bracket the slide down: at 0.49 s the page is still in the window, at 0.49 +
    // 0.02 = 0.51 s it is gone.
    wait(0.49);
    EXPECT_TRUE(quattro->fullScreenView()->superview());
    wait(0.02);
    EXPECT_FALSE(quattro->fullScreenView()->superview());
    EXPECT_FALSE(device->isShowing("Vorl cards"));
}

}  // namespace
