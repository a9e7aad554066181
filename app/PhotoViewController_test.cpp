// The photo viewer inside the running application: paging and the timing of
// large-image loads, the chrome, the slideshow, the thumbnail grid, the bars,
// saving, and the states of small, empty and loading collections.
#include "app/PhotoViewController.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/test/AppTestSupport.h"
#include "app/MockPhoto.h"
#include "app/MockPhotoSource.h"
#include "platform/base/Clock.h"
#include "platform/toolkit/RequestQueue.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/PhotoAlbum.h"
#include "platform/ui/SystemSound.h"
#include "resources/ResourceGenerator.h"

namespace fs = std::filesystem;
using platform::toolkit::RequestQueue;
using platform::ui::BarButtonItemRef;
using platform::ui::BarButtonSystemItem;
using platform::ui::Inspector;

namespace {

struct PhotoViewControllerTest : tests::GalleryAppTest {
    std::shared_ptr<PhotoViewController> open(const std::string& route = "tt://photoTest1") {
        if (!device) start();
        device->open(route);
        device->wait(1);
        return std::dynamic_pointer_cast<PhotoViewController>(top());
    }

    static double now() { return platform::base::Clock::monotonicSeconds(); }

    // When the picture of the URL was asked for, each time.
    static std::vector<double> asked(const std::string& url) {
        std::vector<double> times;
        for (auto& r : RequestQueue::main().records())
            if (r.url == url) times.push_back(r.time);
        return times;
    }

    // A real tap on the item where the toolbar or the navigation bar shows it.
    bool tapItem(const BarButtonItemRef& item) {
        for (auto& e : Inspector::elements()) {
            if (e.kind == platform::ui::ScreenElement::Kind::BarItem && e.item == item && e.visible) {
                Inspector::tapElement(e);
                device->wait(0);
                return true;
            }
        }
        return false;
    }

    static BarButtonItemRef playPauseItem(const PhotoViewController& viewer) {
        for (auto& item : viewer.toolbar()->items())
            if (item->tag() == PhotoViewController::kPlayPauseTag) return item;
        return nullptr;
    }

    static std::vector<platform::toolkit::PhotoView*> livePages(const PhotoViewController& viewer) {
        std::vector<platform::toolkit::PhotoView*> out;
        for (auto& [index, view] : viewer.scrollView()->visiblePages())
            out.push_back(dynamic_cast<platform::toolkit::PhotoView*>(view.get()));
        return out;
    }

    // The transition of the last push or pop that had one, over 0.7 s.
    static platform::ui::ViewAnimationTransition lastTransition() {
        auto all = platform::ui::View::committedAnimations();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->transition != platform::ui::ViewAnimationTransition::None) {
                EXPECT_NEAR(it->duration, 0.7, 1e-9);
                return it->transition;
            }
        return platform::ui::ViewAnimationTransition::None;
    }

    static std::string seeAll(PhotoViewController& viewer) {
        auto item = viewer.navigationItem().rightBarButtonItem();
        return item ? item->title() : "";
    }

    static MockPhotoSource::PhotoList pictures(int first, int count) {
        MockPhotoSource::PhotoList list;
        for (int n = first; n < first + count; ++n)
            list.push_back(std::make_shared<MockPhoto>("bundle://" + std::to_string(n) + ".jpg",
                                                       "bundle://" + std::to_string(n) + ".small.jpg",
                                                       platform::graphics::Size{320, 480}));
        return list;
    }
};

TEST_F(PhotoViewControllerTest, ACollectionOf210FromItsFirstToItsLastPhoto) {
    start();
    device->open("tt://photoTest1");
    double opened = now();
    device->wait(0.2);
    auto viewer = std::dynamic_pointer_cast<PhotoViewController>(top());
    ASSERT_TRUE(viewer);

    EXPECT_EQ(viewer->title(), "1 of 210");
    EXPECT_TRUE(device->expect("1 of 210"));
    EXPECT_FALSE(viewer->previousButton()->isEnabled());
    EXPECT_TRUE(viewer->nextButton()->isEnabled());
    EXPECT_TRUE(viewer->saveButton()->isEnabled());
    EXPECT_EQ(seeAll(*viewer), "See All");
    EXPECT_EQ(viewer->navigationItem().rightBarButtonItem()->style(), platform::ui::BarButtonItemStyle::Bordered);

    // Photo 1 gets its large picture at once; its neighbour only a thumbnail.
    auto large = asked("bundle://10001.jpg");
    ASSERT_EQ(large.size(), 1u);
    EXPECT_NEAR(large[0], opened + 0.2, 1e-9);
    EXPECT_EQ(viewer->centerPhotoView()->shownURL(), "bundle://10001.jpg");
    EXPECT_TRUE(asked("bundle://10001.small.jpg").empty());
    EXPECT_TRUE(asked("bundle://10002.jpg").empty());
    EXPECT_EQ(asked("bundle://10002.small.jpg").size(), 1u);
    // Black translucent bars over a screen laid out under them.
    EXPECT_EQ(platform::ui::Application::shared().statusBarStyle(), platform::ui::StatusBarStyle::BlackTranslucent);
    EXPECT_EQ(navigation()->navigationBar().barStyle(), platform::ui::BarStyle::BlackTranslucent);
    EXPECT_EQ(viewer->toolbar()->barStyle(), platform::ui::BarStyle::BlackTranslucent);
    EXPECT_EQ(viewer->view()->frame(), platform::graphics::Rect(0, 0, 320, 480));
    EXPECT_EQ(viewer->scrollView()->visiblePages().size(), 2u);

    // The layout: the toolbar above the banner area, the banner in front of
    // it, both over the scroller.
    EXPECT_EQ(viewer->toolbar()->frame(), platform::graphics::Rect(0, 383, 320, 44));
    EXPECT_EQ(viewer->bannerView()->frame(), platform::graphics::Rect(0, 427, 320, 53));
    auto& layers = viewer->innerView()->subviews();
    auto at = [&](const std::shared_ptr<platform::ui::View>& v) { return std::find(layers.begin(), layers.end(), v); };
    EXPECT_EQ(at(viewer->scrollView()), layers.begin());
    EXPECT_LT(at(viewer->toolbar()), at(viewer->bannerView()));
    EXPECT_NE(at(viewer->bannerView()), layers.end());
    // Previous, save, play and next, with flexible spaces between.
    auto& items = viewer->toolbar()->items();
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0], viewer->previousButton());
    EXPECT_EQ(items[2], viewer->saveButton());
    EXPECT_EQ(items[4]->systemItem(), BarButtonSystemItem::Play);
    EXPECT_EQ(items[6], viewer->nextButton());

    viewer->scrollView()->setCenterPageIndex(209);
    device->wait(1);
    EXPECT_TRUE(device->expect("210 of 210"));
    EXPECT_FALSE(viewer->nextButton()->isEnabled());
    EXPECT_TRUE(viewer->previousButton()->isEnabled());
    EXPECT_EQ(viewer->centerPhoto()->URLForVersion(1), "bundle://10210.jpg");
    ASSERT_TRUE(tapItem(viewer->nextButton()));
    EXPECT_EQ(viewer->centerPhotoIndex(), 209);
}

TEST_F(PhotoViewControllerTest, ALargePictureIsAskedOnlyOnceThePageHasSettled) {
    auto viewer = open();
    ASSERT_TRUE(viewer);

    // A button move: 0.5 s later.
    ASSERT_TRUE(tapItem(viewer->nextButton()));
    double moved = now();
    EXPECT_EQ(viewer->centerPhotoIndex(), 1);
    EXPECT_TRUE(device->expect("2 of 210"));
    EXPECT_TRUE(viewer->previousButton()->isEnabled());
    device->wait(0.49);
    EXPECT_TRUE(asked("bundle://10002.jpg").empty());
    device->wait(0.01);
    auto large = asked("bundle://10002.jpg");
    ASSERT_EQ(large.size(), 1u);
    EXPECT_NEAR(large[0], moved + 0.5, 1e-9);

    // A drag within that time cancels the pending load, even one that does
    // not turn the page; once the page is back at rest it is asked 0.25 s
    // later, so it does not stay on its preview.
    ASSERT_TRUE(tapItem(viewer->nextButton()));
    EXPECT_TRUE(viewer->hasPendingImageLoad());
    device->drag(160, 200, 220, 200, 0.2);
    double dropped = now();
    EXPECT_EQ(viewer->centerPhotoIndex(), 2);
    EXPECT_FALSE(viewer->hasPendingImageLoad());
    device->wait(2);
    large = asked("bundle://10003.jpg");
    ASSERT_EQ(large.size(), 1u);
    EXPECT_NEAR(large[0] - dropped, 0.3 + 0.25, 0.02);
    EXPECT_EQ(viewer->centerPhotoView()->shownURL(), "bundle://10003.jpg");

    // A flick turns the page; once the scroller is at rest the load is
    // replaced by one 0.25 s later.
    device->flick(250, 200, 50, 200);
    double released = now();
    EXPECT_EQ(viewer->centerPhotoIndex(), 3);
    device->wait(2);
    large = asked("bundle://10004.jpg");
    ASSERT_EQ(large.size(), 1u);
    EXPECT_GT(large[0], released + 0.5);
    EXPECT_NEAR(large[0] - released, 0.3 + 0.25, 0.02);
}

TEST_F(PhotoViewControllerTest, SlideshowWrapsAtTheEndKeepsOneTimerAndStopsOnNext) {
    auto viewer = open();
    ASSERT_TRUE(viewer);
    viewer->scrollView()->setCenterPageIndex(209);
    device->wait(1);

    auto play = playPauseItem(*viewer);
    ASSERT_TRUE(play);
    // Pausing while nothing plays changes nothing.
    viewer->pauseAction();
    EXPECT_EQ(playPauseItem(*viewer), play);

    ASSERT_TRUE(tapItem(play));
    viewer->playAction();
    EXPECT_TRUE(viewer->isPlayingSlideshow());
    EXPECT_EQ(playPauseItem(*viewer)->systemItem(), BarButtonSystemItem::Pause);
    device->wait(1.99);
    EXPECT_EQ(viewer->centerPhotoIndex(), 209);
    device->wait(0.01);
    EXPECT_EQ(viewer->centerPhotoIndex(), 0);
    EXPECT_TRUE(device->expect("1 of 210"));
    device->wait(2);
    EXPECT_EQ(viewer->centerPhotoIndex(), 1);  // one step: one timer

    ASSERT_TRUE(tapItem(viewer->nextButton()));
    EXPECT_EQ(viewer->centerPhotoIndex(), 2);
    EXPECT_FALSE(viewer->isPlayingSlideshow());
    EXPECT_EQ(playPauseItem(*viewer)->systemItem(), BarButtonSystemItem::Play);
    device->wait(6);
    EXPECT_EQ(viewer->centerPhotoIndex(), 2);

    // The pause item stops it too, and play works again afterwards.
    ASSERT_TRUE(tapItem(playPauseItem(*viewer)));
    ASSERT_TRUE(tapItem(playPauseItem(*viewer)));
    EXPECT_FALSE(viewer->isPlayingSlideshow());
    device->wait(3);
    EXPECT_EQ(viewer->centerPhotoIndex(), 2);
}

TEST_F(PhotoViewControllerTest, SeeAllOpensOneGridAndAPickedThumbnailIsShownAtOnce) {
    auto viewer = open();
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(tapItem(playPauseItem(*viewer)));
    // With the bars hidden, covering the viewer brings them back.
    device->tap(160, 200);
    device->wait(1);
    ASSERT_TRUE(navigation()->isNavigationBarHidden());

    viewer->showThumbnails();
    EXPECT_EQ(lastTransition(), platform::ui::ViewAnimationTransition::CurlDown);
    device->wait(1);
    auto grid = viewer->thumbsController();
    ASSERT_TRUE(grid);
    EXPECT_EQ(top(), grid);
    EXPECT_EQ(grid->title(), "Vorl Pictures");
    EXPECT_EQ(navigation()->navigationBar().backButtonTitle(), "Photo");
    EXPECT_FALSE(viewer->isPlayingSlideshow());
    EXPECT_FALSE(navigation()->isNavigationBarHidden());
    EXPECT_EQ(navigation()->navigationBar().alpha(), 1.0f);

    auto thumbs = grid->visibleThumbs();
    ASSERT_GT(thumbs.size(), 6u);
    auto [index, thumb] = thumbs[5];
    auto centre = thumb->screenFrame();
    device->tap(centre.midX(), centre.midY());
    double picked = now();
    EXPECT_EQ(lastTransition(), platform::ui::ViewAnimationTransition::CurlUp);
    device->wait(1);
    EXPECT_EQ(top(), viewer);
    EXPECT_EQ(viewer->centerPhotoIndex(), index);
    EXPECT_TRUE(device->expect(std::to_string(index + 1) + " of 210"));
    auto url = "bundle://" + std::to_string(10001 + index) + ".jpg";
    auto large = asked(url);
    ASSERT_EQ(large.size(), 1u);
    EXPECT_NEAR(large[0], picked, 1e-9);
    EXPECT_EQ(viewer->centerPhotoView()->shownURL(), url);

    ASSERT_TRUE(device->tap("See All"));
    device->wait(1);
    EXPECT_EQ(viewer->thumbsController(), grid);
    EXPECT_EQ(top(), grid);
}

// A memory warning while the grid covers the viewer drops the viewer's views;
// built again, they show the photo it was at, or the thumbnail tapped.
TEST_F(PhotoViewControllerTest, AfterAMemoryWarningTheViewerKeepsItsPhotoAndShowsTheTappedOne) {
    auto viewer = open();
    ASSERT_TRUE(viewer);
    struct Row {
        const char* what;
        int thumbnail;  // the thumbnail tapped (0-based), -1: back without one
        int shown;      // the photo then shown (0-based)
    };
    // Each round starts where the one before ended.
    // The second photo is the first one's neighbour: a rebuilt scroller
    // that starts on the first must not keep it there.
    const std::vector<Row> rows = {{"back without a thumbnail", -1, 2},
                                   {"the 10th thumbnail", 9, 9},
                                   {"the 2nd thumbnail", 1, 1},
                                   {"back without a thumbnail, on the second photo", -1, 1},
                                   {"the 1st thumbnail", 0, 0},
                                   {"back without a thumbnail, on the first photo", -1, 0}};
    viewer->nextAction();
    device->wait(1);
    viewer->nextAction();
    device->wait(1);
    ASSERT_TRUE(device->expect("3 of 210"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(device->tap("See All"));
        device->wait(1);
        device->memoryWarning();
        ASSERT_FALSE(viewer->isViewLoaded());
        if (row.thumbnail >= 0) {
            auto grid = viewer->thumbsController();
            ASSERT_TRUE(grid);
            auto thumbs = grid->visibleThumbs();
            auto it = std::find_if(thumbs.begin(), thumbs.end(), [&](const auto& t) { return t.first == row.thumbnail; });
            ASSERT_NE(it, thumbs.end());
            auto centre = it->second->screenFrame();
            device->tap(centre.midX(), centre.midY());
        } else {
            ASSERT_TRUE(device->tap("Photo"));
        }
        device->wait(1);
        EXPECT_EQ(top(), viewer);
        EXPECT_EQ(viewer->centerPhotoIndex(), row.shown);
        EXPECT_TRUE(device->expect(std::to_string(row.shown + 1) + " of 210"));
        auto page = viewer->centerPhotoView();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->shownURL(), "bundle://" + std::to_string(10001 + row.shown) + ".jpg");
    }
}

TEST_F(PhotoViewControllerTest, ATapFadesTheBarsOutAndTheNextBringsThemBackAtOnce) {
    auto viewer = open();
    ASSERT_TRUE(viewer);
    auto& bar = navigation()->navigationBar();
    auto toolbar = viewer->toolbar();

    device->tap(160, 200);
    EXPECT_EQ(bar.alpha(), 0.0f);
    EXPECT_EQ(toolbar->alpha(), 0.0f);
    EXPECT_FALSE(navigation()->isNavigationBarHidden());
    for (auto* page : livePages(*viewer)) EXPECT_TRUE(page->hidesCaption());
    device->wait(0.15);
    EXPECT_GT(toolbar->presentationAlpha(), 0.1f);
    EXPECT_LT(toolbar->presentationAlpha(), 0.9f);
    EXPECT_GT(bar.presentationAlpha(), 0.1f);
    device->wait(0.15);
    EXPECT_EQ(toolbar->presentationAlpha(), 0.0f);
    EXPECT_TRUE(navigation()->isNavigationBarHidden());
    // The banner area is no bar.
    EXPECT_EQ(viewer->bannerView()->alpha(), 1.0f);

    // A page made while the bars are away hides its caption too.
    viewer->nextAction();
    device->wait(1);
    ASSERT_EQ(livePages(*viewer).size(), 3u);
    for (auto* page : livePages(*viewer)) EXPECT_TRUE(page->hidesCaption());

    device->tap(160, 200);
    EXPECT_EQ(bar.alpha(), 1.0f);
    EXPECT_EQ(bar.presentationAlpha(), 1.0f);
    EXPECT_EQ(toolbar->presentationAlpha(), 1.0f);
    EXPECT_FALSE(navigation()->isNavigationBarHidden());
    for (auto* page : livePages(*viewer)) EXPECT_FALSE(page->hidesCaption());

    // A drag hides them, animated.
    device->wait(1);
    device->drag(160, 200, 200, 200, 0.1);
    EXPECT_EQ(toolbar->alpha(), 0.0f);
    EXPECT_EQ(bar.alpha(), 0.0f);
    device->wait(1);
    EXPECT_TRUE(navigation()->isNavigationBarHidden());

    // Bars brought back while they still fade out stay shown: the end of the
    // fade must not take the navigation bar (and its back button) away.
    device->tap(160, 200);
    device->wait(1);
    for (bool byDrag : {false, true}) {
        SCOPED_TRACE(byDrag ? "drag, then a tap" : "tap, then a tap elsewhere");
        if (byDrag)
            device->drag(160, 200, 200, 200, 0.1);
        else
            device->tap(160, 200);
        device->wait(0.1);
        device->tap(60, 320);
        device->wait(1);
        EXPECT_FALSE(navigation()->isNavigationBarHidden());
        EXPECT_EQ(bar.alpha(), 1.0f);
        EXPECT_EQ(toolbar->alpha(), 1.0f);
        EXPECT_TRUE(device->expect(viewer->title()));
    }
}

TEST_F(PhotoViewControllerTest, HomeDuringTheBarsFadeLeavesTheHomeMenuItsBar) {
    struct Case {
        const char* name;
        bool byDrag;
    } cases[] = {{"a tap on the photo", false}, {"the start of a drag", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto viewer = open();
        ASSERT_TRUE(viewer);
        auto& bar = navigation()->navigationBar();
        if (c.byDrag)
            device->drag(160, 200, 200, 200, 0.05);
        else
            device->tap(160, 200);
        device->wait(0.1);
        // Half way through the fade "Home" still shows and takes the tap.
        ASSERT_GT(bar.presentationAlpha(), 0.1f);
        ASSERT_TRUE(device->tap("Home"));
        device->wait(1);
        ASSERT_EQ(stackSize(), 1u);
        auto dump = device->dump();
        SCOPED_TRACE(dump);
        EXPECT_FALSE(navigation()->isNavigationBarHidden());
        EXPECT_EQ(bar.alpha(), 1.0f);
        EXPECT_EQ(bar.presentationAlpha(), 1.0f);
        EXPECT_NE(dump.find("NavigationBar (0 20 320 44) alpha=1 \"Vorl V3.0\""), std::string::npos);

        // Every later screen has its title and its way back.
        ASSERT_TRUE(device->tap("Upload image"));
        device->wait(1);
        top()->dismissModalViewControllerAnimated(false);
        device->wait(1);
        EXPECT_TRUE(device->expect("Home"));
        ASSERT_TRUE(device->tap("Home"));
        device->wait(1);
        ASSERT_TRUE(device->tap("Vorl video"));
        device->wait(1);
        EXPECT_FALSE(navigation()->isNavigationBarHidden());
        ASSERT_TRUE(device->tap("Home"));
        device->wait(1);
        EXPECT_EQ(stackSize(), 1u);
        device.reset();
    }
}

TEST_F(PhotoViewControllerTest, SaveWritesTheCentrePictureIntoTheAlbumAndBeeps) {
    auto viewer = open();
    ASSERT_TRUE(viewer);
    auto soundsBefore = platform::ui::playedSounds().size();
    ASSERT_TRUE(tapItem(viewer->saveButton()));
    ASSERT_TRUE(tapItem(viewer->saveButton()));
    device->wait(1);

    auto saved = platform::ui::savedPhotos();
    ASSERT_EQ(saved.size(), 2u);
    auto shown = viewer->centerPhotoView()->image();
    ASSERT_TRUE(shown);
    for (auto& file : saved) {
        auto picture = platform::graphics::Image::fromFile(file);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->pixelWidth(), shown->pixelWidth());
        ASSERT_EQ(picture->pixelHeight(), shown->pixelHeight());
        for (auto [x, y] : {std::pair{10, 10}, std::pair{160, 240}, std::pair{300, 470}})
            EXPECT_EQ(picture->pixelAt(x, y), shown->pixelAt(x, y));
    }
    auto beeps = platform::ui::playedSounds();
    beeps.erase(beeps.begin(), beeps.begin() + static_cast<std::ptrdiff_t>(soundsBefore));
    ASSERT_EQ(beeps.size(), 2u);
    for (auto& beep : beeps) EXPECT_EQ(fs::path(beep.path).filename(), "beep.wav");
}

// A save that fails shows nothing and beeps all the same; the album's log line
// tells the user who finds no picture why.
TEST_F(PhotoViewControllerTest, AFailedSaveStillOnlyBeepsAndTheLogSaysWhy) {
    auto viewer = open();
    ASSERT_TRUE(viewer);
    auto blocker = device->dataDir() / "not-a-folder";
    std::ofstream(blocker) << "x";
    auto album = blocker / "album";
    platform::ui::setPhotoAlbumFolder(album);
    const auto soundsBefore = platform::ui::playedSounds().size();
    platform::base::Log::clear();
    ASSERT_TRUE(tapItem(viewer->saveButton()));
    device->wait(1);

    EXPECT_TRUE(platform::base::Log::contains("cannot save the picture to " + album.string() + ": Not a directory"));
    auto beeps = platform::ui::playedSounds();
    beeps.erase(beeps.begin(), beeps.begin() + static_cast<std::ptrdiff_t>(soundsBefore));
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_EQ(fs::path(beeps[0].path).filename(), "beep.wav");
    EXPECT_FALSE(platform::ui::Application::shared().visibleAlert());
    EXPECT_TRUE(platform::ui::savedPhotos().empty());
}

TEST_F(PhotoViewControllerTest, MissingPicturesShowThePlaceholderAndAMissingSoundIsSilent) {
    // A bundle of two pictures and no sound.
    auto dir = fs::temp_directory_path() / ("viewer-bundle-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    resources::BundleOptions options;
    options.pictureRanges = {{10001, 10002}};
    options.sound = false;
    options.threads = 1;
    std::string error;
    ASSERT_TRUE(resources::writeBundle(dir, options, &error)) << error;
    platform::host::DeviceOptions deviceOptions;
    deviceOptions.resources = dir.string();
    deviceOptions.settings = {"gallery.base=" + server.baseUrl()};
    deviceOptions.delegate = [] { return std::make_shared<AppDelegate>(); };
    device = std::make_unique<platform::host::Device>(deviceOptions);
    device->launch();

    auto viewer = open();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->scrollViewShouldZoom(*viewer->scrollView()), true);
    auto playedBefore = platform::ui::playedSounds().size();
    auto createdBefore = platform::ui::createdSounds().size();
    platform::base::Log::clear();
    ASSERT_TRUE(tapItem(viewer->saveButton()));
    EXPECT_EQ(platform::ui::savedPhotos().size(), 1u);
    EXPECT_EQ(platform::ui::playedSounds().size(), playedBefore) << "nothing played";
    EXPECT_EQ(platform::ui::createdSounds().size(), createdBefore) << "nothing made";
    for (auto& line : platform::base::Log::lines()) EXPECT_EQ(line.find("sound"), std::string::npos) << line;

    // Photo 3 has no pictures at all: the placeholder stays, zooming is
    // refused, and saving writes the placeholder.
    viewer->scrollView()->setCenterPageIndex(2);
    device->wait(1);
    auto page = viewer->centerPhotoView();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isShowingDefaultImage());
    EXPECT_EQ(page->image(), viewer->defaultImage());
    EXPECT_EQ(viewer->scrollViewShouldZoom(*viewer->scrollView()), false);
    ASSERT_TRUE(tapItem(viewer->saveButton()));
    auto saved = platform::ui::savedPhotos();
    ASSERT_EQ(saved.size(), 2u);
    auto placeholder = platform::graphics::Image::fromFile(saved[1]);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->pixelWidth(), viewer->defaultImage()->pixelWidth());

    device.reset();
    fs::remove_all(dir);
}

TEST_F(PhotoViewControllerTest, SmallAndEmptyCollections) {
    start();
    auto viewer = pushScreen<PhotoViewController>();
    // No source yet: the empty state.
    EXPECT_TRUE(device->expect("Currently no image in this section"));

    struct Case {
        int count;
        std::string title;
        bool seeAll, save, next, status;
    } cases[] = {
        {0, "Few", false, false, false, true},
        {1, "Few", false, true, false, false},
        {2, "1 of 2", true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        viewer->setPhotoSource(
            MockPhotoSource::initWithTypeTitlePhotosPhotos2(0, "Few", pictures(10001, c.count), std::nullopt));
        device->wait(2.5);  // a source without a centre photo is asked for more
        EXPECT_EQ(viewer->title(), c.title);
        EXPECT_EQ(seeAll(*viewer), c.seeAll ? "See All" : "");
        EXPECT_EQ(viewer->saveButton()->isEnabled(), c.save);
        EXPECT_FALSE(viewer->previousButton()->isEnabled());
        EXPECT_EQ(viewer->nextButton()->isEnabled(), c.next);
        EXPECT_EQ(device->isShowing("Currently no image in this section"), c.status);
        // The status page shows only while there is no page.
        EXPECT_EQ(viewer->scrollView()->centerPage() == nullptr, c.status);
    }
}

TEST_F(PhotoViewControllerTest, SourcesAndCentrePhotosThatAreSetAgainOrComeFromElsewhere) {
    start();
    auto viewer = pushScreen<PhotoViewController>();
    auto a = MockPhotoSource::initWithTypeTitlePhotosPhotos2(0, "A", pictures(10001, 5), std::nullopt);
    viewer->setPhotoSource(a);
    device->wait(1);
    viewer->scrollView()->setCenterPageIndex(3);
    device->wait(1);

    // The same source or the same photo again: nothing moves, nothing is asked.
    RequestQueue::main().clearRecords();
    viewer->setPhotoSource(a);
    viewer->setCenterPhoto(viewer->centerPhoto());
    device->wait(1);
    EXPECT_EQ(viewer->centerPhotoIndex(), 3);
    EXPECT_TRUE(RequestQueue::main().records().empty());

    // A photo of another source brings that source along, at its index.
    auto b = MockPhotoSource::initWithTypeTitlePhotosPhotos2(0, "B", pictures(10101, 3), std::nullopt);
    viewer->setCenterPhoto(b->photoAtIndex(2));
    device->wait(0);
    EXPECT_EQ(viewer->photoSource(), b);
    EXPECT_EQ(viewer->model(), b);
    EXPECT_EQ(viewer->centerPhotoIndex(), 2);
    EXPECT_EQ(viewer->title(), "3 of 3");
    EXPECT_EQ(viewer->centerPhotoView()->shownURL(), "bundle://10103.jpg");

    // A photo that no source placed counts as photo 1.
    viewer->moveToPhotoAtIndexWithDelay(platform::toolkit::kPhotoNoIndex, false);
    EXPECT_EQ(viewer->centerPhotoIndex(), 0);
    EXPECT_EQ(viewer->centerPhoto(), b->photoAtIndex(0));

    // The activity label stops the scroller while it shows.
    viewer->showActivity(std::string("Deleting ..."));
    ASSERT_TRUE(viewer->innerView()->viewWithTag(PhotoViewController::kActivityLabelTag));
    EXPECT_FALSE(viewer->scrollView()->isScrollEnabled());
    viewer->showActivity(std::nullopt);
    EXPECT_FALSE(viewer->innerView()->viewWithTag(PhotoViewController::kActivityLabelTag));
    EXPECT_TRUE(viewer->scrollView()->isScrollEnabled());

    // A kept status text never shows over a page.
    viewer->showStatus(std::string("Busy"));
    EXPECT_EQ(viewer->statusText(), "Busy");
    EXPECT_TRUE(device->expectNot("Busy"));
}

TEST_F(PhotoViewControllerTest, AViewerWithoutACentrePhotoAsksItsSourceForMore) {
    start();
    struct Case {
        const char* name;
        int type;
        bool photosAfter;
    } cases[] = {
        // The waiting photos arrive and fill the pages in place.
        {"load completes", 1, true},
        // A failed load hides the spinners; the pages stay without photos.
        {"load fails", 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        navigation()->popToRootViewControllerAnimated(false);
        auto viewer = pushScreen<PhotoViewController>();
        auto source = MockPhotoSource::initWithTypeTitlePhotosPhotos2(c.type, "W", pictures(10001, 3), std::nullopt);
        viewer->setPhotoSource(source);
        device->wait(0);
        EXPECT_FALSE(viewer->centerPhoto());
        EXPECT_TRUE(source->isLoading());
        device->wait(2);
        EXPECT_FALSE(source->isLoading());
        auto pages = livePages(*viewer);
        ASSERT_EQ(pages.size(), 2u);
        for (auto* page : pages) {
            EXPECT_FALSE(page->isShowingSpinner());
            EXPECT_EQ(page->photo() != nullptr, c.photosAfter);
        }
        EXPECT_EQ(viewer->centerPhoto() != nullptr, c.photosAfter);
        if (c.photosAfter) {
            EXPECT_EQ(viewer->centerPhoto(), source->photoAtIndex(0));
        }
    }
}

}  // namespace
