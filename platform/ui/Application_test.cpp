/*
 * Drives the one shared application object the way the system would and checks what comes back
 * through the delegate, the window list, the status bar, the controllers and the inspector. The
 * tests own the windows they show, because the application lists windows by raw pointer and a
 * released one drops out of the list. Steps within a test depend on their order, since later
 * expectations count the changes made by earlier ones.
 */
#include "platform/ui/Application.h"

#include "platform/base/NotificationCenter.h"
#include "platform/system/ApplicationState.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/test/UiTestSupport.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {
namespace {

using tests::UiTest;

// Writes each notice it overrides into one list of strings, so a single comparison checks which
// notices came, how often and in what order.
class Delegate : public ApplicationDelegate {
public:
    void applicationDidFinishLaunching(Application& app) override {
        log.push_back("launched");
        // Kept in a member because the application does not own it; a local window would be gone
        // when this callback returns.
        window = std::make_shared<Window>();
        window->makeKeyAndVisible();
        (void)app;
    }
    bool applicationHandleOpenURL(Application&, const std::string& url) override {
        log.push_back("open " + url);
        return true;
    }
    void applicationWillTerminate(Application&) override { log.push_back("terminate"); }
    void applicationDidReceiveMemoryWarning(Application&) override { log.push_back("memory"); }
    void applicationWillResignActive(Application&) override { log.push_back("resign"); }
    void applicationDidBecomeActive(Application&) override { log.push_back("active"); }
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(Application&,
                                                                    const std::vector<std::uint8_t>& t) override {
        log.push_back("token " + std::to_string(t.size()));
    }
    std::vector<std::string> log;
    std::shared_ptr<Window> window;
};

class Shaken : public ViewController {
public:
    // The comparison adds 1 for a shake and 0 for any other motion.
    void motionEndedWithEvent(MotionType m, const Event&) override { shakes += m == MotionType::Shake; }
    int shakes = 0;
};

class ApplicationTest : public UiTest {};

TEST_F(ApplicationTest, TheDelegateHearsTheSystemsEvents) {
    auto d = std::make_shared<Delegate>();
    auto& app = Application::shared();
    int terminated = 0;
    auto owner = std::make_shared<int>();
    base::NotificationCenter::defaultCenter().addObserver<int>(owner, system::kApplicationWillTerminateNotification,
                                                               [&](int&, const base::Notification&) { ++terminated; });
    app.launch(d);
    // Launching calls the delegate before it returns, so the window made in that callback is
    // already key here.
    EXPECT_EQ(app.keyWindow(), d->window);
    EXPECT_TRUE(app.handOpenURL("tt://video"));
    app.receiveMemoryWarning();
    app.resignActive();
    EXPECT_FALSE(app.isActive());
    app.becomeActive();
    app.deliverRemoteNotificationToken({1, 2, 3});
    app.terminate();
    // The second call must change nothing: the log below holds one "terminate" and the
    // notification is counted once.
    app.terminate();
    EXPECT_EQ(d->log, (std::vector<std::string>{"launched", "open tt://video", "memory", "resign", "active", "token 3",
                                                "terminate"}));
    EXPECT_EQ(terminated, 1);
    // The handler refers to the local counter, so it has to be gone before the test returns. The
    // registration is found by the address of its owner.
    base::NotificationCenter::defaultCenter().removeObserver(owner.get());
}

TEST_F(ApplicationTest, URLsForOtherApplicationsAreRecordedInOrder) {
    auto& app = Application::shared();
    EXPECT_TRUE(app.openURL("mailto:support@example.com"));
    EXPECT_TRUE(app.openURL("tel://5551234"));
    // A refused text must also stay out of the record, which is why the list below has two entries
    // after three calls.
    EXPECT_FALSE(app.openURL("no scheme here"));
    EXPECT_EQ(app.openedURLs(), (std::vector<std::string>{"mailto:support@example.com", "tel://5551234"}));
}

TEST_F(ApplicationTest, AnOverlayWindowCoversAndHandsTheKeyBack) {
    auto& app = Application::shared();
    auto main = showWindow();
    {
        // The inner block holds the last lasting reference to the overlay, so its closing brace is
        // what removes the window from the application's list.
        auto overlay = std::make_shared<Window>();
        overlay->setBackgroundColor(Color::fromRGBA(0.5f, 0.5f, 0.5f, 0.5f));
        overlay->makeKeyAndVisible();
        EXPECT_EQ(app.keyWindow(), overlay);
        EXPECT_EQ(app.windows(), (std::vector<std::shared_ptr<Window>>{main, overlay}));
        // The overlay is still visible at this point, so the order turns from main, overlay into
        // overlay, main.
        main->makeKeyAndVisible();
        EXPECT_EQ(app.keyWindow(), main);
        EXPECT_EQ(app.windows().back(), main) << "made visible again, it comes to the front";
    }
    EXPECT_EQ(app.windows(), (std::vector<std::shared_ptr<Window>>{main})) << "a window nobody holds is gone";
}

TEST_F(ApplicationTest, TheStatusBarKeepsAHistoryOfItsFlag) {
    auto& app = Application::shared();
    app.setStatusBarHidden(true);
    advance(1);
    // Repeats the value already set, one second later, and so must add no entry. The second entry
    // comes from the next line, which puts it 1.0 seconds after the first.
    app.setStatusBarHidden(true);
    app.setStatusBarHidden(false);
    auto h = app.statusBarHistory();
    ASSERT_EQ(h.size(), 2u) << "only changes count";
    EXPECT_TRUE(h[0].hidden);
    EXPECT_DOUBLE_EQ(h[1].time - h[0].time, 1.0);
    app.setStatusBarStyle(StatusBarStyle::BlackTranslucent);
    // Compared as a number, which also pins the enumerator's value to 1.
    EXPECT_EQ(int(app.statusBarStyle()), 1);

    // A long run keeps the latest changes only.
    for (int i = 0; i < 2000; ++i) app.setStatusBarHidden(i % 2 == 0);
    const auto& later = app.statusBarHistory();
    // The flag was false before the loop and i = 0 sets it to true, so each of the 2000 passes is
    // a real change. The bounds leave the exact trimming free, and the last pass, i = 1999, is odd
    // and leaves the flag false.
    EXPECT_LT(later.size(), 1000u);
    EXPECT_GE(later.size(), 100u);
    EXPECT_FALSE(later.back().hidden);
}

TEST_F(ApplicationTest, AShakeReachesTheKeyWindowsScreen) {
    auto window = showWindow();
    auto screen = std::make_shared<Shaken>();
    window->setRootViewController(screen);
    Application::shared().shake();
    EXPECT_EQ(screen->shakes, 1);
}

TEST_F(ApplicationTest, TheInspectorSeesOnlyWhatIsShown) {
    auto window = showWindow();
    auto clip = make<View>(Rect{0, 100, 320, 100});
    clip->setClipsToBounds(true);
    window->addSubview(clip);
    auto inside = make<View>(Rect{0, 0, 50, 50});
    // Starts at y = 150 inside a clip 100 high, so it lies wholly below the clip's lower edge.
    auto outside = make<View>(Rect{0, 150, 50, 50});
    clip->addSubview(inside);
    clip->addSubview(outside);
    auto hidden = make<View>(Rect{0, 300, 50, 50});
    hidden->setHidden(true);
    // Not hidden itself; it must be reported invisible purely because of its parent.
    auto child = make<View>(Rect{0, 0, 10, 10});
    hidden->addSubview(child);
    window->addSubview(hidden);

    std::map<const View*, bool> visible;
    // Elements hold their views weakly, so each is locked before use. Other kinds are skipped so
    // that they cannot overwrite a view's entry. A view that was not listed reads as false in the
    // checks below.
    for (auto& e : Inspector::elements())
        if (auto v = e.view.lock(); v && e.kind == ScreenElement::Kind::View) visible[v.get()] = e.visible;
    EXPECT_TRUE(visible[inside.get()]);
    EXPECT_FALSE(visible[outside.get()]) << "clipped away";
    EXPECT_FALSE(visible[hidden.get()]);
    EXPECT_FALSE(visible[child.get()]) << "under a hidden view";
    auto dump = Inspector::dump();
    EXPECT_NE(dump.find("1   View (0 100 320 100) alpha=1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("hidden"), std::string::npos);
}

}  // namespace
}  // namespace platform::ui
