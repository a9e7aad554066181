// The five collection screens on their routes, with the application's
// generated pictures.
#include "app/PhotoCollectionController.h"

#include "app/test/AppTestSupport.h"
#include "app/MockPhotoSource.h"

namespace {

using PhotoCollectionControllerTest = tests::GalleryAppTest;

// Takes the five routes through one running application and looks at each screen just before and
// just at the end of the build delay.
TEST_F(PhotoCollectionControllerTest, EachRouteBuildsItsCollection0Point2SecondsAfterItsViewLoaded) {
    start();
    struct Case {
        const char* route;
        const char* className;
        int first, last;
        const char* title;
    } cases[] = {
        {"tt://photoTest1", "PhotoSeason1Controller", 10001, 10210, "Vorl Pictures"},
        {"tt://photoTest2", "PhotoSeason2Controller", 201, 400, "201 - 400"},
        {"tt://photoTest3", "PhotoSeason3Controller", 401, 600, "401 - 600"},
        {"tt://photoTest4", "PhotoSeason4Controller", 601, 800, "601 - 800"},
        {"tt://photoTest5", "PhotoSeason5Controller", 801, 1000, "801 - 1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        // Going back to the root first means that top() below is the screen this route opened, not
        // one left by the previous case.
        navigation()->popToRootViewControllerAnimated(false);
        device->wait(0);
        device->open(c.route);
        auto screen = std::dynamic_pointer_cast<PhotoCollectionController>(top());
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->className(), c.className);

        // While the list is built: the label, and no photo.
        device->wait(0.19);
        // 0.19 s is still short of kBuildDelay, so handleTimer has not run and the source is null.
        EXPECT_TRUE(device->expect(PhotoCollectionController::kBuildingText));
        EXPECT_FALSE(screen->photoSource());
        EXPECT_TRUE(screen->scrollView()->visiblePages().empty());
        ASSERT_TRUE(screen->listlabel);
        auto frame = screen->listlabel->frame();
        EXPECT_EQ(frame.x(), 0);
        // The view is 480 high, and the label starts at half of that.
        EXPECT_EQ(frame.y(), 240);
        EXPECT_EQ(frame.width(), 320);

        // 0.19 + 0.01 reaches the 0.2 s at which the timer is due.
        device->wait(0.01);
        auto source = screen->photoSource();
        ASSERT_TRUE(source);
        // Both ends are included: 10210 - 10001 + 1 = 210 photos, so the last index is 209.
        int count = c.last - c.first + 1;
        ASSERT_EQ(source->numberOfPhotos(), count);
        EXPECT_TRUE(source->isLoaded());
        EXPECT_EQ(source->title(), c.title);
        auto firstPhoto = source->photoAtIndex(0), lastPhoto = source->photoAtIndex(count - 1);
        // Version 1 answers with the first URL given to the photo, version 4 with the second, the
        // small one.
        EXPECT_EQ(firstPhoto->URLForVersion(1), "bundle://" + std::to_string(c.first) + ".jpg");
        EXPECT_EQ(firstPhoto->URLForVersion(4), "bundle://" + std::to_string(c.first) + ".small.jpg");
        EXPECT_EQ(lastPhoto->URLForVersion(1), "bundle://" + std::to_string(c.last) + ".jpg");
        EXPECT_EQ(lastPhoto->size().width, 320);
        EXPECT_EQ(lastPhoto->size().height, 480);
        EXPECT_EQ(lastPhoto->caption(), std::nullopt);
        // The label stays in the view, hidden.
        EXPECT_TRUE(screen->listlabel->isHidden());
        EXPECT_EQ(screen->listlabel->superview(), screen->view());
        EXPECT_TRUE(device->expectNot(PhotoCollectionController::kBuildingText));
        // The title counts from one, so centre index 0 of 210 photos reads "1 of 210".
        EXPECT_TRUE(device->expect("1 of " + std::to_string(count)));
        // The centre page shows the first picture itself.
        auto page = screen->centerPhotoView();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->shownURL(), "bundle://" + std::to_string(c.first) + ".jpg");
    }
}

// Follows the screen through a shake that reloads its source to nothing, then through a second
// visit.
TEST_F(PhotoCollectionControllerTest, AShakeEmptiesTheCollectionAndOpeningItAgainRefillsIt) {
    start();
    device->open("tt://photoTest1");
    device->wait(1);
    auto screen = std::dynamic_pointer_cast<PhotoCollectionController>(top());
    ASSERT_TRUE(screen);
    device->shake();
    // The reload is still running 1.9 s after the shake and has ended at 2.0 s, so the empty text
    // must be absent here and present after the next wait.
    device->wait(1.9);
    EXPECT_TRUE(screen->photoSource()->isLoading());
    EXPECT_TRUE(device->expectNot("Currently no image in this section"));
    device->wait(0.1);
    EXPECT_EQ(screen->photoSource()->numberOfPhotos(), 0);
    // With no photos left the viewer moves to count - 1, which is -1.
    EXPECT_EQ(screen->centerPhotoIndex(), -1);
    EXPECT_TRUE(screen->scrollView()->visiblePages().empty());
    EXPECT_TRUE(device->expect("Currently no image in this section"));
    // The chrome of a collection with no photos: its title, no See All, and
    // nothing to save or page to.
    EXPECT_EQ(screen->title(), "Vorl Pictures");
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem());
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    EXPECT_FALSE(screen->previousButton()->isEnabled());
    EXPECT_FALSE(screen->nextButton()->isEnabled());

    navigation()->popToRootViewControllerAnimated(false);
    device->wait(0);
    device->open("tt://photoTest1");
    device->wait(1);
    EXPECT_TRUE(device->expect("1 of 210"));
    EXPECT_TRUE(device->expectNot("Currently no image in this section"));
}

// The source belongs to a build of the view, so losing the view and coming back must give a
// different one.
TEST_F(PhotoCollectionControllerTest, AViewRebuiltAfterAMemoryWarningBuildsANewSource) {
    start();
    device->open("tt://photoTest2");
    device->wait(1);
    auto screen = std::dynamic_pointer_cast<PhotoCollectionController>(top());
    ASSERT_TRUE(screen);
    // Holding the first source keeps its address in use, so the later comparison cannot mistake a
    // new object for the old one.
    auto first = screen->photoSource();
    // The thumbnails now cover the viewer, which lets the memory warning drop its view.
    ASSERT_TRUE(device->tap("See All"));
    device->wait(1);
    device->memoryWarning();
    EXPECT_FALSE(screen->isViewLoaded());
    EXPECT_FALSE(screen->scrollView());

    // Coming back loads the view again, which restarts the delay: the label is up after 0.1 s and
    // the source is there after 0.2 s.
    navigation()->popViewControllerAnimated(false);
    device->wait(0.1);
    EXPECT_TRUE(device->expect(PhotoCollectionController::kBuildingText));
    device->wait(0.1);
    ASSERT_TRUE(screen->photoSource());
    EXPECT_NE(screen->photoSource(), first);
    EXPECT_TRUE(device->expect("1 of 200"));
}

}  // namespace
