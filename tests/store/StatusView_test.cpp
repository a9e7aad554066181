// The store's status view on a device: what it shows through a product's
// road from `store URL` against a fake store server, when its window slides
// out, two products in a row, and pictures of each stage.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/serving/ZT_Window.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "store/VDFullScreenView.h"
#include "store/Vendra.h"
#include "tests/store/StoreUiTestSupport.h"

using platform::ui::Application;
using tests::Answer;
using tests::ZipBuilder;

namespace {

// What the view shows after one of the manager's messages.
struct Shown {
    std::string message;
    std::string name;
    std::string action;
    bool barHidden = true;
    float progress = 0;
    bool spinning = false;
    double time = 0;
};

// The store's own status view, noting what it shows after each message.
class WatchedStatusView : public VDFullScreenView {
public:
    std::vector<Shown> shown;

    void open() override { note("open", [this] { VDFullScreenView::open(); }); }
    void close() override { note("close", [this] { VDFullScreenView::close(); }); }
    void downloadingContent() override {
        note("downloadingContent", [this] { VDFullScreenView::downloadingContent(); });
    }
    void setDownloadPregress(float p) override {
        note("setDownloadPregress", [this, p] { VDFullScreenView::setDownloadPregress(p); });
    }
    void decompressingContent() override {
        note("decompressingContent", [this] { VDFullScreenView::decompressingContent(); });
    }
    void done() override { note("done", [this] { VDFullScreenView::done(); }); }
    void failedToDownloadContent() override {
        note("failedToDownloadContent", [this] { VDFullScreenView::failedToDownloadContent(); });
    }
    void setProductName(const std::string& n) override {
        note("setProductName", [this, n] { VDFullScreenView::setProductName(n); });
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> m;
        for (const auto& s : shown) m.push_back(s.message);
        return m;
    }
    const Shown* last(const std::string& message) const {
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
            if (it->message == message) return &*it;
        return nullptr;
    }

private:
    // Noted in the order the messages came (a close inside done after it),
    // with what shows once the message is through.
    template <typename F>
    void note(const char* message, F call) {
        std::size_t i = shown.size();
        Shown entered;
        entered.message = message;
        shown.push_back(entered);
        call();
        shown[i] = {message, productNameLabel()->text(), actionLabel()->text(), progressView()->isHidden(),
                    progressView()->progress(), spinner()->isAnimating(), platform::base::Clock::monotonicSeconds()};
    }
};

struct StatusViewTest : tests::StoreUiTest {
    std::vector<std::shared_ptr<WatchedStatusView>> views;

    void SetUp() override {
        StoreUiTest::SetUp();
        VendraManager::current()->setStatusViewFactory([this] {
            auto v = platform::ui::make<WatchedStatusView>();
            views.push_back(v);
            return v;
        });
    }
    void store(const std::string& id) { ASSERT_TRUE(device->store(handleUrlFor(id))); }
    static bool appWindowIsKey() {
        auto key = Application::shared().keyWindow();
        return key && !std::dynamic_pointer_cast<ZT_Window>(key);
    }
};

}  // namespace

TEST_F(StatusViewTest, AProductsRoadShowsEachStageAndTheWindowSlidesOutTwoSecondsAfterDone) {
    auto url = server.serveArchive("pack.zip", ZipBuilder().file("pack/art.bin", tests::noise(2 << 20), 0).bytes());
    server.productWithContent("pack", url, "Level Pack One");
    store("pack");
    ASSERT_EQ(views.size(), 1u);
    auto& view = *views[0];

    // Only the messages change; progress values in between say the same.
    std::vector<std::string> stages;
    for (const auto& m : view.messages())
        if (stages.empty() || stages.back() != m) stages.push_back(m);
    EXPECT_EQ(stages, (std::vector<std::string>{"open", "setProductName", "downloadingContent", "setDownloadPregress",
                                                "decompressingContent", "done", "close"}));
    const Shown* downloading = view.last("downloadingContent");
    ASSERT_TRUE(downloading);
    EXPECT_EQ(downloading->name, "Level Pack One");
    EXPECT_EQ(downloading->action, "Downloading content...");
    EXPECT_FALSE(downloading->barHidden);
    EXPECT_FALSE(downloading->spinning);
    const Shown* progress = view.last("setDownloadPregress");
    ASSERT_TRUE(progress);
    EXPECT_FLOAT_EQ(progress->progress, 1.0f);
    EXPECT_FALSE(progress->barHidden);
    const Shown* unpacking = view.last("decompressingContent");
    ASSERT_TRUE(unpacking);
    EXPECT_EQ(unpacking->action, "Decompressing content...");
    EXPECT_TRUE(unpacking->barHidden);
    EXPECT_TRUE(unpacking->spinning);
    const Shown* done = view.last("done");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->action, "Done!");
    EXPECT_FALSE(done->spinning);
    EXPECT_FALSE(VendraManager::current()->isUIOpened());
    EXPECT_EQ(VendraManager::current()->fullScreenView(), nullptr);

    // On screen, over the host's screen, until 2.0 seconds after "Done!".
    auto window = view.overlayWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(view.presentationFrame().y(), 480) << "it slides up from below the screen";
    wait(1);
    EXPECT_TRUE(device->isShowing("Done!"));
    EXPECT_TRUE(device->isShowing("Level Pack One"));
    EXPECT_FALSE(Application::shared().isStatusBarHidden());
    wait(done->time + 1.99 - now());
    EXPECT_FALSE(window->isClosing());
    EXPECT_EQ(view.presentationFrame().y(), 0);
    wait(0.02);
    EXPECT_TRUE(window->isClosing());
    wait(1);
    EXPECT_TRUE(appWindowIsKey());
    EXPECT_FALSE(device->isShowing("Done!"));
    EXPECT_TRUE(ZT_Window::openWindows().empty());
    EXPECT_TRUE(Application::shared().statusBarHistory().empty());
    EXPECT_TRUE(device->isShowing("The host's own screen"));
}

TEST_F(StatusViewTest, AFailedDownloadShowsItsTextWithoutTheBarForAboutFourSeconds) {
    server.productWithArchive("gone", "", Answer::text("no such archive", 404));
    store("gone");
    ASSERT_EQ(views.size(), 1u);
    auto& view = *views[0];
    const Shown* failed = view.last("failedToDownloadContent");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->action, "Failed to download content");
    EXPECT_TRUE(failed->barHidden);
    EXPECT_EQ(failed->name, "") << "no name came with the product";
    auto window = view.overlayWindow();
    ASSERT_TRUE(window);

    wait(failed->time + 1.99 - now());
    EXPECT_FALSE(view.isClosed());
    EXPECT_TRUE(VendraManager::current()->isUIOpened());
    wait(0.02);
    EXPECT_TRUE(view.isClosed());
    EXPECT_FALSE(VendraManager::current()->isUIOpened());
    EXPECT_TRUE(device->isShowing("Failed to download content"));
    wait(failed->time + 3.99 - now());
    EXPECT_FALSE(window->isClosing());
    wait(0.02);
    EXPECT_TRUE(window->isClosing());
    wait(1);
    EXPECT_FALSE(device->isShowing("Failed to download content"));
    EXPECT_TRUE(appWindowIsKey());
    EXPECT_TRUE(ZT_Window::openWindows().empty());
}

// A view that the host closed before it came to open stays closed.
TEST_F(StatusViewTest, AViewClosedBeforeItOpenedNeverOpens) {
    auto view = VDFullScreenView::init();
    view->close();
    view->open();
    wait(1);
    EXPECT_FALSE(view->isOpened());
    EXPECT_FALSE(view->overlayWindow());
    EXPECT_TRUE(ZT_Window::openWindows().empty());
    EXPECT_TRUE(appWindowIsKey());
    EXPECT_TRUE(device->isShowing("The host's own screen"));
}

// The spinner turns from the view's making and while unpacking; a failure
// in either stage stops it with the failure text.
TEST_F(StatusViewTest, TheSpinnerStopsWithTheFailureText) {
    server.productWithArchive("broken", "PK but no archive");
    for (const char* id : {"unknown", "broken"}) {  // before the download, while unpacking
        SCOPED_TRACE(id);
        views.clear();
        store(id);
        ASSERT_EQ(views.size(), 1u);
        const Shown* failed = views[0]->last("failedToDownloadContent");
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->action, "Failed to download content");
        EXPECT_FALSE(failed->spinning);
        EXPECT_FALSE(views[0]->spinner()->isAnimating());
        wait(5);
    }
}

// A second product while the first's view is up: the first goes at once,
// so the two names and texts never show over each other.
TEST_F(StatusViewTest, ANewerProductsViewReplacesTheEarlierOneAtOnce) {
    server.productWithContent("first", server.server().url("/content/missing.zip"), "First Pack");
    server.productWithArchive("second", ZipBuilder().file("second/a.txt", "a").bytes());
    server.productWithContent("second", server.server().url("/content/second.zip"), "Second Pack");
    store("first");
    wait(1);  // its slide up; the failure keeps it 2.0 seconds more
    ASSERT_TRUE(device->isShowing("First Pack"));
    store("second");
    ASSERT_EQ(views.size(), 2u);
    auto firstWindow = views[0]->overlayWindow();
    ASSERT_TRUE(firstWindow);
    EXPECT_TRUE(firstWindow->isClosing());
    EXPECT_FALSE(device->isShowing("First Pack"));
    wait(1);  // the second's slide up
    EXPECT_FALSE(device->isShowing("First Pack"));
    EXPECT_FALSE(device->isShowing("Failed to download content"));
    EXPECT_TRUE(device->isShowing("Second Pack"));
    EXPECT_TRUE(device->isShowing("Done!"));
    wait(5);
    EXPECT_TRUE(appWindowIsKey());
    EXPECT_TRUE(ZT_Window::openWindows().empty());
}

TEST_F(StatusViewTest, HideUiWithinTheFailuresTwoSecondsClosesOnceAndTheDelayedCloseDoesNothing) {
    store("unknown");  // the store server knows no such product
    ASSERT_EQ(views.size(), 1u);
    auto& view = *views[0];
    ASSERT_TRUE(view.last("failedToDownloadContent"));
    double failedAt = view.last("failedToDownloadContent")->time;
    wait(1);
    Vendra::hideUI();
    wait(0);
    EXPECT_TRUE(view.isClosed());
    EXPECT_FALSE(VendraManager::current()->isUIOpened());
    auto window = view.overlayWindow();
    ASSERT_TRUE(window);
    wait(failedAt + 2.5 - now());  // past the failure's own close
    std::vector<std::string> closes;
    for (const auto& m : view.messages())
        if (m == "close") closes.push_back(m);
    EXPECT_EQ(closes.size(), 2u) << "the second close is the delayed one, which does nothing";
    // The window goes 2.0 seconds after the one close that counted.
    wait(failedAt + 3.01 - now());
    EXPECT_TRUE(window->isClosing());
    wait(1);
    EXPECT_TRUE(appWindowIsKey());
}

TEST_F(StatusViewTest, HideUiDuringADownloadClosesTheViewAndLaterNoticesReachOnlyTheDelegate) {
    // A host that hides the store's view as soon as the download starts.
    struct HidingDelegate : tests::RecordingDelegate {
        void downloadStarted(const std::shared_ptr<VDRProduct>& p) override {
            RecordingDelegate::downloadStarted(p);
            Vendra::hideUI();
        }
    };
    auto delegate = std::make_shared<HidingDelegate>();
    Vendra::initializeWithDelegate(delegate);
    server.productWithArchive("pack", ZipBuilder().file("pack/a.txt", "a").bytes());
    ASSERT_TRUE(Vendra::handleUrl(platform::net::Url::parse(handleUrlFor("pack"))));
    wait(0);
    EXPECT_EQ(delegate->road("pack"), (std::vector<std::string>{"downloadStarted", "decompressionStarted",
                                                                "productDelivered"}));
    ASSERT_EQ(views.size(), 1u);
    // The start may reach the view or not (the host's hideUI can come first);
    // nothing after the close does.
    auto heard = views[0]->messages();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "open");
    EXPECT_EQ(heard.back(), "close");
    for (const char* later : {"setDownloadPregress", "decompressingContent", "done"})
        EXPECT_EQ(std::count(heard.begin(), heard.end(), later), 0) << later;
    EXPECT_TRUE(views[0]->isClosed());
    EXPECT_FALSE(VendraManager::current()->isUIOpened());
}

TEST_F(StatusViewTest, TheEarlierProductsLateCloseLeavesTheNewerViewOpen) {
    double start = now();
    store("first");  // fails at once; its view would close 2.0 seconds later
    wait(1);
    store("second");  // fails too, a second later
    ASSERT_EQ(views.size(), 2u);
    auto& first = *views[0];
    auto& second = *views[1];
    EXPECT_TRUE(first.isClosed()) << "the newer product's step closes the earlier view";
    EXPECT_FALSE(second.isClosed());
    auto firstWindow = first.overlayWindow();
    auto secondWindow = second.overlayWindow();
    ASSERT_TRUE(firstWindow && secondWindow);

    wait(start + 2.5 - now());  // past the first view's delayed close
    EXPECT_FALSE(second.isClosed());
    EXPECT_TRUE(VendraManager::current()->isUIOpened());
    EXPECT_EQ(VendraManager::current()->fullScreenView().get(), static_cast<VDStatusView*>(&second));
    EXPECT_TRUE(device->isShowing("Failed to download content"));
    // Any other view's close leaves the manager's open flag alone.
    VDFullScreenView::init()->close();
    EXPECT_TRUE(VendraManager::current()->isUIOpened());
    EXPECT_EQ(VendraManager::current()->fullScreenView().get(), static_cast<VDStatusView*>(&second));

    wait(start + 4.5 - now());  // the first window has slid out; the second's waits
    EXPECT_TRUE(second.isClosed());
    EXPECT_FALSE(VendraManager::current()->isUIOpened());
    EXPECT_TRUE(firstWindow->isHidden());
    EXPECT_FALSE(secondWindow->isClosing());
    EXPECT_TRUE(secondWindow->isKeyWindow()) << "the first window's end left the second in front";
    EXPECT_EQ(Application::shared().windows().back(), secondWindow);
    EXPECT_TRUE(device->isShowing("Failed to download content"));

    wait(start + 6.1 - now());  // the second window has slid out too
    EXPECT_TRUE(appWindowIsKey());
    EXPECT_TRUE(ZT_Window::openWindows().empty());
    EXPECT_EQ(Application::shared().windows().size(), 1u) << "no empty overlay is left over the host's screen";
    EXPECT_TRUE(device->isShowing("The host's own screen"));
}

namespace {
struct StatusViewSnapshotTest : tests::StoreUiTest {
    float snapshotScale() const override { return 2; }
};
}  // namespace

TEST_F(StatusViewSnapshotTest, EachStageOverTheHostsScreen) {
    auto view = VDFullScreenView::init();
    view->open();
    wait(1);  // the slide up
    auto fresh = shot("status-opened.png");
    view->setProductName("Level Pack One: the northern caves, with twelve new maps");
    view->downloadingContent();
    view->setDownloadPregress(0.4f);
    auto downloading = shot("status-downloading.png");
    view->decompressingContent();
    auto unpacking = shot("status-decompressing.png");
    view->done();
    auto doneShot = shot("status-done.png");
    ASSERT_TRUE(fresh && downloading && unpacking && doneShot);
    EXPECT_TRUE(device->isShowing("Done!"));

    auto at = [](const platform::graphics::Image& image, float x, float y) {
        return image.pixelAt(int(x * image.scale()), int(y * image.scale()));
    };
    // The bar: its left 40 % filled (light), the rest dark; hidden later.
    EXPECT_GT(at(*downloading, 60, 257).r, at(*downloading, 250, 257).r + 60);
    EXPECT_NEAR(at(*unpacking, 250, 257).r, at(*fresh, 250, 257).r, 8);
    // The spinner turns over the bar's place while unpacking, not while downloading.
    bool spokes = false;
    for (float x = 142; x < 178; x += 1) spokes |= at(*unpacking, x, 270).r > at(*downloading, x, 270).r + 40;
    EXPECT_TRUE(spokes);
    wait(3);  // the window slides out

    auto failing = VDFullScreenView::init();
    failing->open();
    wait(1);
    failing->setProductName("Winter Maps");
    failing->downloadingContent();
    failing->setDownloadPregress(0.7f);
    failing->failedToDownloadContent();
    auto failed = shot("status-failed.png");
    ASSERT_TRUE(failed);
    EXPECT_NEAR(at(*failed, 250, 257).r, at(*fresh, 250, 257).r, 8) << "no bar";
    EXPECT_NEAR(at(*failed, 160, 270).r, at(*fresh, 300, 300).r, 8) << "no spinner";
    wait(5);
}
