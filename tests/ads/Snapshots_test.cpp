// Pictures of the three banner kinds and of the browser, as a person sees
// them (at 2x). With VORL_SNAPSHOT_DIR set they are kept there.
#include <gtest/gtest.h>

#include "ads/serving/ZT_AdTextIconView.h"
#include "ads/serving/ZT_AdTextView.h"
#include "platform/graphics/Image.h"
#include "tests/ads/AdViewsTestSupport.h"

using namespace tests;
using platform::graphics::Pixel;

namespace {

struct SnapshotTest : AdViewsTest {
    float snapshotScale() const override { return 2; }
    std::shared_ptr<platform::graphics::Image> shot(const std::string& name) {
        EXPECT_TRUE(device->snapshot(snapshotPath(name)));
        return device->screenshot();
    }
    static Pixel at(const platform::graphics::Image& image, float x, float y) {
        return image.pixelAt(static_cast<int>(x * image.scale()), static_cast<int>(y * image.scale()));
    }
    std::shared_ptr<ZentrelView> bannerWith(const FakeAd& ad) {
        server.enqueue(FakeAdServer::kAdRequest,
                       FakeAdServer::adAnswer({ad}, 320, 50, FakeColors{"FFFFFF", "102040"}));
        auto banner = showBanner();
        wait(1);  // past the fade
        return banner;
    }
};

void expectNear(Pixel p, unsigned rgb, int tolerance = 6) {
    EXPECT_NEAR(p.r, (rgb >> 16) & 0xff, tolerance);
    EXPECT_NEAR(p.g, (rgb >> 8) & 0xff, tolerance);
    EXPECT_NEAR(p.b, rgb & 0xff, tolerance);
}

}  // namespace

TEST_F(SnapshotTest, ATextBannerInTheServersColours) {
    FakeAd ad = FakeAd::text("Collect every card of the season: the new booster is out now!", 1);
    ad.destType = 1;
    auto banner = bannerWith(ad);
    auto image = shot("text-banner.png");
    ASSERT_TRUE(image);
    // The lower part is the server's background, the top edge lighter.
    expectNear(at(*image, 4, 477), 0x102040);
    EXPECT_GT(at(*image, 4, 431).b, at(*image, 4, 477).b + 40);
    // The destination icon (web site, blue) at the right.
    Pixel icon = at(*image, 282, 441);
    EXPECT_GT(icon.b, icon.r + 60);
}

TEST_F(SnapshotTest, ATextBannerWithItsIcon) {
    auto icon = server.servePicture("/pictures/icon.png", FakeAdServer::pngPicture(32, 32, 0xff8800, "V"));
    FakeAd ad = FakeAd::textWithIcon("Vorl trading cards, now with icons", icon, 2);
    ad.destType = 5;
    auto banner = bannerWith(ad);
    auto image = shot("text-icon-banner.png");
    ASSERT_TRUE(image);
    Pixel p = at(*image, 12, 444);  // inside the ad's icon, left of its letter
    EXPECT_GT(p.r, 200);
    EXPECT_LT(p.b, 60);
    Pixel call = at(*image, 282, 441);  // the call icon, green
    EXPECT_GT(call.g, call.r + 40);
}

TEST_F(SnapshotTest, AnImageBanner) {
    auto picture = server.servePicture("/pictures/card.png", FakeAdServer::pngPicture(320, 50, 0xc0392b, "Vorl Cards"));
    auto banner = bannerWith(FakeAd::image(picture, 3));
    auto image = shot("image-banner.png");
    ASSERT_TRUE(image);
    Pixel p = at(*image, 4, 432);
    EXPECT_GT(p.r, 150);
    EXPECT_LT(p.g, 80);
}

TEST_F(SnapshotTest, TheBrowserOverTheScreen) {
    web.on("GET", "/landing", Answer::html("<html><head><title>The Vorl card shop</title></head><body>"
                                           "<p>Every card of the season, in boosters of ten.</p>"
                                           "<p><a href=\"/more\">More about the season</a></p></body></html>"));
    server.answer(FakeAdServer::kClick, FakeAdServer::clickAnswer(web.url("/landing")));
    FakeAd ad = FakeAd::text("Open the shop", 4);
    ad.destType = 1;
    auto banner = bannerWith(ad);
    tap(banner);
    wait(0.5);
    shot("browser-sliding.png");
    wait(1);
    EXPECT_TRUE(device->isShowing("The Vorl card shop"));
    auto image = shot("browser.png");
    ASSERT_TRUE(image);
    // The toolbar along the foot, the status bar gone.
    Pixel bar = at(*image, 160, 470);
    EXPECT_LT(bar.b, 230);
    Pixel top = at(*image, 300, 4);
    expectNear(top, 0xffffff, 10);
}
