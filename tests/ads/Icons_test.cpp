// The icon loader against a fake icon server with real PNG and GIF files.
#include <gtest/gtest.h>

#include "ads/serving/ZT_ResourcesManager.h"
#include "platform/graphics/Image.h"
#include "tests/ads/AdsTestSupport.h"

using namespace tests;
using platform::graphics::Image;

namespace {
// Checks that the icon loader fetches an icon over HTTP at the first use, keeps it once it
// decodes, and asks again after a failure. pngOf and image build the server's answers, and the
// fixture's fetches counts requests by file name, which tells a kept picture from a fetched one.
// Answers must be registered before a getter runs, because the getter fetches within the call and
// returns the picture or an empty pointer.
std::string pngOf(int width, int height) {
    Image image(width, height);
    image.setPixel(0, 0, {255, 0, 0, 255});
    auto bytes = image.encodePNG();
    return std::string(bytes.begin(), bytes.end());
}

// A 1 x 1 GIF89a picture.
const unsigned char kGifBytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
                                   0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
                                   0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
// The length is passed because the bytes hold zeros: built from the pointer alone, the string
// would stop at the first zero, after seven bytes.
const std::string kGif(reinterpret_cast<const char*>(kGifBytes), sizeof kGifBytes);

// Body and content type are set apart, so a test can send bytes that are no picture under a
// picture's type.
Answer image(std::string bytes, std::string type) {
    Answer a;
    a.body = std::move(bytes);
    a.contentType = std::move(type);
    return a;
}

struct IconsTest : AdServerTest {
    std::shared_ptr<ZT_ResourcesManager> icons = ZT_ResourcesManager::current();
    std::size_t fetches(const std::string& file) { return server.server().count("GET", "/icons/" + file); }
};
}  // namespace

TEST_F(IconsTest, EachImageIsFetchedByItsNameOnceItLoads) {
    using Getter = ZT_ResourcesManager::ImagePtr (ZT_ResourcesManager::*)();
    const std::vector<std::pair<Getter, const char*>> images = {
        {&ZT_ResourcesManager::forwardButtonImage, "forward.png"},
        {&ZT_ResourcesManager::forwardDisabledButtonImage, "forward_disabled.png"},
        {&ZT_ResourcesManager::backwardButtonImage, "backward.png"},
        {&ZT_ResourcesManager::backwardDisabledButtonImage, "backward_disabled.png"},
        {&ZT_ResourcesManager::destinationWebSiteIcon, "dest_website.png"},
        {&ZT_ResourcesManager::destinationAppStoreIcon, "dest_appstore.png"},
        {&ZT_ResourcesManager::destinationVideoIcon, "dest_video.png"},
        {&ZT_ResourcesManager::destinationAudioIcon, "dest_audio.png"},
        {&ZT_ResourcesManager::destinationITunesIcon, "dest_itunes.png"},
        {&ZT_ResourcesManager::destinationTwitterIcon, "dest_twitter.png"},
        {&ZT_ResourcesManager::destinationRSSIcon, "dest_rss.png"},
        {&ZT_ResourcesManager::destinationInAppPurchaseIcon, "dest_inapp.png"},
        {&ZT_ResourcesManager::downloadsImage, "downloads.png"},
    };
    int size = 10;
    // Each file gets its own width, 11 for the first up to 23 for the thirteenth, so a getter that
    // asks for another's file fails the width check below. The second loop counts up again from 10
    // and must walk the list in the same order.
    for (auto [getter, file] : images) server.server().on("GET", std::string("/icons/") + file, image(pngOf(++size, 8), "image/png"));
    size = 10;
    for (auto [getter, file] : images) {
        SCOPED_TRACE(file);
        auto first = (*icons.*getter)();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->pixelWidth(), ++size);
        // The same pointer, with the count still at one, means that the second call was served
        // from the kept picture.
        EXPECT_EQ((*icons.*getter)(), first);
        EXPECT_EQ(fetches(file), 1u);
    }
}

TEST_F(IconsTest, AnUnreachableIconServerIsTriedAgainUntilItAnswers) {
    ZT_Settings::current()->setImagesUrlBase("http://127.0.0.1:9/icons/");
    // Asked twice, so that a first failure remembered as final would not go unnoticed later on.
    EXPECT_FALSE(icons->destinationCallIcon());
    EXPECT_FALSE(icons->destinationCallIcon());

    ZT_Settings::current()->setImagesUrlBase(server.iconsBase());
    // The queued answers are used up first, in order, and only then the standing one: a 503, then
    // a body that does not decode, then a real PNG.
    server.server().enqueue("GET", "/icons/dest_call.png", Answer::text("busy", 503));
    server.server().enqueue("GET", "/icons/dest_call.png", image("not a picture", "image/png"));
    server.server().on("GET", "/icons/dest_call.png", image(pngOf(32, 32), "image/png"));
    EXPECT_FALSE(icons->destinationCallIcon());
    EXPECT_FALSE(icons->destinationCallIcon());
    auto icon = icons->destinationCallIcon();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icons->destinationCallIcon(), icon);
    // Three fetches are the 503, the undecodable body and the PNG. The call after that adds none,
    // and the two tries at the unreachable address never came to this server.
    EXPECT_EQ(fetches("dest_call.png"), 3u);
}

// The unknown-destination icon is a GIF; it is kept once the image decoder
// reads it, and asked for again at every use while it does not.
TEST_F(IconsTest, TheUnknownDestinationIconIsAGif) {
    server.server().on("GET", "/icons/dest_unknown.gif", image(kGif, "image/gif"));
    // Checks the precondition by itself: if the decoder could not read these bytes, the single
    // fetch expected below would not hold.
    ASSERT_NE(Image::decode(kGif), nullptr);
    auto first = icons->destinationUnknownIcon();
    auto second = icons->destinationUnknownIcon();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(fetches("dest_unknown.gif"), 1u);
    EXPECT_EQ(first, second);
}

TEST_F(IconsTest, ImagesByAddress) {
    server.server().on("GET", "/ads/banner.png", image(pngOf(320, 50), "image/png"));
    auto banner = icons->loadImageByUrl(platform::net::Url::parse(server.server().url("/ads/banner.png")));
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->pixelWidth(), 320);
    // A picture that the server does not have gives an empty pointer, whereas a missing address is
    // a caller's error and raises.
    EXPECT_FALSE(icons->loadImageByUrl(platform::net::Url::parse(server.server().url("/ads/missing.png"))));
    EXPECT_THROW(icons->loadImageByUrl(std::nullopt), platform::base::Exception);
}
