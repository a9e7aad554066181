// The toolkit's screens and views as the gallery uses them: table screen,
// thumbnail grid, launcher, activity label, web page screen, transitions.
#include "platform/system/PropertyList.h"
#include "platform/toolkit/ActivityLabel.h"
#include "platform/toolkit/EmbeddedVideoView.h"
#include "platform/toolkit/LauncherView.h"
#include "platform/toolkit/Localization.h"
#include "platform/toolkit/NavigationUtilities.h"
#include "platform/toolkit/ModelTableViewController.h"
#include "platform/toolkit/ThumbsViewController.h"
#include "platform/toolkit/test/ToolkitTestSupport.h"
#include "platform/toolkit/Utilities.h"
#include "platform/toolkit/WebViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "tests/support/FakeServer.h"

namespace platform::toolkit {
namespace {

using tests::ToolkitTest;

// A grouped table built from a flat list in which a string starts a section and the items after it
// are its rows. The four sections have one row each, and their links differ in kind: toolkit
// addresses, a mail address and no link at all.
struct MenuScreen : ModelTableViewController {
    MenuScreen() : ModelTableViewController(ui::TableViewStyle::Grouped) {}
    void createModel() override {
        // The empty string still starts a section, but one without a header title.
        setDataSource(SectionedDataSource::dataSourceWithObjects({
            std::string(""), TableTextItem::itemWithText("Upload image", "tt://upload"),
            std::string("Pictures"), TableTextItem::itemWithText("Pictures", "tt://pictures"),
            std::string("Mail"), TableTextItem::itemWithText("Send us Email", "mailto:help@example.invalid"),
            std::string("Plain"), TableTextItem::itemWithText("No link"),
        }));
    }
};
// An empty screen to navigate to; its own class name lets a test recognize it on top of the stack.
struct PlainScreen : BaseViewController {
    std::string className() const override { return "PlainScreen"; }
};

TEST_F(ToolkitTest, TableScreenShowsSectionsAndOpensTheTappedRowsURL) {
    auto nav = Navigator::shared();
    nav->urlMap().from<MenuScreen>("tt://menu");
    nav->urlMap().from<PlainScreen>("tt://pictures");
    // The cast proves that the URL map made the mapped class, and gives access to its table.
    auto menu = std::dynamic_pointer_cast<MenuScreen>(nav->openURLAnimated("tt://menu", false));
    ASSERT_TRUE(menu);
    advance(1);
    layOut();
    auto table = menu->tableView();
    ASSERT_EQ(table->numberOfSections(), 4);
    EXPECT_EQ(table->style(), ui::TableViewStyle::Grouped);
    EXPECT_FALSE(table->headerTitleForSection(0));
    EXPECT_EQ(table->headerTitleForSection(1), "Pictures");
    for (int s = 0; s < 4; ++s) EXPECT_EQ(table->numberOfRowsInSection(s), 1);
    auto cell = table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel().text(), "Upload image");
    // The row has a URL, and the arrow shows that it leads somewhere.
    EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);

    // A mail address goes to the application, which records it, and not to a screen in the
    // navigator.
    table->tapRowAtIndexPath({2, 0});
    EXPECT_EQ(ui::Application::shared().openedURLs(), std::vector<std::string>{"mailto:help@example.invalid"});
    table->tapRowAtIndexPath({3, 0});  // no URL: nothing
    // Holds for both taps above: neither the mail address nor the row without a link pushed a
    // screen.
    EXPECT_EQ(nav->topViewController(), menu);
    table->tapRowAtIndexPath({1, 0});
    EXPECT_EQ(nav->topViewController()->className(), "PlainScreen");
    // The menu was opened without animation, so the animated transition seen here comes from the
    // tap.
    EXPECT_TRUE(nav->rootViewController()->lastTransitionAnimated());
}

// A source of n photos, all loaded, with thumbnails in the bundle.
struct GridPhoto : Photo {
    int i;
    // Weak because GridSource owns its photos; a strong pointer back would keep both alive
    // forever.
    std::weak_ptr<PhotoSource> source;
    explicit GridPhoto(int i) : i(i) {}
    std::optional<std::string> URLForVersion(int v) const override {
        if (v == PhotoVersionThumbnail || v == PhotoVersionSmall) return "bundle://t" + std::to_string(i % 3) + ".png";
        if (v == PhotoVersionLarge) return "bundle://large.png";
        return std::nullopt;
    }
    std::optional<std::string> caption() const override { return std::nullopt; }
    void setCaption(const std::optional<std::string>&) override {}
    int index() const override { return i; }
    void setIndex(int) override {}
    graphics::Size size() const override { return {320, 480}; }
    void setSize(graphics::Size) override {}
    std::shared_ptr<PhotoSource> photoSource() const override { return source.lock(); }
    void setPhotoSource(const std::shared_ptr<PhotoSource>& s) override { source = s; }
};
// A source whose announced total and loaded photos are set apart. With 10 photos loaded
// maxPhotoIndex() is 9, and a total of 20 then means that more can be loaded.
struct GridSource : PhotoSource, URLRequestModel {
    std::vector<std::shared_ptr<Photo>> photos;
    int total = 0;
    // Stays -1 until load() is called, so a test can see both that a load was asked for and with
    // which policy.
    int policyAsked = -1;
    std::string title() const override { return "Grid Pictures"; }
    void setTitle(const std::string&) override {}
    int numberOfPhotos() const override { return total; }
    int maxPhotoIndex() const override { return static_cast<int>(photos.size()) - 1; }
    std::shared_ptr<Photo> photoAtIndex(int i) const override {
        // An index outside the loaded photos gives null, also when it lies below the announced
        // total.
        return i >= 0 && i < static_cast<int>(photos.size()) ? photos[i] : nullptr;
    }
    // Nothing is fetched and the photos stay as they are; the policy is just noted.
    void load(int policy, bool) override { policyAsked = policy; }
    bool isLoaded() const override { return true; }
};
// Writes its calls into one list, so their order can be checked too. With `navigate` left false it
// refuses to open the photo.
struct GridDelegate : ThumbsViewControllerDelegate {
    std::vector<std::string> calls;
    bool navigate = false;
    void thumbsViewControllerDidSelectPhoto(ThumbsViewController&, const std::shared_ptr<Photo>& p) override {
        calls.push_back("select " + std::to_string(p->index()));
    }
    std::optional<bool> thumbsViewControllerShouldNavigateToPhoto(ThumbsViewController&,
                                                                  const std::shared_ptr<Photo>& p) override {
        calls.push_back("navigate? " + std::to_string(p->index()));
        return navigate;
    }
};

TEST_F(ToolkitTest, ThumbnailGridRowsOfFourTapsAndLoadMore) {
    for (int i = 0; i < 3; ++i) writeResource("t" + std::to_string(i) + ".png", 75, 75, static_cast<uint8_t>(50 * i));
    auto source = std::make_shared<GridSource>();
    for (int i = 0; i < 10; ++i) {
        auto p = std::make_shared<GridPhoto>(i);
        // The photo does not keep the source alive; the test's own pointer does.
        p->setPhotoSource(source);
        source->photos.push_back(p);
    }
    source->total = 10;
    auto delegate = std::make_shared<GridDelegate>();
    auto grid = std::make_shared<ThumbsViewController>(std::shared_ptr<ThumbsViewControllerDelegate>(delegate));
    grid->setPhotoSource(source);
    auto nav = std::make_shared<ui::NavigationController>(grid);
    auto window = std::make_shared<ui::Window>(ui::Screen::bounds());
    window->makeKeyAndVisible();
    window->setRootViewController(nav);
    advance(1);
    layOut();
    EXPECT_EQ(grid->title(), "Grid Pictures");
    auto table = grid->tableView();
    // 10 photos in rows of 4 fill two rows and leave two photos for a third.
    EXPECT_EQ(table->numberOfRowsInSection(0), 3) << "10 photos in rows of 4";
    auto thumbs = grid->visibleThumbs();
    // All ten thumbnails are visible, so a place in this list can be used as the photo's index
    // below.
    ASSERT_EQ(thumbs.size(), 10u);
    for (auto& [index, thumb] : thumbs) {
        EXPECT_EQ(thumb->imageView().shownURL(), thumb->photo()->URLForVersion(PhotoVersionThumbnail));
        EXPECT_EQ(thumb->frame().width(), ThumbsViewController::kThumbSize);
    }
    // Photos 0..3 lie in the first row, left to right.
    EXPECT_LT(thumbs[0].second->screenFrame().x(), thumbs[3].second->screenFrame().x());
    EXPECT_EQ(thumbs[0].second->screenFrame().y(), thumbs[3].second->screenFrame().y());
    // Index 3 ends the first row and index 4 starts the second, so it must lie lower.
    EXPECT_LT(thumbs[3].second->screenFrame().y(), thumbs[4].second->screenFrame().y());

    // A tap on thumbnail 6 as a finger does it.
    auto f = thumbs[6].second->screenFrame();
    // Touches are sent in screen coordinates, hence screenFrame(). Photo 6 is in the second row (6
    // / 4 = 1), third column (6 % 4 = 2).
    ui::Application::shared().sendTouch(ui::TouchPhase::Began, {f.midX(), f.midY()});
    ui::Application::shared().sendTouch(ui::TouchPhase::Ended, {f.midX(), f.midY()});
    // The selection is reported first and the question about navigating follows. The answer is no,
    // so the grid stays on top.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"select 6", "navigate? 6"}));
    EXPECT_EQ(nav->topViewController(), grid);

    // More photos than loaded: a last row loads more.
    source->total = 20;
    // The grid does not watch the total, so the table is told to read its source again.
    table->reloadData();
    advance(0);
    layOut();
    EXPECT_TRUE(grid->hasLoadMoreRow());
    // Three rows for the 10 loaded photos and one to load more, which makes it row 3 in the tap
    // below.
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);
    table->tapRowAtIndexPath({0, 3});
    EXPECT_EQ(source->policyAsked, CachePolicyDefault);

    // Rotation answers: the toolkit's own, then the application's.
    EXPECT_TRUE(grid->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft));
    // The answer is static, so it holds for the class and not just this grid. It replaces the
    // toolkit's answer entirely: even portrait is refused.
    ThumbsViewController::setRotationAnswer([](ui::InterfaceOrientation) { return false; });
    EXPECT_FALSE(grid->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft));
    EXPECT_FALSE(grid->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::Portrait));
    // Put back so that later tests in this process get the toolkit's own answer.
    ThumbsViewController::setRotationAnswer(nullptr);
}

// Keeps selections and edit mode changes in one list, so that an unwanted extra call shows up as
// well.
struct LauncherDelegate : LauncherViewDelegate {
    std::vector<std::string> calls;
    void launcherViewDidSelectItem(LauncherView&, LauncherItem& item) override { calls.push_back("select " + item.title()); }
    void launcherViewDidBeginEditing(LauncherView&) override { calls.push_back("begin"); }
    void launcherViewDidEndEditing(LauncherView&) override { calls.push_back("end"); }
};

TEST_F(ToolkitTest, LauncherTapHoldDeleteAndEndEditing) {
    auto window = std::make_shared<ui::Window>(ui::Screen::bounds());
    window->makeKeyAndVisible();
    auto launcher = std::make_shared<LauncherView>(window->bounds());
    auto delegate = std::make_shared<LauncherDelegate>();
    launcher->setDelegate(std::shared_ptr<LauncherViewDelegate>(delegate));
    // With 4 columns the 11 items below fill rows of 4, 4 and 3.
    launcher->setColumnCount(4);
    std::vector<LauncherItemRef> page;
    // Volume n lies at index n - 1. The last argument says whether the item can be deleted: true
    // for the volumes, false for Help.
    for (int n = 1; n <= 10; ++n)
        page.push_back(std::make_shared<LauncherItem>("Vol." + std::to_string(n), "http://127.0.0.1:1/icon.jpg",
                                                      "store://" + std::to_string(n), true));
    page.push_back(std::make_shared<LauncherItem>("Help", "", "store://help", false));
    launcher->setPages({page});
    window->addSubview(launcher);
    // Set once the launcher already holds its pages, and read again after layout to show that it
    // stays with the item.
    launcher->itemWithURL("store://7")->setBadgeNumber(7);
    advance(0.5);
    layOut();

    EXPECT_EQ(launcher->itemWithURL("store://7")->badgeNumber(), 7);
    // An unknown URL gives null, which the check after the removal relies on too.
    EXPECT_FALSE(launcher->itemWithURL("store://none"));
    // Presses the middle of the item's button for `hold` seconds. Layout runs first because edit
    // mode or a removal may have moved the button since the last tap.
    auto tapAt = [&](const LauncherItemRef& item, double hold) {
        ui::Application::shared().layoutIfNeeded();
        auto f = launcher->buttonForItem(item)->screenFrame();
        ui::Application::shared().sendTouch(ui::TouchPhase::Began, {f.midX(), f.midY()});
        advance(hold);
        layOut();
        ui::Application::shared().sendTouch(ui::TouchPhase::Ended, {f.midX(), f.midY()});
    };
    auto help = launcher->itemWithURL("store://help");
    auto vol3 = launcher->itemWithURL("store://3");
    tapAt(help, 0.1);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"select Help"});
    // The 4th, 8th and 11th items start the rows.
    EXPECT_EQ(launcher->buttonForItem(page[4])->frame().x(), 0);
    // Index 4 is the first item of the second row: 4 / 4 = 1 and 4 % 4 = 0, hence x is 0 and y is
    // larger than in the first row.
    EXPECT_GT(launcher->buttonForItem(page[4])->frame().y(), launcher->buttonForItem(page[0])->frame().y());

    delegate->calls.clear();
    tapAt(vol3, 1.0);  // held a second: edit mode, no selection
    EXPECT_TRUE(launcher->isEditing());
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"begin"});
    tapAt(help, 0.1);  // taps select nothing while editing
    // The one call is still the "begin" from above.
    EXPECT_EQ(delegate->calls.size(), 1u);
    // Edit mode is on here, so the refusal comes from the item and not from the mode.
    EXPECT_FALSE(launcher->removeItem(help)) << "Help cannot be deleted";
    EXPECT_TRUE(launcher->removeItem(vol3));
    // One of the 11 items is gone, and the launcher's own pages show it.
    EXPECT_EQ(launcher->pages()[0].size(), 10u);
    EXPECT_FALSE(launcher->itemWithURL("store://3"));
    launcher->endEditing();
    EXPECT_FALSE(launcher->isEditing());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"begin", "end"}));
    // Volume 4 can be deleted, so it is the ended edit mode that refuses it.
    EXPECT_FALSE(launcher->removeItem(launcher->itemWithURL("store://4"))) << "not editing";
    // Together with the hold of 1.0 s above, this places the limit for edit mode above 0.9 s and
    // at no more than 1.0 s.
    tapAt(help, 0.9);  // shorter than the hold
    EXPECT_EQ(delegate->calls.back(), "select Help");
}

TEST_F(ToolkitTest, ActivityLabelTextSizeAndProgress) {
    for (auto style : {ActivityLabelStyle::BlackBox, ActivityLabelStyle::BlackBezel, ActivityLabelStyle::WhiteBox}) {
        SCOPED_TRACE(static_cast<int>(style));
        auto label = ui::make<ActivityLabel>(style);
        label->setText("Building photo list ...");
        label->sizeToFit();
        // Taken before any progress is set, to compare with the height once the bar is there.
        auto fitted = label->frame().size;
        EXPECT_GT(fitted.height, 20);
        EXPECT_TRUE(label->isAnimating());
        EXPECT_FALSE(label->showsProgress());
        // Progress above 1 is cut to 1. Setting it also brings up the bar, which was not shown
        // before.
        label->setProgress(1.5f);
        EXPECT_EQ(label->progress(), 1.0f);
        EXPECT_TRUE(label->showsProgress());
        // The height is asked for at the full width of 320, and the label is then given exactly
        // that frame.
        label->setFrame({0, 240, 320, label->sizeThatFits({320, 0}).height});
        EXPECT_GT(label->frame().height(), fitted.height) << "the bar adds room";
        label->setTag(96);
        label->layoutIfNeeded();
        bool textShown = false;
        // The text sits two levels down, in a child of one of the label's subviews, so both levels
        // are searched.
        for (auto& v : label->subviews())
            for (auto& w : v->subviews()) textShown |= w->visibleText() == "Building photo list ...";
        EXPECT_TRUE(textShown);
    }
}

TEST_F(ToolkitTest, WebPageScreenShowsTheCatchAllURL) {
    tests::FakeServer server;
    server.on("GET", "/help.html",
              tests::answer(200, "<html><head><title>Help page</title></head><body><p>Hello there</p></body></html>",
                            "text/html"));
    auto nav = Navigator::shared();
    nav->urlMap().from<WebViewController>("*");
    nav->urlMap().from<PlainScreen>("tt://catalog");
    // Opened first so that a plain screen lies under the web screen; the rotation check below
    // reads it as the first controller.
    nav->openURLAnimated("tt://catalog", false);
    auto web = std::dynamic_pointer_cast<WebViewController>(nav->openURLAnimated(server.url("/help.html"), true));
    ASSERT_TRUE(web);
    advance(1);
    layOut();
    EXPECT_EQ(web->URL(), server.url("/help.html"));
    EXPECT_EQ(web->webView()->pageTitle(), "Help page");
    EXPECT_NE(web->webView()->pageText().find("Hello there"), std::string::npos);
    // The screen takes over the title of the page once it has loaded.
    EXPECT_EQ(web->title(), "Help page");
    EXPECT_EQ(server.count("GET", "/help.html"), 1u);
    using O = ui::InterfaceOrientation;
    // This answer refuses every orientation. The web screen does not follow it and allows all but
    // upside down, while the plain screen below does follow it.
    BaseViewController::setRotationAnswer([](O) { return false; });
    EXPECT_TRUE(web->shouldAutorotateToInterfaceOrientation(O::Portrait));
    EXPECT_TRUE(web->shouldAutorotateToInterfaceOrientation(O::LandscapeLeft));
    EXPECT_TRUE(web->shouldAutorotateToInterfaceOrientation(O::LandscapeRight));
    EXPECT_FALSE(web->shouldAutorotateToInterfaceOrientation(O::PortraitUpsideDown));
    EXPECT_FALSE(nav->rootViewController()->viewControllers()[0]->shouldAutorotateToInterfaceOrientation(O::LandscapeLeft));
    // Static as well, so it must not outlast the test.
    BaseViewController::setRotationAnswer(nullptr);

    // A file address that reaches the screen shows nothing of this machine.
    auto local = std::make_shared<WebViewController>();
    // The address is given before the screen has a view; view() then makes it, and the refusal
    // must still be shown.
    local->openURL("file:///etc/hostname");
    local->view();
    advance(1);
    layOut();
    EXPECT_TRUE(local->webView()->pageText().empty());
    EXPECT_TRUE(local->webView()->pageTitle().empty());
    // It says why instead of showing a blank page.
    ASSERT_TRUE(local->failureLabel());
    // The label must be visible and not merely exist, as otherwise the page would look blank.
    EXPECT_FALSE(local->failureLabel()->isHidden());
    EXPECT_EQ(local->failureLabel()->text(), "The page could not be opened: only http and https addresses load");
}

TEST_F(ToolkitTest, WebPageHistoryAgainstALoopbackServer) {
    tests::FakeServer server;
    // Page A holds a relative link and a script that writes into the page, so its text shows
    // whether scripts run.
    server.on("GET", "/a.html",
              tests::answer(200, "<html><head><title>Page A</title></head><body>First <a href=\"/b.html\">next</a>"
                                   "<script>document.write('hidden')</script></body></html>",
                              "text/html"));
    // The link on page B carries the download attribute, so a click on it asks for a download and
    // not for a page. The end of the test uses it.
    server.on("GET", "/b.html",
              tests::answer(200, "<html><head><title>Page B</title></head><body>Second <a download href=\"/b.html\">save"
                                 "</a></body></html>",
                            "text/html"));
    auto screen = std::make_shared<WebViewController>();
    screen->openURL(server.url("/a.html"));
    auto web = screen->webView();
    advance(1);
    layOut();
    ASSERT_EQ(web->pageTitle(), "Page A");
    EXPECT_NE(web->pageText().find("hidden"), std::string::npos) << "the page's script ran";
    // The relative "/b.html" comes back as a full address, resolved against the page's own.
    ASSERT_EQ(web->stringByEvaluatingJavaScriptFromString("document.links[0].href"), server.url("/b.html"));
    // The script clicks the link, so the page changes by a link and not by openURL(), and page A
    // goes into the history.
    web->stringByEvaluatingJavaScriptFromString("document.links[0].click()");
    advance(1);
    layOut();
    EXPECT_EQ(web->pageTitle(), "Page B");
    EXPECT_EQ(screen->title(), "Page B");
    EXPECT_TRUE(web->canGoBack());
    // Page B is the newest entry; going forward becomes possible after going back.
    EXPECT_FALSE(web->canGoForward());
    web->goBack();
    advance(1);
    layOut();
    EXPECT_EQ(web->pageTitle(), "Page A");
    EXPECT_TRUE(web->canGoForward());
    web->goForward();
    advance(1);
    layOut();
    EXPECT_EQ(web->pageTitle(), "Page B");
    // The request follows the history and names the page now shown, not the one first opened.
    EXPECT_EQ(web->request()->url().absoluteString(), server.url("/b.html"));

    // A file address that reaches the screen loads nothing: the page stays.
    screen->openURL("file:///etc/hostname");
    advance(1);
    layOut();
    EXPECT_EQ(web->pageTitle(), "Page B");
    EXPECT_EQ(web->request()->url().absoluteString(), server.url("/b.html"));
    // A refused address must not leave the view waiting for a page that will not come.
    EXPECT_FALSE(web->isLoading());
    // Back and forward come from the engine's cache.
    EXPECT_EQ(server.count("GET", "/a.html"), 1u);
    // Both pages were shown twice but asked for once.
    EXPECT_EQ(server.count("GET", "/b.html"), 1u);

    // A refused download leaves the page shown with its own title, not its address.
    web->stringByEvaluatingJavaScriptFromString("document.links[0].click()");
    advance(1);
    layOut();
    // The click on the download link started a load that brought no page, and the view must not
    // stay in the loading state.
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->pageTitle(), "Page B");
    EXPECT_EQ(screen->title(), "Page B");
}

TEST_F(ToolkitTest, CurlTransitionsHoldImageRequestsBack) {
    auto nav = std::make_shared<ui::NavigationController>(std::make_shared<PlainScreen>());
    auto window = std::make_shared<ui::Window>(ui::Screen::bounds());
    window->makeKeyAndVisible();
    window->setRootViewController(nav);
    advance(1);
    layOut();
    auto next = std::make_shared<PlainScreen>();
    pushViewControllerWithTransition(*nav, next, ui::ViewAnimationTransition::CurlDown);
    EXPECT_EQ(nav->topViewController(), next);
    // The push itself is not animated; the curl runs as a view animation of its own, which is why
    // it is looked for in runningAnimations().
    EXPECT_FALSE(nav->lastTransitionAnimated()) << "no slide";
    // Held back for the length of the curl, so that no picture is handed over while it runs.
    EXPECT_TRUE(RequestQueue::main().suspended());
    auto anims = ui::View::runningAnimations();
    ASSERT_FALSE(anims.empty());
    EXPECT_EQ(anims.back().transition, ui::ViewAnimationTransition::CurlDown);
    EXPECT_DOUBLE_EQ(anims.back().duration, kTransitionDuration);
    EXPECT_EQ(previousViewController(*next), nav->viewControllers()[0]);
    // The two steps, 0.69 s and then 0.02 s, lie on either side of the transition's end: still
    // suspended at 0.69 s, resumed by 0.71 s.
    advance(0.69);
    layOut();
    EXPECT_TRUE(RequestQueue::main().suspended());
    advance(0.02);
    layOut();
    EXPECT_FALSE(RequestQueue::main().suspended());
    popViewControllerWithTransition(*nav, ui::ViewAnimationTransition::CurlUp);
    // The controller leaves the stack at once, while its curl is still running.
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(ui::View::runningAnimations().back().transition, ui::ViewAnimationTransition::CurlUp);
    // The root has no controller before it, so the answer is null.
    EXPECT_FALSE(previousViewController(*nav->viewControllers()[0]));
}

TEST_F(ToolkitTest, LocalizationAndUtilities) {
    EXPECT_EQ(localizedString("See All"), "See All") << "no table: the key itself";
    // The table goes into the toolkit's own bundle folder inside the test's resources, not beside
    // them.
    base::Dictionary table{{"See All", base::Value("Alle")}};
    ASSERT_TRUE(system::PropertyList::write((root / "resources" / kToolkitBundleName / "Localizable.plist").string(),
                                                base::Value(table)));
    // Set after the file is written. The same key was looked up before, so the lookup below also
    // shows that the earlier miss does not stick.
    system::Bundle::setMainPath((root / "resources").string());
    EXPECT_EQ(localizedString("See All"), "Alle");
    // The placeholders come back unfilled; putting in the numbers is left to the caller.
    EXPECT_EQ(localizedString("%d of %d"), "%d of %d") << "no entry: the key itself";

    auto parent = std::make_shared<ui::View>();
    // Several children, so that a loop that skips entries as the list shrinks would leave one
    // behind.
    for (int i = 0; i < 3; ++i) parent->addSubview(std::make_shared<ui::View>());
    removeAllSubviews(*parent);
    EXPECT_TRUE(parent->subviews().empty());

    EXPECT_EQ(userTextForError(std::make_shared<Error>(Error{"net", 1, "No connection."})), "No connection.");
    // Without an error there is still some text to show the user.
    EXPECT_FALSE(userTextForError(ErrorRef()).empty());

    ui::Toolbar toolbar;
    auto play = std::make_shared<ui::BarButtonItem>(ui::BarButtonSystemItem::Play);
    play->setTag(1);
    toolbar.setItems({std::make_shared<ui::BarButtonItem>(ui::BarButtonSystemItem::FlexibleSpace), play});
    auto pause = std::make_shared<ui::BarButtonItem>(ui::BarButtonSystemItem::Pause);
    // The new item carries the same tag, so a later replacement could find it in turn.
    pause->setTag(1);
    // The item is found by its tag and exchanged in place: it stays at index 1, after the flexible
    // space.
    EXPECT_TRUE(replaceItemWithTag(toolbar, 1, pause));
    EXPECT_EQ(toolbar.items()[1], pause);
    // No item has tag 2, so nothing is replaced and the answer is false.
    EXPECT_FALSE(replaceItemWithTag(toolbar, 2, play));
}

TEST_F(ToolkitTest, EmbeddedVideoViewRecordsItsTaps) {
    auto window = std::make_shared<ui::Window>(ui::Screen::bounds());
    window->makeKeyAndVisible();
    auto video = std::make_shared<EmbeddedVideoView>("http://127.0.0.1:1/v.mp4");
    EXPECT_EQ(video->frame().size, (graphics::Size{140, 100}));
    // With a size of 140 by 100 this centre puts the view's corner at the window's origin, so the
    // touches at (70, 50) hit its middle.
    video->setCenter({70, 50});
    window->addSubview(video);
    ui::Application::shared().sendTouch(ui::TouchPhase::Began, {70, 50});
    ui::Application::shared().sendTouch(ui::TouchPhase::Ended, {70, 50});
    // The list is kept by the class and not by the view, and holds the address the view was made
    // with.
    EXPECT_EQ(EmbeddedVideoView::playedURLs(), std::vector<std::string>{"http://127.0.0.1:1/v.mp4"});
    EXPECT_EQ(window->subviews().size(), 1u) << "headless: no player placeholder";
}

}  // namespace
}  // namespace platform::toolkit
