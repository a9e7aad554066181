/*
 * Checks the generator by reading back what it makes: pictures are decoded, the property list is
 * parsed and the tone's header is read field by field. The fixture clears a temporary folder named
 * after the process before and after each test, and the tests that write stay inside it. The tone
 * and colour tests call the generator's functions directly and need no files. Failures are
 * provoked with a path below a plain file and with a property list that does not exist.
 */
#include "resources/ResourceGenerator.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::graphics::Image;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The straight-line distance in RGB, from 0 to about 1.73 for channels between 0 and 1; alpha is
// ignored.
float distance(platform::graphics::Rgba a, platform::graphics::Rgba b) {
    return std::sqrt((a.red - b.red) * (a.red - b.red) + (a.green - b.green) * (a.green - b.green) +
                     (a.blue - b.blue) * (a.blue - b.blue));
}

class Bundle : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vorl-bundle-" + std::to_string(::getpid()));
        // Removes what an earlier process with the same id may have left. The folder is not
        // created here, so writeBundle has to do it.
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

}  // namespace

TEST_F(Bundle, SmallBundleHasEveryFileWithDistinctPictures) {
    resources::BundleOptions options;
    // Five numbers in two sizes make the ten pictures counted below.
    options.pictureRanges = {{10001, 10003}, {201, 202}};
    options.propertyList = fs::path(VORL_RESOURCES_SOURCE_DIR) / "Info.plist";
    std::string error;
    ASSERT_TRUE(resources::writeBundle(dir, options, &error)) << error;

    std::set<std::string> contents;
    for (int n : {10001, 10002, 10003, 201, 202}) {
        for (bool small : {false, true}) {
            SCOPED_TRACE(n);
            auto path = dir / (std::to_string(n) + (small ? ".small.jpg" : ".jpg"));
            std::string bytes = readAll(path);
            auto img = Image::decode(bytes);
            ASSERT_TRUE(img) << path;
            EXPECT_EQ(img->pixelWidth(), small ? resources::kSmallSide : resources::kPictureWidth);
            EXPECT_EQ(img->pixelHeight(), small ? resources::kSmallSide : resources::kPictureHeight);
            // Identical files would collapse into one entry, so ten entries prove that all the
            // pictures differ.
            contents.insert(bytes);
            if (small) {
                // The corner shows the picture's own colour.
                auto p = img->pixelAt(2, 2);
                // Bytes are scaled to 0 to 1 to match rgba(). The limit below leaves room for JPEG
                // loss, so the colour is not compared exactly.
                platform::graphics::Rgba got{p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, 1};
                EXPECT_LT(distance(got, resources::pictureColor(n).rgba()), 0.06f);
            }
        }
    }
    EXPECT_EQ(contents.size(), 10u);
    // The numbers just outside the two ranges, to catch a loop that runs one too far at either
    // end.
    EXPECT_FALSE(fs::exists(dir / "10004.jpg"));
    EXPECT_FALSE(fs::exists(dir / "200.jpg"));

    auto background = Image::fromFile(dir / "background.jpg");
    ASSERT_TRUE(background);
    EXPECT_EQ(background->size(), (platform::graphics::Size{320, 480}));

    for (const auto& name : resources::toolkitImageNames()) {
        SCOPED_TRACE(name);
        auto img = Image::fromFile(dir / "Toolkit.bundle" / "images" / name);
        ASSERT_TRUE(img);
        int clear = 0, opaque = 0;
        for (int y = 0; y < img->pixelHeight(); ++y)
            for (int x = 0; x < img->pixelWidth(); ++x) {
                auto a = img->pixelAt(x, y).a;
                // Each comparison adds 0 or 1; partly transparent edge pixels count for neither.
                clear += a == 0;
                opaque += a == 255;
            }
        EXPECT_GT(clear, 0);  // an icon, not a filled square
        EXPECT_GT(opaque, 20);
    }
    // The icons are told apart by their pixels.
    std::set<std::vector<uint8_t>> icons;
    for (const auto& name : resources::toolkitImageNames()) icons.insert(resources::makeToolkitImage(name)->encodePNG());
    EXPECT_EQ(icons.size(), resources::toolkitImageNames().size());

    std::string xml = readAll(dir / "Info.plist");
    plist_t root = nullptr;
    plist_from_xml(xml.data(), uint32_t(xml.size()), &root);
    ASSERT_TRUE(root);
    // A key that is missing or not a string gives an empty text. The library allocates the string
    // for the caller, hence the free, which does nothing on null.
    auto text = [&](const char* key) {
        plist_t node = plist_dict_get_item(root, key);
        char* value = nullptr;
        if (node) plist_get_string_val(node, &value);
        std::string out = value ? value : "";
        free(value);
        return out;
    };
    EXPECT_EQ(text("type"), "vorl");
    EXPECT_EQ(text("CFBundleIdentifier"), "com.vorl.gallery");
    EXPECT_EQ(text("CFBundleDisplayName"), "Vorl");
    plist_free(root);
}

TEST_F(Bundle, BeepIsPcmWave) {
    auto wav = resources::makeBeepWav(0.2, 880, 22050);
    auto u16 = [&](size_t at) { return wav[at] | (wav[at + 1] << 8); };
    // The upper half is widened to unsigned before the shift, since shifting a large value by 16
    // could overflow a signed int.
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | (uint32_t(u16(at + 2)) << 16); };
    // 0.2 seconds at 22050 samples a second is 4410 samples of two bytes each.
    ASSERT_EQ(wav.size(), 44u + 4410 * 2);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), wav.size() - 8);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1);  // PCM
    EXPECT_EQ(u16(22), 1);  // mono
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(u32(40), 4410u * 2);
    // Silent at the ends (faded), loud in the middle.
    int peak = 0;
    // The cast to int16_t brings back the sign, so troughs count as much as crests. The tone peaks
    // near half of 32767, well over the 10000 asked below.
    for (size_t i = 44; i < wav.size(); i += 2) peak = std::max(peak, std::abs(int(int16_t(u16(i)))));
    EXPECT_GT(peak, 10000);
    EXPECT_EQ(int16_t(u16(44)), 0);
}

TEST_F(Bundle, NeighbouringPicturesHaveDistinctColours) {
    // The inner loop stops before last, so n + 1 stays within the range. The first close pair ends
    // the test and its number is printed.
    for (auto [first, last] : {std::pair{10001, 10210}, {201, 1000}})
        for (int n = first; n < last; ++n)
            ASSERT_GT(distance(resources::pictureColor(n).rgba(), resources::pictureColor(n + 1).rgba()), 0.15f) << n;
}

TEST_F(Bundle, UnwritableFolderIsReported) {
    fs::create_directories(dir);
    // A plain file where a folder would have to be makes the creation fail whatever rights the
    // user has.
    std::ofstream(dir / "file") << "x";
    resources::BundleOptions options;
    options.pictureRanges = {{1, 1}};
    std::string error;
    EXPECT_FALSE(resources::writeBundle(dir / "file" / "bundle", options, &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;

    // A property list that is not there.
    options.propertyList = dir / "missing.plist";
    error.clear();
    // This folder can be created and the other files are written; only the copy fails, and its
    // message must name the missing source.
    EXPECT_FALSE(resources::writeBundle(dir / "ok", options, &error));
    EXPECT_NE(error.find("missing.plist"), std::string::npos) << error;
}
