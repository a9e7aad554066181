/*
 * Checks which version of a photo a page shows, and when its spinner, status text and caption
 * appear, using photos whose URLs and sources are set by hand. The fixture writes three bundle
 * pictures, gives the page a default image and sets the photo, so a test starts before any picture
 * was asked for. Setting the same photo again changes nothing, so tests that need a fresh page set
 * null or a copy first. Versions become cached by reading them through the shared ImageCache, and
 * advance() with layOut() lets network answers and fades reach the page.
 */
#include "platform/toolkit/PhotoView.h"

#include "platform/toolkit/test/ToolkitTestSupport.h"
#include "tests/support/FakeServer.h"

namespace platform::toolkit {
namespace {

using tests::ToolkitTest;

struct TestPhoto : Photo {
    std::map<int, std::string> urls;
    std::optional<std::string> _caption;
    // Weak, so a test must hold the source itself; once it is gone, photoSource() answers null.
    std::weak_ptr<PhotoSource> source;
    std::optional<std::string> URLForVersion(int v) const override {
        // A version without an entry has no URL, which is how a test takes a version away.
        auto it = urls.find(v);
        return it == urls.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::optional<std::string> caption() const override { return _caption; }
    void setCaption(const std::optional<std::string>& c) override { _caption = c; }
    int index() const override { return 0; }
    void setIndex(int) override {}
    graphics::Size size() const override { return {320, 480}; }
    void setSize(graphics::Size) override {}
    std::shared_ptr<PhotoSource> photoSource() const override { return source.lock(); }
    void setPhotoSource(const std::shared_ptr<PhotoSource>& s) override { source = s; }
};

// Its load state is all that matters here: requestDidStartLoad() makes it count as loading, and it
// never hands out a photo.
struct LoadingSource : PhotoSource, URLRequestModel {
    std::string title() const override { return "t"; }
    void setTitle(const std::string&) override {}
    int numberOfPhotos() const override { return 1; }
    int maxPhotoIndex() const override { return 0; }
    std::shared_ptr<Photo> photoAtIndex(int) const override { return nullptr; }
};

class PhotoViewTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        writeResource("1.jpg", 320, 480, 10);
        writeResource("1.small.jpg", 80, 120, 30);
        writeResource("1.thumb.jpg", 40, 60, 40);
        photo = std::make_shared<TestPhoto>();
        photo->urls = {{1, "bundle://1.jpg"}, {3, "bundle://1.small.jpg"}, {4, "bundle://1.thumb.jpg"}};
        page = ui::make<PhotoView>(ui::Screen::bounds());
        defaultImage = tests::solidImage(10, 10, 250);
        // Set before the photo, since setPhoto() drops the picture and the default image then
        // shows.
        page->setDefaultImage(defaultImage);
        page->setPhoto(photo);
    }
    std::shared_ptr<TestPhoto> photo;
    std::shared_ptr<PhotoView> page;
    ImageRef defaultImage;
};

TEST_F(PhotoViewTest, PreviewTakesTheFirstCachedOfLargeSmallThumbnail) {
    struct Case {
        std::vector<int> cached;
        bool network;
        int shown;  // version, 0: the default image
    };
    const std::vector<Case> cases = {
        {{}, false, PhotoVersionNone},
        {{4}, false, PhotoVersionThumbnail},
        {{3, 4}, false, PhotoVersionSmall},
        {{1, 3, 4}, false, PhotoVersionLarge},
        {{}, true, PhotoVersionThumbnail},  // fetched
        {{3}, true, PhotoVersionSmall},     // the cached one wins over a fetch
    };
    for (auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.cached) + (c.network ? " network" : ""));
        // Pictures read by the case before would otherwise still count as cached.
        ImageCache::shared().removeAll();
        for (int v : c.cached) ImageCache::shared().imageForURL(photo->urls[v]);
        // Null in between makes the next call a real change; otherwise the version shown by the
        // last case would stay.
        page->setPhoto(nullptr);
        page->setPhoto(photo);
        // With {3} cached and the network allowed, version 1 is missed, 3 is found and 4 is never
        // asked for. The fetched thumbnail is a bundle file, so it is shown when the call returns.
        bool asked = page->loadPreview(c.network);
        EXPECT_EQ(asked, c.shown != PhotoVersionNone);
        EXPECT_EQ(page->photoVersion(), c.shown);
        if (c.shown == PhotoVersionNone) {
            EXPECT_EQ(page->image(), defaultImage);
        } else {
            EXPECT_EQ(page->shownURL(), photo->urls[c.shown]);
            EXPECT_EQ(page->image(), ImageCache::shared().imageForURL(photo->urls[c.shown]));
        }
    }
}

TEST_F(PhotoViewTest, LargeImageReplacesThePreviewAndAFailedOneLeavesIt) {
    tests::FakeServer server;
    server.on("GET", "/large.jpg", tests::answer(500, "oops", "text/plain"));
    ImageCache::shared().imageForURL(photo->urls[3]);
    page->loadPreview(false);
    ASSERT_EQ(page->photoVersion(), PhotoVersionSmall);
    // Version 1 is a bundle file here, so it replaces the preview inside the call.
    ASSERT_TRUE(page->loadImage());
    EXPECT_EQ(page->photoVersion(), PhotoVersionLarge);

    // The same with a large version that cannot be had.
    auto broken = std::make_shared<TestPhoto>(*photo);
    // The copy is a new object, so the page takes it as another photo. Its version 1 is no longer
    // the bundle file cached above, so the preview falls to version 3.
    broken->urls[1] = server.url("/large.jpg");
    page->setPhoto(broken);
    page->loadPreview(false);
    page->loadImage();
    EXPECT_TRUE(page->isLoading());
    advance(0);
    layOut();
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(page->photoVersion(), PhotoVersionSmall);
    EXPECT_EQ(page->shownURL(), photo->urls[3]);

    // Nothing reachable at all: the default image stays.
    auto nothing = std::make_shared<TestPhoto>();
    // Version 3 has no URL, so the preview asks for 4 and loadImage() for 1; neither gives a
    // picture.
    nothing->urls = {{1, "bundle://none.jpg"}, {4, "http://127.0.0.1:1/t.jpg"}};
    page->setPhoto(nothing);
    page->loadPreview(true);
    page->loadImage();
    advance(0);
    layOut();
    EXPECT_EQ(page->image(), defaultImage);
    EXPECT_EQ(page->photoVersion(), PhotoVersionNone);
}

TEST_F(PhotoViewTest, StatusSpinnerCaptionAndExtras) {
    photo->_caption = "A caption";
    // The caption was set after SetUp() had shown this photo, so the photo must be set anew for it
    // to be read.
    page->setPhoto(nullptr);
    EXPECT_TRUE(page->isShowingSpinner()) << "no photo: the spinner shows";
    page->setPhoto(photo);
    EXPECT_FALSE(page->isShowingSpinner());
    EXPECT_TRUE(page->isShowingCaption());
    EXPECT_EQ(page->captionText(), "A caption");

    page->showStatus("Currently no image in this section");
    EXPECT_EQ(page->statusText(), "Currently no image in this section");
    EXPECT_FALSE(page->isShowingCaption());
    page->showStatus(std::nullopt);
    EXPECT_FALSE(page->statusText());
    EXPECT_TRUE(page->isShowingCaption());
    // Zero is the lowest value that still shows the spinner.
    page->showProgress(0);
    EXPECT_TRUE(page->isShowingSpinner());
    page->showProgress(-1);
    EXPECT_FALSE(page->isShowingSpinner());
    page->setHidesCaption(true);
    EXPECT_FALSE(page->isShowingCaption());
    page->setHidesCaption(false);
    EXPECT_TRUE(page->isShowingCaption());

    // A photo whose source is loading shows the spinner.
    auto source = std::make_shared<LoadingSource>();
    source->requestDidStartLoad(false);
    auto other = std::make_shared<TestPhoto>(*photo);
    other->setPhotoSource(source);
    page->setPhoto(other);
    EXPECT_TRUE(page->isShowingSpinner());
    EXPECT_EQ(page->image(), defaultImage);
}

TEST_F(PhotoViewTest, ExtrasHideAtOnceAndFadeBackIn) {
    photo->_caption = "c";
    page->setPhoto(nullptr);
    page->setPhoto(photo);
    // The page gives no access to its caption label, so it is found among the subviews by its
    // text.
    auto caption = [&] {
        for (auto& v : page->subviews())
            if (v->visibleText() == "c") return v;
        return std::shared_ptr<ui::View>();
    }();
    ASSERT_TRUE(caption);
    page->setExtrasHidden(true);
    EXPECT_EQ(caption->presentationAlpha(), 0.0f);
    page->setExtrasHidden(false);
    // alpha() is the value the fade ends at and is there at once; presentationAlpha() is the value
    // on the way.
    EXPECT_EQ(caption->alpha(), 1.0f);
    // Half of the 0.2 s fade; the later 0.11 s brings it to 0.21 s, past the end.
    advance(0.1);
    layOut();
    EXPECT_GT(caption->presentationAlpha(), 0.0f);
    EXPECT_LT(caption->presentationAlpha(), 1.0f);
    advance(0.11);
    layOut();
    EXPECT_EQ(caption->presentationAlpha(), 1.0f);
}

}  // namespace
}  // namespace platform::toolkit
