// The store's own screens on a device: the tab bar that `store-screens`
// presents, the downloads screen over a real history file, the products
// screen and the product detail screen, their Done buttons, and pictures.
#include <gtest/gtest.h>

#include <sstream>

#include "ads/serving/ZT_Settings.h"
#include "platform/host/ScriptRunner.h"
#include "platform/system/PropertyList.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TextView.h"
#include "store/VDFullScreenView.h"
#include "store/VDRAsyncImageView.h"
#include "store/VDRDownloadHistoryItem.h"
#include "store/VDRDownloadsTableViewCell.h"
#include "store/VDRDownloadsViewControllrer.h"
#include "store/VDRProductDetailViewController.h"
#include "store/VDRProductsHolder.h"
#include "store/VDRProductsTableViewCell.h"
#include "store/VDRProductsViewController.h"
#include "store/VDRTabBarController.h"
#include "tests/store/StoreUiTestSupport.h"

using platform::base::Array;
using platform::base::Dictionary;
using platform::base::Value;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::NavigationController;
using platform::ui::TableViewCellAccessoryType;

namespace {

// One history record in the file's own keys. The date goes in twice, as "order" and as
// "date_display", so a test that compares a row's date text with this string needs no formatting
// rule.
Dictionary entry(const std::string& title, const std::string& id, const std::string& date) {
    return {{"title", title}, {"product_identifier", id}, {"order", date}, {"date_display", date}};
}

// Oldest first, and the tests expect rows 0, 1 and 2 in this same order: a loaded file keeps its
// order and is not turned newest first.
Array threeEntries() {
    return {Value(entry("Level Pack One", "pack.1", "2010-03-01 09:15:00")),
            Value(entry("Winter Maps", "maps.2", "2010-03-02 18:40:12")),
            Value(entry("Card Art", "art.3", "2010-03-05 07:00:59"))};
}

struct StoreScreensTest : tests::StoreUiTest {
    // Call this before the screens are made, because the downloads screen reads the file as it is
    // set up. The function returns void because ASSERT_TRUE needs that; a failed write leaves only
    // this helper, and the calling test runs on.
    void writeHistory(const Array& entries) {
        platform::system::Files::createDirectories(inDocuments("vdr"));
        ASSERT_TRUE(platform::system::PropertyList::write(inDocuments("vdr/downloads"), Value(entries)));
    }
    // The tab bar that store-screens put over the host's screen.
    std::shared_ptr<VDRTabBarController> presentScreens() {
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. If nothing
        // was presented, or something other than the tab bar, the cast gives null, so callers
        // assert the result before using it.
        EXPECT_TRUE(device->storeScreens());
        return std::dynamic_pointer_cast<VDRTabBarController>(app->screen->modalViewController());
    }
    // The products screen is in no tab: the tests show it on a stack of its own.
    std::shared_ptr<NavigationController> showProducts(const std::shared_ptr<VDRProductsViewController>& products) {
        auto nav = std::make_shared<NavigationController>(products);
        app->screen->presentModalViewControllerAnimated(nav, false);
        wait(0);
        return nav;
    }
    static std::shared_ptr<VDRDownloadsTableViewCell> downloadsRow(VDRDownloadsViewControllrer& screen, int row) {
        // The index path is {section, row}, and the table has the one section 0. A missing cell or
        // one of another type comes back as null.
        return std::dynamic_pointer_cast<VDRDownloadsTableViewCell>(screen.table()->cellForRowAtIndexPath({0, row}));
    }
    // An open status view whose product failed: it closes by itself 2.0 seconds later.
    std::shared_ptr<VDFullScreenView> openStatusView() {
        EXPECT_TRUE(device->store(handleUrlFor("unknown")));
        auto view = std::dynamic_pointer_cast<VDFullScreenView>(VendraManager::current()->fullScreenView());
        // The null test comes first, so a failed cast is reported here instead of being followed
        // by more calls; the null is still returned for the caller to assert.
        EXPECT_TRUE(view && VendraManager::current()->isUIOpened());
        return view;
    }
};

}  // namespace

TEST_F(StoreScreensTest, StoreScreensPresentsOneDownloadsTabOverTheHostsScreenOnce) {
    tests::FakeServer icons;
    // The picture is 30 pixels wide so that the width check further down can tell that the tab's
    // image really came from this answer.
    icons.on("GET", "/icons/downloads.png", [](const tests::RecordedRequest&) {
        tests::Answer a;
        a.body = tests::pngOf(30, 30, Color::blue());
        a.contentType = "image/png";
        return a;
    });
    // Must be set before the screens are presented, because the tab's image is fetched while they
    // are built. The base ends in a slash and the file name is put straight after it, giving
    // /icons/downloads.png.
    ZT_Settings::current()->setImagesUrlBase(icons.url("/icons/"));

    auto tab = presentScreens();
    ASSERT_TRUE(tab);
    ASSERT_EQ(tab->viewControllers().size(), 1u);
    auto nav = std::dynamic_pointer_cast<NavigationController>(tab->viewControllers()[0]);
    ASSERT_TRUE(nav);
    // The tab holds a navigation controller, not the downloads screen itself; with one controller
    // on the stack, the top one is also the root.
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->topViewController(), tab->downloadsViewController());
    const auto& item = nav->tabBarItem();
    EXPECT_EQ(item.title(), "Downloads");
    EXPECT_EQ(item.tag(), 1);
    ASSERT_TRUE(item.image()) << "the icon server's downloads image";
    EXPECT_EQ(item.image()->pixelWidth(), 30);
    // Exactly one request: building the tab must not fetch the image twice.
    EXPECT_EQ(icons.count("GET", "/icons/downloads.png"), 1u);
    EXPECT_EQ(tab->downloadsViewController()->title(), "Downloads");

    // Made, but in no tab.
    auto products = tab->productsViewController();
    ASSERT_TRUE(products);
    EXPECT_FALSE(products->parentViewController());
    EXPECT_EQ(products->title(), "Products");
    EXPECT_EQ(products->tabBarItem().title(), "Products");
    EXPECT_EQ(products->tabBarItem().tag(), 0);
    EXPECT_FALSE(products->tabBarItem().image());

    // Every screen's Done: the system kind, in the done style.
    for (platform::ui::ViewController* screen :
         {static_cast<platform::ui::ViewController*>(tab->downloadsViewController().get()),
          static_cast<platform::ui::ViewController*>(products.get())}) {
        const auto& done = screen->navigationItem().rightBarButtonItem();
        // Stops here if the button is missing, since the next two lines go through the pointer.
        ASSERT_TRUE(done);
        EXPECT_EQ(done->systemItem(), platform::ui::BarButtonSystemItem::Done);
        EXPECT_EQ(done->style(), platform::ui::BarButtonItemStyle::Done);
    }
    EXPECT_TRUE(device->isShowing("Downloads"));

    // Again: the same screens stay; with nothing open, Done changes nothing.
    EXPECT_EQ(presentScreens(), tab);
    EXPECT_FALSE(tab->modalViewController()) << "no second tab bar over the first";
    // The tap succeeds because the button is on screen, yet the two checks after it show that the
    // tab bar stays presented: Done closes a status view, not the screens.
    EXPECT_TRUE(device->tap("Done"));
    EXPECT_EQ(app->screen->modalViewController(), tab);
    EXPECT_FALSE(VendraManager::current()->isUIOpened());
}

TEST_F(StoreScreensTest, AScriptPresentsTheScreensAndSaysWhenItCannot) {
    auto script = platform::host::parseScript("store-screens\nexpect \"Downloads\"\n");
    ASSERT_FALSE(script.error);
    std::ostringstream out, err;
    // A result of 0 means both commands passed, the expect included. On failure the script's own
    // error text is added to the test's message.
    EXPECT_EQ(platform::host::runCommands(*device, script.commands, "test", ".", out, err), 0) << err.str();
    EXPECT_TRUE(std::dynamic_pointer_cast<VDRTabBarController>(app->screen->modalViewController()));

    // Takes the store away from the host, so it comes after the part that needs the store. From
    // here storeScreens must return a failed outcome with a message.
    platform::host::setStoreEntry({});
    auto outcome = device->storeScreens();
    EXPECT_FALSE(outcome);
    EXPECT_NE(outcome.message.find("no content store"), std::string::npos) << outcome.message;
}

TEST_F(StoreScreensTest, TheDownloadsScreenListsTheHistoryFileAsFinishedRows) {
    writeHistory(threeEntries());
    auto tab = presentScreens();
    ASSERT_TRUE(tab);
    auto& downloads = *tab->downloadsViewController();
    EXPECT_TRUE(downloads.history().historyLoaded());
    auto& table = *downloads.table();
    // Asserted rather than expected, because the loop below asks for rows 0 to 2.
    ASSERT_EQ(table.numberOfRowsInSection(0), 3);
    const char* titles[] = {"Level Pack One", "Winter Maps", "Card Art"};
    const char* dates[] = {"2010-03-01 09:15:00", "2010-03-02 18:40:12", "2010-03-05 07:00:59"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        auto cell = downloadsRow(downloads, row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(table.rectForRowAtIndexPath({0, row}).height(), 65);
        EXPECT_EQ(cell->title()->text(), titles[row]);
        EXPECT_EQ(cell->dateView()->text(), dates[row]);
        // A record read from the file counts as finished: a checkmark, with no status text, bar or
        // spinner. This is the same look a live download has after progress 2.0.
        EXPECT_EQ(cell->accessoryType(), TableViewCellAccessoryType::Checkmark);
        EXPECT_TRUE(cell->processing()->isHidden());
        EXPECT_TRUE(cell->progressView()->isHidden());
        EXPECT_FALSE(cell->activityView()->isAnimating());
        EXPECT_TRUE(device->isShowing(titles[row]));
        EXPECT_TRUE(device->isShowing(dates[row]));
    }
    // The layout of a row.
    auto cell = downloadsRow(downloads, 0);
    // Frames are x, y, width, height within a row 65 high. The bar, for example, runs from y 50 to
    // 60 and so ends inside the row, and the spinner ends at x 290 + 25 = 315.
    EXPECT_EQ(cell->title()->frame(), Rect(60, 10, 150, 20));
    EXPECT_EQ(cell->activityView()->frame(), Rect(290, 20, 25, 25));
    EXPECT_EQ(cell->progressView()->frame(), Rect(60, 50, 250, 10));
    EXPECT_EQ(cell->dateView()->frame(), Rect(200, 5, 150, 10));
    EXPECT_EQ(cell->processing()->frame(), Rect(200, 20, 100, 12));
    EXPECT_EQ(cell->title()->font(), platform::graphics::Font::boldSystemFont(18));
    EXPECT_EQ(cell->dateView()->font(), platform::graphics::Font::systemFont(12));

    // A tapped row is only deselected.
    table.tapRowAtIndexPath({0, 1});
    // Gives the deselection time to finish before the selection is read.
    wait(1);
    EXPECT_FALSE(table.indexPathForSelectedRow());
    EXPECT_EQ(app->screen->modalViewController(), tab);
}

TEST_F(StoreScreensTest, ADownloadRowFollowsItsStatesAndANewDownloadComesFirst) {
    writeHistory({Value(entry("Level Pack One", "pack.1", "2010-03-01 09:15:00"))});
    auto tab = presentScreens();
    ASSERT_TRUE(tab);
    auto& downloads = *tab->downloadsViewController();
    // The new item goes in at index 0, so the record from the file moves down to row 1. The
    // returned item is the one the row will show.
    auto item = downloads.addDownload(*tests::product("winter.maps"));
    wait(0);
    ASSERT_EQ(downloads.table()->numberOfRowsInSection(0), 2);
    auto row = downloadsRow(downloads, 0);
    ASSERT_TRUE(row);
    // Row and item are tied both ways: the row knows its item, and the item reports progress to
    // the row. If either link is lost, a running download no longer moves its row.
    EXPECT_EQ(row->item(), item);
    EXPECT_EQ(item->progressDelegate(), row);
    EXPECT_EQ(row->title()->text(), "winter.maps");
    EXPECT_EQ(downloadsRow(downloads, 1)->title()->text(), "Level Pack One");

    // One number carries the whole state: a fraction below 1 is the download, 1.0 is unpacking and
    // 2.0 is done. The cases run in this order on the same row, so each also checks that the look
    // of the state before it is cleared.
    struct Case {
        float progress;
        bool barShown, spinning, textShown;
        const char* text;
        TableViewCellAccessoryType accessory;
    } cases[] = {
        {0.4f, true, false, true, "downloading...", TableViewCellAccessoryType::None},
        {1.0f, false, true, true, "decompressing...", TableViewCellAccessoryType::None},
        {2.0f, false, false, false, "done", TableViewCellAccessoryType::Checkmark},
    };
    // The look before any progress arrives: already "downloading...", with the bar shown at 0.
    EXPECT_EQ(row->processing()->text(), "downloading...");
    EXPECT_EQ(row->processing()->textColor(), Color::black());
    EXPECT_FALSE(row->progressView()->isHidden());
    EXPECT_EQ(row->progressView()->progress(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        // Only the row is told, but the item must end up finished too, as checked after the loop;
        // the row passes the state on.
        row->setProgress(c.progress);
        EXPECT_EQ(!row->progressView()->isHidden(), c.barShown);
        EXPECT_EQ(row->activityView()->isAnimating(), c.spinning);
        EXPECT_EQ(!row->processing()->isHidden(), c.textShown);
        EXPECT_EQ(row->processing()->text(), c.text);
        EXPECT_EQ(row->accessoryType(), c.accessory);
    }
    // Still 0.4 after 1.0 and 2.0 were set: those two values choose a state and are not written to
    // the hidden bar.
    EXPECT_FLOAT_EQ(row->progressView()->progress(), 0.4f);
    EXPECT_TRUE(item->finished());
    // The colour and the bold font are set for the done state even though the label is hidden by
    // then.
    EXPECT_EQ(row->processing()->textColor(), Color::green());
    EXPECT_TRUE(row->processing()->font().isBold());
}

TEST_F(StoreScreensTest, AScreenInNoWindowSavesItsHistoryWhenItsViewGoesAndReadsItBackWithItsTable) {
    writeHistory(threeEntries());
    auto downloads = VDRDownloadsViewControllrer::init();
    // The three records are there straight after init, before the screen has been shown anywhere.
    ASSERT_EQ(downloads->history().downloadItems().size(), 3u);
    downloads->addDownload(*tests::product("season.two"));
    // The view is in no window, so the warning may drop it. The list must reach the file before it
    // is emptied, or the download just added would be lost.
    device->memoryWarning();
    EXPECT_FALSE(downloads->isViewLoaded());
    EXPECT_TRUE(downloads->history().downloadItems().empty());
    auto saved = platform::system::PropertyList::readArray(inDocuments("vdr/downloads"));
    ASSERT_TRUE(saved);
    // Three records from the file plus the added one, which is first in the file just as it is
    // first in the table.
    ASSERT_EQ(saved->size(), 4u);
    EXPECT_EQ(*(*saved)[0].dictionary()->at("title").text(), "season.two");

    // Shown again, the view comes back whole and reads the file anew.
    auto nav = std::make_shared<NavigationController>(downloads);
    app->screen->presentModalViewControllerAnimated(nav, false);
    wait(0);
    // Guards against a rebuilt view that leaves the old table outside it, where it would have rows
    // but never be seen.
    EXPECT_TRUE(downloads->table()->isDescendantOfView(downloads->view().get()));
    // The list in memory was emptied by the warning, so four rows can only come from reading the
    // file again.
    EXPECT_EQ(downloads->table()->numberOfRowsInSection(0), 4);
    EXPECT_TRUE(device->isShowing("season.two"));
    EXPECT_TRUE(device->isShowing("Card Art"));
}

TEST_F(StoreScreensTest, TheProductsScreenHasARowPerProductAndOpensTheDetailScreen) {
    auto tab = presentScreens();
    ASSERT_TRUE(tab);
    auto products = tab->productsViewController();
    auto nav = showProducts(products);
    auto& table = *products->table();
    EXPECT_EQ(table.numberOfRowsInSection(0), 0) << "an empty product table";

    // The screen takes its rows from the manager's holder, not from a list of its own. After
    // products are added the table has to be reloaded before it counts them.
    auto holder = VendraManager::current()->productsHolder();
    for (const char* id : {"level.pack", "winter.maps"}) {
        auto p = tests::product(id);
        // A real title is set so that the empty labels checked below mean something: the row
        // leaves them empty even when the product has a title.
        p->setTitle(std::string("Title of ") + id);
        holder->addProduct(p);
    }
    table.reloadData();
    wait(0);
    ASSERT_EQ(table.numberOfSections(), 1);
    ASSERT_EQ(table.numberOfRowsInSection(0), 2);
    // Asked of the screen directly, because a table with one section has no reason to ask about
    // section 1.
    EXPECT_EQ(products->tableViewNumberOfRowsInSection(table, 1), 0);
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        auto row = std::dynamic_pointer_cast<VDRProductsTableViewCell>(table.cellForRowAtIndexPath({0, r}));
        ASSERT_TRUE(row);
        EXPECT_EQ(table.rectForRowAtIndexPath({0, r}).height(), 60);
        EXPECT_EQ(row->accessoryType(), TableViewCellAccessoryType::DisclosureIndicator);
        for (const auto& label : {row->nameLabel(), row->descriptionLabel(), row->priceLabel()})
            EXPECT_EQ(label->text(), "") << "a row shows nothing of its product";
        EXPECT_FALSE(row->iconView()->image());
    }
    auto row = std::dynamic_pointer_cast<VDRProductsTableViewCell>(table.cellForRowAtIndexPath({0, 0}));
    // The row is 60 high. The icon is centred in it, (60 - 32) / 2 = 14, as is the price, (60 -
    // 20) / 2 = 20, while the two-line description ends exactly at the bottom, 30 + 30 = 60.
    EXPECT_EQ(row->nameLabel()->frame(), Rect(50, 5, 200, 20));
    EXPECT_EQ(row->descriptionLabel()->frame(), Rect(50, 30, 200, 30));
    EXPECT_EQ(row->descriptionLabel()->numberOfLines(), 2);
    EXPECT_EQ(row->iconView()->frame(), Rect(8, 14, 32, 32));
    EXPECT_EQ(row->priceLabel()->frame(), Rect(250, 20, 50, 20));
    EXPECT_EQ(row->priceLabel()->font(), platform::graphics::Font::boldSystemFont(16));
    EXPECT_EQ(products->statusLabel()->frame(), Rect(30, 150, 260, 30));
    EXPECT_EQ(products->statusLabel()->numberOfLines(), 2);
    EXPECT_EQ(products->activityIndicator()->frame(), Rect(150, 120, 25, 25));
    EXPECT_FALSE(products->activityIndicator()->isAnimating());
    EXPECT_EQ(products->view()->backgroundColor(), Color::gray());
    // The request's steps are called by hand, so the status text and spinner are tested without
    // any request being sent.
    products->sendingRequest();
    EXPECT_EQ(products->statusLabel()->text(), "Requesting list of products");
    EXPECT_TRUE(products->activityIndicator()->isAnimating());
    products->productsRequestFailed();
    EXPECT_EQ(products->statusLabel()->text(), "Failed to get products list");

    table.tapRowAtIndexPath({0, 1});
    wait(1);  // the push slides in
    // Null if the push did not happen, since the products screen would then still be on top.
    auto detail = std::dynamic_pointer_cast<VDRProductDetailViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_FALSE(table.indexPathForSelectedRow());
    EXPECT_TRUE(device->isShowing("Product Details"));
    EXPECT_EQ(detail->view()->backgroundColor(), Color::fromRGBA(0.9f, 0.9f, 0.9f, 1));
    EXPECT_EQ(detail->titleLabel()->frame(), Rect(80, 20, 200, 30));
    EXPECT_EQ(detail->revisionLabel()->frame(), Rect(80, 60, 200, 20));
    EXPECT_EQ(detail->descriptionView()->frame(), Rect(0, 100, 320, 265));
    EXPECT_FALSE(detail->descriptionView()->isEditable());
    // No colour is set on the text view, unlike the light grey set on the view around it.
    EXPECT_FALSE(detail->descriptionView()->backgroundColor());
    EXPECT_EQ(detail->iconView()->frame(), Rect(20, 20, 40, 40));
    EXPECT_EQ(detail->titleLabel()->text(), "") << "the detail screen shows nothing of its product";

    // Its Done goes back to the list.
    EXPECT_TRUE(device->tap("Done"));
    // Lets the slide back end before the top of the stack is read.
    wait(1);
    EXPECT_EQ(nav->topViewController(), products);
}

TEST_F(StoreScreensTest, DoneClosesAnOpenStatusViewAndNothingElse) {
    auto tab = presentScreens();
    ASSERT_TRUE(tab);
    auto view = openStatusView();
    ASSERT_TRUE(view);
    // Shorter than the 2.0 seconds after which the view closes by itself, so it is still open when
    // Done is pressed.
    wait(1);
    // The overlay covers the screens, so the button is pressed as a host would.
    tab->downloadsViewController()->navigationItem().rightBarButtonItem()->invoke();
    // Lets no time go by, so the closing seen next comes from Done and not from the view's own
    // timer.
    wait(0);
    EXPECT_TRUE(view->isClosed());
    EXPECT_FALSE(VendraManager::current()->isUIOpened());
    EXPECT_EQ(app->screen->modalViewController(), tab);
    // In all 4 seconds have now passed, well beyond the 2.0 of the view's own closing, so that
    // moment too must leave the screens as they were.
    wait(3);
    EXPECT_TRUE(device->isShowing("Downloads"));
    EXPECT_FALSE(device->isShowing("Failed to download content"));

    // The detail screen's Done also goes back to the list.
    auto products = VDRProductsViewController::init();
    auto nav = showProducts(products);
    auto detail = VDRProductDetailViewController::init();
    // Pushed without animation, so the detail screen is on top at once and no wait is needed
    // before its button is used.
    nav->pushViewControllerAnimated(detail, false);
    auto second = openStatusView();
    ASSERT_TRUE(second);
    detail->navigationItem().rightBarButtonItem()->invoke();
    // Long enough for the slide back, but still under 2.0 seconds, so the status view was closed
    // by Done and not by its timer.
    wait(1);
    EXPECT_TRUE(second->isClosed());
    EXPECT_EQ(nav->topViewController(), products);
}

namespace {
// A fixture of its own, because the scale is a property of the fixture: the tests above keep the
// default and only the pictures are taken at two pixels to the point.
struct StoreScreensSnapshotTest : StoreScreensTest {
    float snapshotScale() const override { return 2; }
};
}  // namespace

TEST_F(StoreScreensSnapshotTest, EachScreen) {
    writeHistory(threeEntries());
    auto tab = presentScreens();
    ASSERT_TRUE(tab);
    // Takes row 0, which is why the first finished row is row 1 in the pixel check below.
    auto item = tab->downloadsViewController()->addDownload(*tests::product("season.two"));
    wait(0);
    downloadsRow(*tab->downloadsViewController(), 0)->setProgress(0.35f);
    auto downloads = shot("screen-downloads.png");
    ASSERT_TRUE(downloads);
    // A checkmark at the right of the first finished row (row 1: y 64 + 65 .. 194).
    auto at = [](const platform::graphics::Image& image, float x, float y) {
        // Turns points into pixels: at scale 2 the point (290, 150) is the pixel (580, 300).
        return image.pixelAt(int(x * image.scale()), int(y * image.scale()));
    };
    bool mark = false;
    // Half-point steps at scale 2 visit each pixel of the 25 by 25 point square once, 50 by 50 in
    // all. One pixel whose blue is more than 40 above its red is enough; white, grey and black
    // have equal channels and cannot pass.
    for (float x = 290; x < 315; x += 0.5f)
        for (float y = 150; y < 175; y += 0.5f) mark |= at(*downloads, x, y).b > at(*downloads, x, y).r + 40;
    EXPECT_TRUE(mark);

    auto holder = VendraManager::current()->productsHolder();
    for (const char* id : {"level.pack", "winter.maps"}) holder->addProduct(tests::product(id));
    auto products = tab->productsViewController();
    auto nav = showProducts(products);
    products->table()->reloadData();
    ASSERT_TRUE(shot("screen-products.png"));
    products->table()->tapRowAtIndexPath({0, 0});
    // The push must have ended, or the picture would catch the two screens halfway.
    wait(1);
    ASSERT_TRUE(shot("screen-product-detail.png"));
}
