// The remote image view against a fake server on loopback, and the
// rounded-corner copies of images.
#include <gtest/gtest.h>

#include "platform/base/BindWeak.h"
#include "platform/graphics/DrawingContext.h"
#include "store/VDRAsyncImageView.h"
#include "store/VDRImageManipulator.h"
#include "tests/store/StoreUiTestSupport.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Pixel;
using tests::Answer;

namespace {

// The fill covers the whole context, so a test can sample whichever pixel it likes and expect the
// one colour.
std::shared_ptr<Image> solid(int w, int h, Color color) {
    auto ctx = platform::graphics::DrawingContext::forSize({float(w), float(h)});
    ctx->setFillColor(color);
    ctx->fillRect({0, 0, float(w), float(h)});
    return ctx->makeImage();
}

// A picture that does not compress, as PNG bytes of about 4 * w * h.
std::string noisyPng(int w, int h) {
    Image image(w, h);
    // Three noise bytes go to a pixel, row by row: at 200 wide, pixel (1, 2) starts at byte (2 *
    // 200 + 1) * 3 = 1203. Alpha is fixed at 255, so noise in the alpha cannot change the colours.
    std::string noise = tests::noise(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char* p = noise.data() + (std::size_t(y) * w + x) * 3;
            image.setPixel(x, y, {uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2]), 255});
        }
    auto bytes = image.encodePNG();
    return {bytes.begin(), bytes.end()};
}

Answer picture(std::string bytes) {
    Answer a;
    a.body = std::move(bytes);
    a.contentType = "image/png";
    return a;
}

// Fixture with a view that already shows a green image, so a test can tell a kept image from a
// replaced one. A test sets the answers on the server, starts a load, calls settle() and then
// looks at the view and at the count of ready calls.
struct AsyncImageViewTest : tests::StoreTest {
    tests::FakeServer images;
    std::shared_ptr<VDRAsyncImageView> view = VDRAsyncImageView::init({0, 0, 32, 32});
    // Compared by pointer, not by pixels: a test that expects the image to be kept wants this very
    // object back.
    std::shared_ptr<Image> before = solid(8, 8, Color::green());
    int ready = 0;

    void SetUp() override {
        StoreTest::SetUp();
        view->setImage(before);
        view->setOnReady([this](VDRAsyncImageView& v) {
            // This also guards the test that drops the view: after view.reset() the pointer here
            // is null, so a late call would fail the comparison.
            EXPECT_EQ(&v, view.get());
            ++ready;
        });
    }
    void load(const std::string& path, bool round = false) {
        view->loadImageFromURLWithRoundedEdges(platform::net::Url::parse(images.url(path)), round);
    }
    // With no image this gives a default Pixel instead of dereferencing null, so a test that
    // expects transparency has to check first that there is an image.
    Pixel shown(int x, int y) const { return view->image() ? view->image()->pixelAt(x, y) : Pixel{}; }
    // A blue picture a little late, a red one at once.
    void serveSlowBlueAndQuickRed() {
        Answer slow = picture(tests::pngOf(16, 16, Color::blue()));
        // Long enough for a load started right afterwards to get its answer first. The blue
        // picture then comes last, and a view that simply took the latest answer would end up
        // blue.
        slow.delaySeconds = 0.3;
        images.on("GET", "/slow.png", slow);
        images.on("GET", "/quick.png", picture(tests::pngOf(16, 16, Color::red())));
    }
};

}  // namespace

TEST_F(AsyncImageViewTest, ALoadedPictureReplacesTheImageAndTellsOnReady) {
    images.on("GET", "/icon.png", picture(tests::pngOf(32, 32, Color::red())));
    load("/icon.png");
    EXPECT_TRUE(view->isLoading());
    settle();
    EXPECT_FALSE(view->isLoading());
    ASSERT_NE(view->image(), before);
    EXPECT_EQ(view->image()->pixelWidth(), 32);
    EXPECT_EQ(shown(1, 1), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ready, 1);
    ASSERT_EQ(images.requests().size(), 1u);
    EXPECT_EQ(images.requests()[0].method, "GET");
}

TEST_F(AsyncImageViewTest, AFailedLoadKeepsTheImageShownBefore) {
    // The cap lies well below the 120000 noise bytes (200 * 200 * 3) that the picture has to
    // carry. The assertion on its size keeps the two cases over the cap from passing for another
    // reason.
    platform::system::Settings::set("store.maxImageBytes", "65536");
    std::string large = noisyPng(200, 200);  // some 160 KB
    ASSERT_GT(large.size(), 65536u);
    Answer chunked = picture(large);
    // Without a length in the headers, the excess can be noticed only by counting the bytes as
    // they come in.
    chunked.chunkSize = 8192;  // no length announced
    Answer cut = picture(tests::pngOf(32, 32, Color::red()));
    cut.cutAfter = 100;
    // The body is a valid picture, so the status alone has to make this load fail.
    images.on("GET", "/error.png", [] {
        Answer a = picture(tests::pngOf(32, 32, Color::red()));
        a.status = 500;
        return a;
    }());
    images.on("GET", "/missing.png", Answer::text("not found", 404));
    images.on("GET", "/text.png", Answer::text("this is no picture"));
    images.on("GET", "/large.png", picture(large));
    images.on("GET", "/large-chunked.png", chunked);
    images.on("GET", "/cut.png", cut);
    struct Case {
        const char* what;
        std::string url;
    } cases[] = {
        {"a server error, its body a picture", images.url("/error.png")},
        {"no such picture", images.url("/missing.png")},
        {"bytes that are no picture", images.url("/text.png")},
        {"a picture over the byte cap", images.url("/large.png")},
        {"over the cap without a length", images.url("/large-chunked.png")},
        {"a body cut short", images.url("/cut.png")},
        {"a server that is not there", "http://127.0.0.1:" + std::to_string(tests::refusedPort()) + "/a.png"},
    };
    // One view goes through all the cases without a reset, so a failure must also leave it able to
    // start the next load. The ready count is checked once after the loop, as it has to stay 0
    // throughout.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view->loadImageFromURLWithRoundedEdges(platform::net::Url::parse(c.url), false);
        settle();
        EXPECT_EQ(view->image(), before);
        EXPECT_FALSE(view->isLoading());
    }
    EXPECT_EQ(ready, 0);

    // The same large picture under a higher cap is shown.
    platform::system::Settings::set("store.maxImageBytes", std::to_string(large.size()));
    // The cap now equals the picture's size, so a body of exactly the allowed length has to pass.
    // The chunked answer is the stricter choice, as it takes the path that counts bytes.
    load("/large-chunked.png");
    settle();
    ASSERT_NE(view->image(), before);
    EXPECT_EQ(view->image()->pixelWidth(), 200);
}

TEST_F(AsyncImageViewTest, OnlyTheLatestLoadIsShownAndNoAddressStartsNothing) {
    serveSlowBlueAndQuickRed();
    load("/slow.png");
    load("/quick.png");
    // Neither nothing nor an empty text replaces the running load.
    view->loadImageFromURLWithRoundedEdges(std::nullopt, false);
    view->loadImageFromURLWithRoundedEdges(platform::net::Url::parse(""), false);
    EXPECT_TRUE(view->isLoading());
    settle();
    // Red with a single ready call means that the blue answer, 0.3 seconds late, neither replaced
    // the picture nor was announced.
    EXPECT_EQ(shown(1, 1), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(ready, 1);
}

TEST_F(AsyncImageViewTest, RoundedEdgesCutTheCornersOfTheLoadedPicture) {
    images.on("GET", "/icon.png", picture(tests::pngOf(32, 32, Color::red())));
    load("/icon.png", true);
    settle();
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelWidth(), 32);
    EXPECT_EQ(shown(0, 0).a, 0);
    // Column 16 is the middle of the 32 pixel top edge, far from both corners, so the rounding
    // must leave it opaque.
    EXPECT_EQ(shown(16, 0).a, 255);
}

TEST_F(AsyncImageViewTest, AViewThatGoesWhileLoadingHearsNothing) {
    serveSlowBlueAndQuickRed();
    load("/slow.png");
    // Drops the fixture's reference while the answer is still held back. The check is in the
    // fixture's callback, which fails if it is called now.
    view.reset();
    settle();
    // And a receiver that went is not called.
    auto other = VDRAsyncImageView::init();
    struct Receiver {
        int calls = 0;
        void imageIn(VDRAsyncImageView&) { ++calls; }
    };
    auto receiver = std::make_shared<Receiver>();
    // Points into the receiver, so it may be read only until receiver.reset() below.
    auto* calls = &receiver->calls;
    other->setOnReady(platform::base::bindWeak(receiver, &Receiver::imageIn));
    other->loadImageFromURLWithRoundedEdges(platform::net::Url::parse(images.url("/quick.png")), false);
    settle();
    EXPECT_EQ(*calls, 1);
    receiver.reset();
    // The same load with the receiver gone: it has to finish although its notice has no object
    // left to reach.
    other->loadImageFromURLWithRoundedEdges(platform::net::Url::parse(images.url("/quick.png")), false);
    settle();
    EXPECT_TRUE(other->image());
}

TEST(ImageManipulatorTest, CornersBecomeQuarterCirclesAndZeroCornersKeepTheImage) {
    auto image = solid(32, 32, Color::red());
    auto round = VDRImageManipulator::makeRoundCornerImage(image, 10, 10);
    ASSERT_TRUE(round);
    EXPECT_EQ(round->pixelWidth(), 32);
    EXPECT_EQ(round->pixelHeight(), 32);
    // The points keep clear of the arc, so smoothing cannot blur the expected alpha of 0 or 255.
    // Pixel (0, 4) has its centre 9.5 and 5.5 from the circle's centre, a distance of about 11,
    // beyond the radius of 10. For (4, 4) it is 5.5 both ways, about 7.8, and so inside.
    struct Point {
        int x, y;
        bool opaque;
    } points[] = {
        // Outside each corner's circle (centre 10 points in from both edges).
        {0, 0, false}, {31, 0, false}, {0, 31, false}, {31, 31, false}, {1, 1, false}, {30, 1, false}, {0, 4, false},
        // Inside: the middle, the edges' middles, just inside an arc.
        {16, 16, true}, {0, 16, true}, {16, 0, true}, {31, 16, true}, {16, 31, true}, {4, 4, true}, {27, 27, true},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(round->pixelAt(p.x, p.y).a, p.opaque ? 255 : 0);
    }
    EXPECT_EQ(round->pixelAt(16, 16), (Pixel{255, 0, 0, 255}));

    // Other radii across and down: a quarter ellipse.
    auto oval = VDRImageManipulator::makeRoundCornerImage(image, 16, 4);
    ASSERT_TRUE(oval);
    // The ellipse is centred at (16, 4). For pixel (3, 0) the sum (12.5/16)² + (3.5/4)² is about
    // 1.38, over 1 and so outside; for (12, 1) it is about 0.44, inside. With the radii swapped,
    // (0, 4) would be cut away.
    EXPECT_EQ(oval->pixelAt(3, 0).a, 0);
    EXPECT_EQ(oval->pixelAt(12, 1).a, 255);
    EXPECT_EQ(oval->pixelAt(0, 4).a, 255) << "below a corner only 4 points high";

    auto same = VDRImageManipulator::makeRoundCornerImage(image, 0, 0);
    ASSERT_TRUE(same);
    // Pixels are compared, not pointers, so both the same image and an equal copy pass.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(same->pixelAt(x, y), image->pixelAt(x, y)) << x << "," << y;
    EXPECT_EQ(VDRImageManipulator::makeRoundCornerImage(nullptr, 10, 10), nullptr);
}
