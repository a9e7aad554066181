#include "platform/toolkit/Navigator.h"

#include "platform/base/ResetRegistry.h"
#include "platform/system/SystemUrls.h"
#include "platform/system/UserDefaults.h"
#include "platform/toolkit/ModelViewController.h"
#include "platform/toolkit/test/ToolkitTestSupport.h"
#include "platform/toolkit/WebViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace platform::toolkit {
namespace {

using tests::ToolkitTest;

// This screen and the next differ only in class name, which is what stackClasses and the case
// table tell them apart by.
struct HomeScreen : BaseViewController {
    std::string className() const override { return "HomeScreen"; }
};
struct PhotoScreen : BaseViewController {
    std::string className() const override { return "PhotoScreen"; }
};

// A model that only records what it is asked to load.
struct RecordingModel : Model {
    std::vector<std::pair<int, bool>> loads;
    void load(int policy, bool more) override { loads.emplace_back(policy, more); }
};
struct ModelScreen : ModelViewController {
    // Held by the screen as well as set as its model, so a test can read the recorded loads
    // directly.
    std::shared_ptr<RecordingModel> recording = std::make_shared<RecordingModel>();
    void createModel() override { setModel(recording); }
    // The screen asks for no load of its own accord, so an entry in loads comes from a reload.
    bool shouldLoad() override { return false; }
};

class NavigatorTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        nav = Navigator::shared();
        auto& map = nav->urlMap();
        // Registered first, yet the exact routes below still win: the catch-all does not depend on
        // the order of registration.
        map.from<WebViewController>("*");
        map.from<HomeScreen>("tt://catalog");
        map.from<PhotoScreen>("tt://photoTest1");
        map.from<ModelScreen>("tt://model");
    }
    std::vector<std::string> stackClasses() {
        std::vector<std::string> out;
        // Before the first opening there is no root, and the list is empty.
        if (auto root = nav->rootViewController())
            for (auto& c : root->viewControllers()) out.push_back(c->className());
        return out;
    }
    std::shared_ptr<Navigator> nav;
};

TEST_F(NavigatorTest, FirstScreenBecomesRootLaterOnesArePushed) {
    auto home = nav->openURLAnimated("tt://catalog", false);
    ASSERT_TRUE(home);
    EXPECT_EQ(nav->window()->rootViewController(), nav->rootViewController());
    EXPECT_TRUE(nav->window()->isKeyWindow());
    auto photo = nav->openURLAnimated("tt://photoTest1", true);
    ASSERT_TRUE(photo);
    // The animated flag of the opening has reached the push.
    EXPECT_TRUE(nav->rootViewController()->lastTransitionAnimated());
    EXPECT_EQ(stackClasses(), (std::vector<std::string>{"HomeScreen", "PhotoScreen"}));
    // Each opening builds a new screen.
    auto again = nav->openURLAnimated("tt://photoTest1", false);
    EXPECT_NE(again, photo);
    // The same URL appears twice because each screen has its own entry, even when the text is
    // equal.
    EXPECT_EQ(nav->stackURLs(), (std::vector<std::string>{"tt://catalog", "tt://photoTest1", "tt://photoTest1"}));
}

TEST_F(NavigatorTest, OpenFlowOutcomes) {
    struct Case {
        std::string url;
        std::string screen;  // class pushed; "" for none
        std::string handedToSystem;
        std::string webURL;  // URL the web page screen received
        bool answered;       // what opensScreenFor says beforehand
    };
    const std::vector<Case> cases = {
        {"#top", "HomeScreen", "", "", true},  // on the current screen, tt://catalog
        {"tt://photoTest1", "PhotoScreen", "", "", true},
        {"TT://photoTest1", "PhotoScreen", "", "", true},
        {"mailto:support@example.invalid", "", "mailto:support@example.invalid", "", false},
        {"tel:555", "", "tel:555", "", false},
        {"sms:555", "", "sms:555", "", false},
        {"otherapp://store/page", "", "otherapp://store/page", "", false},
        {"ftp://127.0.0.1/file", "", "ftp://127.0.0.1/file", "", false},
        // The catch-all's web page screen, which loads no such address.
        {"tt://download", "WebViewController", "", "tt://download", false},
        {"http://127.0.0.1:9/page.html", "WebViewController", "", "http://127.0.0.1:9/page.html", true},
        {"127.0.0.1:9/page.html", "WebViewController", "", "http://127.0.0.1:9/page.html", true},
        {"", "", "", "", false},
    };
    // Gives "#top" a current URL to build on, and makes every screen opened in the loop a push
    // rather than the root.
    nav->openURLAnimated("tt://catalog", false);
    for (auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The record of handed-over URLs has to start empty for each case. The navigator is
        // registered with the Toolkit layer, so resetting the Ui layer leaves its stack in place.
        system::SystemUrls::clear();
        base::ResetRegistry::resetLayer(base::ResetLayer::Ui);
        auto before = nav->rootViewController()->viewControllers().size();
        // Asked after the stack was counted, so the comparison with the count taken later also
        // shows that asking pushes nothing.
        EXPECT_EQ(nav->opensScreenFor(c.url), c.answered);
        auto opened = nav->openURLAnimated(c.url, false);
        auto after = nav->rootViewController()->viewControllers().size();
        if (c.screen.empty()) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(after, before);
        } else {
            ASSERT_TRUE(opened);
            EXPECT_EQ(opened->className(), c.screen);
            EXPECT_EQ(nav->topViewController(), opened);
            EXPECT_EQ(after, before + 1);
        }
        auto handed = ui::Application::shared().openedURLs();
        if (c.handedToSystem.empty())
            EXPECT_TRUE(handed.empty());
        else
            EXPECT_EQ(handed, std::vector<std::string>{c.handedToSystem});
        if (!c.webURL.empty()) {
            auto web = std::dynamic_pointer_cast<WebViewController>(opened);
            ASSERT_TRUE(web);
            EXPECT_EQ(web->URL(), c.webURL);
        }
    }
}

TEST_F(NavigatorTest, FirstStepRunsBeforeEverythingElseAndCanTakeTheURL) {
    std::vector<std::string> seen;
    nav->setFirstStep([&](const std::string& url) {
        seen.push_back(url);
        // The search is case-sensitive, which is why the URL with OPEN_PRO_LINK further down is
        // not taken.
        if (url.find("open_pro_link") == std::string::npos) return false;
        // Goes straight to the application, not through the navigator, so the step isn't called
        // again for the store address.
        ui::Application::shared().openURL("http://store.invalid/full");
        return true;
    });
    nav->openURLAnimated("tt://catalog", false);
    // Taken by the step: no route, no system hand-off of the URL itself, no new screen.
    EXPECT_FALSE(nav->openURLAnimated("mailto:x@y.invalid?open_pro_link", true));
    EXPECT_FALSE(nav->openURLAnimated("tt://photoTest1?open_pro_link=1", true));
    // One store address for each URL taken; the mailto: address itself is absent.
    EXPECT_EQ(ui::Application::shared().openedURLs(),
              (std::vector<std::string>{"http://store.invalid/full", "http://store.invalid/full"}));
    EXPECT_EQ(stackClasses(), std::vector<std::string>{"HomeScreen"});
    // Not taken: the usual flow follows, the step having seen it first.
    ASSERT_TRUE(nav->openURLAnimated("tt://photoTest1?OPEN_PRO_LINK", true));
    // No screen comes back here either, but this time because the system got the address.
    EXPECT_FALSE(nav->openURLAnimated("mailto:x@y.invalid", true));
    EXPECT_EQ(ui::Application::shared().openedURLs().back(), "mailto:x@y.invalid");
    EXPECT_EQ(seen, (std::vector<std::string>{"tt://catalog", "mailto:x@y.invalid?open_pro_link",
                                              "tt://photoTest1?open_pro_link=1", "tt://photoTest1?OPEN_PRO_LINK",
                                              "mailto:x@y.invalid"}));
    // A missing URL never reaches the step.
    EXPECT_FALSE(nav->openURL(std::nullopt, std::nullopt, {}, {}, true, ui::ViewAnimationTransition::None, false));
    // Still the five URLs listed above.
    EXPECT_EQ(seen.size(), 5u);
}

TEST_F(NavigatorTest, UsesTheKeyWindowWhenThereIsOne) {
    auto own = std::make_shared<ui::Window>(ui::Screen::bounds());
    // Made key before anything is opened; the navigator has no window of its own yet and so
    // borrows this one.
    own->makeKeyAndVisible();
    nav->openURLAnimated("tt://catalog", false);
    EXPECT_EQ(nav->window(), own);
    EXPECT_EQ(own->rootViewController(), nav->rootViewController());
}

TEST_F(NavigatorTest, ShakeReloadsTheVisibleModelScreenFromTheNetwork) {
    nav->openURLAnimated("tt://catalog", false);
    auto screen = std::dynamic_pointer_cast<ModelScreen>(nav->openURLAnimated("tt://model", false));
    ASSERT_TRUE(screen);
    // Makes sure the screen has its model before the first shake.
    screen->model();
    ui::Application::shared().shake();
    EXPECT_TRUE(screen->recording->loads.empty()) << "shake-to-reload is off";
    nav->setSupportsShakeToReload(true);
    ui::Application::shared().shake();
    EXPECT_EQ(screen->recording->loads, (std::vector<std::pair<int, bool>>{{CachePolicyNetwork, false}}));
    // A plain screen on top: nothing to reload.
    nav->openURLAnimated("tt://photoTest1", false);
    ui::Application::shared().shake();
    // Still one load: the model screen now lies beneath the photo screen, and a shake concerns
    // only the visible one.
    EXPECT_EQ(screen->recording->loads.size(), 1u);
}

TEST_F(NavigatorTest, PersistenceWritesTheStackAtTermination) {
    nav->openURLAnimated("tt://catalog", false);
    nav->openURLAnimated("tt://photoTest1", false);
    ui::Application::shared().terminate();
    EXPECT_FALSE(system::UserDefaults::standard().objectForKey(Navigator::kPersistenceKey)) << "mode 0 writes nothing";

    // Only the Ui layer is reset, so the navigator keeps its two screens for the second
    // termination to write.
    base::ResetRegistry::resetLayer(base::ResetLayer::Ui);
    // Any mode other than 0 would do.
    nav->setPersistenceMode(2);
    ui::Application::shared().terminate();
    auto stored = system::UserDefaults::standard().arrayForKey(Navigator::kPersistenceKey);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 2u);
    // Bottom of the stack first.
    EXPECT_EQ((*stored)[0].textOr(""), "tt://catalog");
    EXPECT_EQ((*stored)[1].textOr(""), "tt://photoTest1");
}

TEST(URLMapTest, CatchAllOnlyTakesWhatNoPatternMatches) {
    URLMap map;
    // The factories only serve to register the patterns; what they would build is not looked at.
    map.from("*", [](const std::string&, const Query&) { return std::make_shared<ui::ViewController>(); });
    map.from("tt://catalog", [](const std::string&, const Query&) { return std::make_shared<ui::ViewController>(); });
    EXPECT_EQ(map.patternForURL("tt://catalog"), "tt://catalog");
    // Query and fragment play no part in the match.
    EXPECT_EQ(map.patternForURL("tt://catalog?x=1#top"), "tt://catalog");
    // A longer path is a different URL: an exact pattern does not match by prefix.
    EXPECT_EQ(map.patternForURL("tt://catalog/more"), "*");
    EXPECT_EQ(map.patternForURL("http://example.invalid/"), "*");
    EXPECT_FALSE(map.URLForObject(&map, "thumbs"));
    map.removeURL("*");
    // With the catch-all gone, an unmatched URL has no pattern at all.
    EXPECT_FALSE(map.patternForURL("http://example.invalid/"));
    EXPECT_TRUE(map.isAppURL("mailto:a@b"));
    EXPECT_TRUE(map.isAppURL("foo:bar"));
    // The answer doesn't depend on the routes: no pattern is left that matches this URL, and still
    // it doesn't count as another application's.
    EXPECT_FALSE(map.isAppURL("tt://anything"));
    // The scheme is compared without regard to case.
    EXPECT_FALSE(map.isAppURL("HTTPS://x"));
    EXPECT_FALSE(map.isAppURL("no scheme here"));
}

}  // namespace
}  // namespace platform::toolkit
