/*
 * Pins down which hooks a model-driven screen calls, and in what order, as its model loads, fails
 * or is refreshed. HookScreen writes its state hooks into a log, while StepModel stays loading
 * until the test reports an end, so a test moves the model and then compares the log. The fixture
 * puts the screen into a window only when show() is called, which lets a test act on it before it
 * appears. The last test leaves screens aside and checks how a model notifies its delegates.
 */
#include "platform/toolkit/ModelViewController.h"

#include "platform/toolkit/test/ToolkitTestSupport.h"
#include "platform/ui/NavigationController.h"

namespace platform::toolkit {
namespace {

using tests::ToolkitTest;

// A model whose loads end when the test says so.
struct StepModel : URLRequestModel {
    int loads = 0;
    bool lastMore = false;
    // Reports the start and nothing more, so the model stays loading until the test calls
    // requestDidFinishLoad or requestDidFailLoadWithError. The cache policy is dropped: these
    // tests can't tell a network load from a cached one.
    void load(int, bool more) override {
        ++loads;
        lastMore = more;
        requestDidStartLoad(more);
    }
};

// Records every hook; what it answers is set by the test.
struct HookScreen : ModelViewController {
    std::vector<std::string> log;
    bool canShow = true;
    bool load = true;
    bool more = false;
    // Sets no model, which is what the placeholder test depends on.
    void createModel() override { log.push_back("createModel"); }
    // Without the isLoaded test, a model handed over already loaded would be loaded again, and the
    // refresh test expects 0 loads there.
    bool shouldLoad() override { return load && !model()->isLoaded(); }
    bool shouldLoadMore() override { return more; }
    bool canShowModel() override { return canShow; }
    void showLoading(bool s) override { log.push_back(std::string("loading ") + (s ? "YES" : "NO")); }
    void showModel(bool s) override { log.push_back(std::string("model ") + (s ? "YES" : "NO")); }
    void showEmpty(bool s) override { log.push_back(std::string("empty ") + (s ? "YES" : "NO")); }
    void showError(bool s) override { log.push_back(std::string("error ") + (s ? "YES" : "NO")); }
    void didLoadModel(bool first) override { log.push_back(std::string("didLoad ") + (first ? "YES" : "NO")); }
    void didRefreshModel() override { log.push_back("didRefresh"); }
    // Empties the log as it returns it, so each expectation covers only the hooks called since the
    // previous take().
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

class ModelViewControllerTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        window = std::make_shared<ui::Window>(ui::Screen::bounds());
        window->makeKeyAndVisible();
        screen = std::make_shared<HookScreen>();
    }
    void show() {
        nav = std::make_shared<ui::NavigationController>(screen);
        window->setRootViewController(nav);
        // Appearance and layout have to run before the log is read.
        advance(1);
        layOut();
    }
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<HookScreen> screen;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_F(ModelViewControllerTest, PlaceholderModelCountsAsLoaded) {
    screen->canShow = false;
    show();
    // The placeholder is loaded from the start, so shouldLoad answers false, yet the first load is
    // still reported. With canShow false the result is the empty state.
    EXPECT_EQ(screen->take(), (std::vector<std::string>{"createModel", "didLoad YES", "empty YES"}));
    EXPECT_TRUE(screen->model()->isLoaded());
    EXPECT_TRUE(screen->isShowingEmpty());
}

TEST_F(ModelViewControllerTest, StatesFollowTheModelWhileOnScreen) {
    auto model = std::make_shared<StepModel>();
    screen->setModel(model);
    EXPECT_EQ(model->loads, 1) << "neither loading nor loaded and shouldLoad: it loads";
    EXPECT_TRUE(screen->take().empty()) << "nothing is computed off screen";
    show();
    // The load that began inside setModel is caught up with here, on the first appearance.
    EXPECT_EQ(screen->take(), (std::vector<std::string>{"didRefresh", "loading YES"}));

    model->requestDidFinishLoad();
    EXPECT_EQ(screen->take(), (std::vector<std::string>{"didLoad YES", "loading NO", "model YES"}));

    model->load(CachePolicyNetwork, false);
    model->requestDidFailLoadWithError(std::make_shared<Error>(Error{"test", 7, "It broke."}));
    // One take covers both the start and the failure. A failed load also ends in didLoad, with NO
    // because the first load has already been reported.
    EXPECT_EQ(screen->take(),
              (std::vector<std::string>{"loading YES", "didLoad NO", "loading NO", "error YES"}));
    EXPECT_EQ(screen->modelError()->description, "It broke.");

    // A failure without an error object shows no error state.
    model->load(CachePolicyNetwork, false);
    // A good load in between puts the model back on show, so the next failure doesn't start from
    // the error state.
    model->requestDidFinishLoad();
    screen->take();
    model->load(CachePolicyNetwork, false);
    model->requestDidFailLoadWithError(nullptr);
    auto log = screen->take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "error YES"), 0);
    EXPECT_TRUE(screen->isShowingModel());
}

TEST_F(ModelViewControllerTest, RefreshLoadsMoreOrShowsAgain) {
    auto model = std::make_shared<StepModel>();
    // No load was started, but the notice alone marks the model as loaded; setModel then has
    // nothing to ask for.
    model->requestDidFinishLoad();  // loaded already
    screen->setModel(model);
    EXPECT_EQ(model->loads, 0);
    show();
    screen->take();
    screen->refresh();
    // Shown again after each load, without being taken away first.
    EXPECT_EQ(screen->take(), (std::vector<std::string>{"didRefresh", "didLoad NO", "model YES"}));
    screen->more = true;
    screen->refresh();
    EXPECT_EQ(model->loads, 1);
    EXPECT_TRUE(model->lastMore);
    // Gone off screen: notices mark the view, the next appearance shows it.
    nav->pushViewControllerAnimated(std::make_shared<BaseViewController>(), false);
    advance(1);
    layOut();
    screen->take();
    // The load asked for by the second refresh ends while another screen covers this one.
    model->requestDidFinishLoad();
    EXPECT_TRUE(screen->take().empty());
    nav->popViewControllerAnimated(false);
    advance(1);
    layOut();
    auto log = screen->take();
    EXPECT_NE(std::find(log.begin(), log.end(), "loading NO"), log.end());
}

TEST_F(ModelViewControllerTest, AModelSetInsideTheConstructorIsObservedOnceOwned) {
    struct Early : HookScreen {
        // No shared pointer owns the screen while its constructor runs, so a weak reference to it
        // can't be had yet. Observing the model has to wait until make_shared has returned.
        explicit Early(std::shared_ptr<Model> m) { setModel(m); }
    };
    auto model = std::make_shared<StepModel>();
    screen = std::make_shared<Early>(model);
    show();
    screen->take();
    model->requestDidFinishLoad();
    EXPECT_EQ(screen->take(), (std::vector<std::string>{"didLoad YES", "loading NO", "model YES"}));
}

TEST_F(ModelViewControllerTest, ObserversHearNoticesOnTheMainThreadOnly) {
    struct Partial : ModelDelegate {
        std::vector<std::string> heard;
        void modelDidFinishLoad(Model&) override { heard.push_back("finish"); }
    };
    auto model = std::make_shared<StepModel>();
    auto a = std::make_shared<Partial>();
    auto b = std::make_shared<Partial>();
    model->addDelegate(a);
    model->addDelegate(b);
    model->addDelegate(a);  // once only
    b.reset();              // gone: skipped
    // The thread is joined before the check, so an empty list means the notice was held for the
    // main thread, not that it was late.
    std::thread([&] { model->didFinishLoad(); }).join();
    EXPECT_TRUE(a->heard.empty()) << "delivered on the main thread";
    advance(0);
    layOut();
    // One entry, although the observer was added twice.
    EXPECT_EQ(a->heard, std::vector<std::string>{"finish"});
    model->removeDelegate(a.get());
    model->didFinishLoad();
    EXPECT_EQ(a->heard.size(), 1u);
    model->didStartLoad();  // not answered by this observer: nothing happens
}

}  // namespace
}  // namespace platform::toolkit
