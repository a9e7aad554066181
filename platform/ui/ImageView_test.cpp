#include "platform/ui/ImageView.h"

#include "platform/base/ResetRegistry.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/test/UiTestSupport.h"

namespace platform::ui {
namespace {

using graphics::Pixel;
using tests::UiTest;

class ImageViewTest : public UiTest {};

// Every pixel tells where it lies: red and green the low bits of x and y,
// blue which 256-pixel block it is in, so a shift or a scale shows.
std::shared_ptr<Image> coordinatePicture(int w, int h, float scale) {
    auto img = std::make_shared<Image>(w, h, scale);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->setPixel(x, y, {uint8_t(x & 255), uint8_t(y & 255), uint8_t((x >> 8) * 100 + (y >> 8) * 50), 255});
    return img;
}

Pixel expected(int x, int y) { return {uint8_t(x & 255), uint8_t(y & 255), uint8_t((x >> 8) * 100 + (y >> 8) * 50), 255}; }

// A picture larger than the screen is shown at its own size from the
// top-left corner and cut at the screen's edges; a picture of scale 2 takes
// half its pixel size in points and keeps every pixel at scale 2.
TEST_F(ImageViewTest, APictureShowsAtItsOwnSizeFromTheTopLeft) {
    struct Case {
        int pixelWidth, pixelHeight;
        float imageScale, renderScale;
    };
    for (const Case& c : {Case{400, 600, 1, 1}, Case{800, 1200, 2, 2}, Case{200, 300, 1, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.pixelWidth << "x" << c.pixelHeight << " @" << c.imageScale);
        base::ResetRegistry::resetLayer(base::ResetLayer::Ui);
        auto window = showWindow();
        Application::shared().setStatusBarHidden(true);
        auto view = make<ImageView>(coordinatePicture(c.pixelWidth, c.pixelHeight, c.imageScale));
        EXPECT_EQ(view->frame(), (Rect{0, 0, c.pixelWidth / c.imageScale, c.pixelHeight / c.imageScale}));
        EXPECT_FALSE(view->isUserInteractionEnabled());
        window->addSubview(view);

        auto shot = Renderer::renderScreen(c.renderScale);
        int w = std::min(shot->pixelWidth(), c.pixelWidth), h = std::min(shot->pixelHeight(), c.pixelHeight);
        for (auto [x, y] : {std::pair{0, 0}, {w - 1, h - 1}, {w / 2, h / 3}, {w - 1, 0}, {0, h - 1}})
            EXPECT_EQ(shot->pixelAt(x, y), expected(x, y)) << "at " << x << "," << y;
        if (c.pixelWidth < shot->pixelWidth()) {
            EXPECT_EQ(shot->pixelAt(c.pixelWidth + 5, 10), (Pixel{255, 255, 255, 255})) << "the window beside it";
        }
    }
}

// An image view lets touches through to the view below it.
TEST_F(ImageViewTest, TouchesPassThroughToTheViewBelow) {
    auto window = showWindow();
    auto under = make<View>(Rect{0, 0, 320, 480});
    window->addSubview(under);
    under->addSubview(make<ImageView>(coordinatePicture(100, 100, 1)));
    EXPECT_EQ(window->hitTestWithEvent({50, 50}, nullptr), under);
}

}  // namespace
}  // namespace platform::ui
