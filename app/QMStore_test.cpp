/*
 * Drives the volume store through a simulated device and a clock set by hand, checking the grid,
 * the tap guard, the opened pages and edit mode. Tests call openStore first, since item and tapAt
 * go through the store's launcher. Taps go straight to the launcher, so they work even while a
 * page opened by an earlier tap lies on top.
 */
#include "app/QMStore.h"

#include "app/test/AppTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/toolkit/WebViewController.h"
#include "platform/ui/Application.h"

using platform::base::Clock;
using platform::toolkit::LauncherItemRef;

namespace {

// Holds the store by shared pointer, so a test can still use it after other screens are pushed
// over it.
struct QMStoreTest : tests::GalleryAppTest {
    std::shared_ptr<QMStore> store;
    void openStore() {
        start();
        store = pushScreen<QMStore>();
    }
    LauncherItemRef item(const std::string& url) { return store->launcherView()->itemWithURL(url); }
    // Taps at a wall-clock time; answers whether the guard let it through.
    bool tapAt(const std::string& url, double secondsSince1970) {
        // The clock must be set before the tap, because the store reads the time while handling
        // it.
        Clock::setSecondsSince1970(secondsSince1970);
        store->launcherView()->tapItem(item(url));
        device->wait(0);
        // The message is compared as well, so a different alert would not count as a refusal.
        // Whatever alert is up gets dismissed, which keeps it from being taken for the result of
        // the next tap.
        bool refused = alert() && alert()->message() == "You are clicking too fast:)";
        if (alert()) {
            EXPECT_TRUE(device->alert("OK"));
        }
        return !refused;
    }
};

TEST_F(QMStoreTest, TenVolumesAndHelpInFourColumns) {
    openStore();
    EXPECT_EQ(store->title(), "Quillmere Store");
    auto launcher = store->launcherView();
    EXPECT_EQ(launcher->columnCount(), 4);
    EXPECT_EQ(launcher->frame().origin, (platform::graphics::Point{0, 0}));
    EXPECT_EQ(launcher->frame().width(), store->view()->bounds().width());
    EXPECT_EQ(launcher->backgroundColor(), platform::graphics::Color::black());
    ASSERT_EQ(launcher->pages().size(), 1u);
    const auto& items = launcher->pages()[0];
    ASSERT_EQ(items.size(), 11u);
    const std::string base = server.baseUrl();
    // Item n sits at index n - 1, which leaves index 10 for Help.
    for (int n = 1; n <= 10; ++n) {
        const auto& it = items[n - 1];
        EXPECT_EQ(it->title(), "Vol." + std::to_string(n) + "(X500)");
        EXPECT_EQ(it->image(), base + "/qm_icons/vol" + std::to_string(n) + "/icon.jpg");
        EXPECT_EQ(it->URL(), "qmstore://" + std::to_string(n));
        EXPECT_TRUE(it->canDelete());
        EXPECT_EQ(it->badgeNumber(), n);
    }
    EXPECT_EQ(items[10]->title(), "Help");
    EXPECT_EQ(items[10]->image(), base + "/qm_icons/help.jpg");
    EXPECT_EQ(items[10]->URL(), "qmstore://help");
    EXPECT_FALSE(items[10]->canDelete());
    EXPECT_EQ(items[10]->badgeNumber(), 0);
}

TEST_F(QMStoreTest, TapGuardCountsWholeSeconds) {
    openStore();
    // A whole number of seconds, so the fractions in the steps alone decide how the store rounds
    // down. It is also far above the initial lastTime of 0, which lets the first tap pass.
    const double t0 = 1767225600.0;
    struct Step {
        double at;  // seconds after t0
        bool accepted;
    } steps[] = {
        {0.0, true},   // the first tap of the process
        {0.9, false},  // same whole second
        {1.0, false}, {2.0, false},
        {3.0, true},   // refused taps did not move the window
        {5.99, false},
        {6.0, true},
        {8.999, false},
        {9.5, true},   // 9 whole seconds: 3 after the accepted tap at 6
    };
    // The steps depend on each other and must run in order: 5.99 is refused because it rounds down
    // to 5, only 2 after the accepted tap at 3.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.at);
        EXPECT_EQ(tapAt("qmstore://2", t0 + s.at), s.accepted);
    }
}

TEST_F(QMStoreTest, VolumeTapSetsTheVolumeAndAsksForTheDownloadScreen) {
    openStore();
    Clock::setSecondsSince1970(1767225600.0);
    store->launcherView()->tapItem(item("qmstore://7"));
    device->wait(1);
    EXPECT_EQ(selectedVolume, 7);
    EXPECT_TRUE(platform::base::Log::contains("vol7 clicked"));
    // No route serves "tt://download": it ends in the web page screen.
    auto web = std::dynamic_pointer_cast<platform::toolkit::WebViewController>(top());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->URL(), "tt://download");
}

TEST_F(QMStoreTest, HelpOpensEvenWhenRefusedAndRestartsTheGuardWhenAccepted) {
    openStore();
    const double t0 = 1767225600.0;
    const std::string help = server.baseUrl() + "/qm_icons/help.html";
    // Counts the Help pages now on the navigation stack, not all those ever opened. The pops back
    // to the store between taps take the earlier page off, so each tap that opens Help gives 1
    // again.
    auto helpPagesOpened = [&] {
        int n = 0;
        for (const auto& vc : navigation()->viewControllers())
            if (auto web = std::dynamic_pointer_cast<platform::toolkit::WebViewController>(vc))
                if (web->URL() == help) ++n;
        return n;
    };
    EXPECT_TRUE(tapAt("qmstore://1", t0));
    navigation()->popToViewControllerAnimated(store.get(), false);
    // One second after the volume tap the guard refuses, yet the page count is 1, since Help opens
    // before the guard is reached.
    EXPECT_FALSE(tapAt("qmstore://help", t0 + 1));
    EXPECT_EQ(helpPagesOpened(), 1);
    navigation()->popToViewControllerAnimated(store.get(), false);
    EXPECT_TRUE(tapAt("qmstore://help", t0 + 3));
    EXPECT_EQ(helpPagesOpened(), 1);
    navigation()->popToViewControllerAnimated(store.get(), false);
    // Measured from volume 1 at t0 this tap would pass, 5 seconds later; measured from Help at t0
    // + 3 it is only 2 seconds later. The refusal comes before selectedVolume is written, so it
    // stays 1.
    EXPECT_FALSE(tapAt("qmstore://3", t0 + 5));  // the accepted Help tap moved the window
    EXPECT_EQ(selectedVolume, 1);
    EXPECT_TRUE(platform::base::Log::contains("Help clicked"));
}

TEST_F(QMStoreTest, HoldingAnIconEntersEditModeWithDone) {
    openStore();
    auto button = store->launcherView()->buttonForItem(item("qmstore://5"));
    ASSERT_TRUE(button);
    auto c = button->screenFrame();
    // Edit mode is entered by a real touch at the centre of the icon, in screen coordinates,
    // rather than by a call on the launcher.
    device->hold(c.midX(), c.midY(), 1.1);
    EXPECT_TRUE(store->launcherView()->isEditing());
    auto done = store->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->systemItem(), platform::ui::BarButtonSystemItem::Done);
    EXPECT_TRUE(store->navigationItem().lastRightItemChangeAnimated());

    // Help was created with its last argument false and the volumes with true, so only volume 5
    // can go: 11 items become 10.
    EXPECT_FALSE(store->launcherView()->removeItem(item("qmstore://help")));
    EXPECT_TRUE(store->launcherView()->removeItem(item("qmstore://5")));
    EXPECT_EQ(store->launcherView()->pages()[0].size(), 10u);
    // Taps select nothing while editing.
    store->launcherView()->tapItem(item("qmstore://6"));
    // A tap that got through would have set 6; 0 is the value from before any volume is chosen.
    EXPECT_EQ(selectedVolume, 0);

    ASSERT_TRUE(device->tap("Done"));
    device->wait(1);
    EXPECT_FALSE(store->launcherView()->isEditing());
    EXPECT_EQ(store->navigationItem().rightBarButtonItem(), nullptr);
}

}  // namespace
