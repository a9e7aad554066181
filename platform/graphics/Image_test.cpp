#include "platform/graphics/Image.h"

#include <gtest/gtest.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/base/ResetRegistry.h"
#include "platform/system/Files.h"
#include "platform/system/Settings.h"

using platform::graphics::Image;
using platform::graphics::Pixel;

namespace {

// A picture with one area of each colour, easy to recognise after lossy coding.
std::shared_ptr<Image> quadrants(int w, int h) {
    auto img = std::make_shared<Image>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool right = x >= w / 2, bottom = y >= h / 2;
            Pixel p = !right && !bottom ? Pixel{255, 0, 0, 255}
                    : right && !bottom  ? Pixel{0, 255, 0, 255}
                    : !right            ? Pixel{0, 0, 255, 255}
                                        : Pixel{255, 255, 255, 255};
            img->setPixel(x, y, p);
        }
    return img;
}

std::vector<uint8_t> pngChunk(const char* type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    uint32_t n = data.size();
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(n >> s));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    uint32_t crc = crc32(0, body.data(), body.size());
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(crc >> s));
    return out;
}

bool near(Pixel a, Pixel b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           a.a == b.a;
}

// A 3 x 2 GIF89a written by the GIF library itself: red, green, blue on top,
// then white, a transparent pixel and black.
// The GIF library writes through this into the vector of its user data.
int appendGifBytes(GifFileType* gif, const GifByteType* data, int n) {
    auto* o = static_cast<std::vector<uint8_t>*>(gif->UserData);
    o->insert(o->end(), data, data + n);
    return n;
}

std::vector<uint8_t> smallGif() {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendGifBytes, &error);
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 3, 2, 2, 0, map);
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = 2;
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
    EGifPutImageDesc(gif, 0, 0, 3, 2, false, nullptr);
    GifPixelType rows[2][3] = {{0, 1, 3}, {3, 2, 0}};
    EGifPutLine(gif, rows[0], 3);
    EGifPutLine(gif, rows[1], 3);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

}  // namespace

TEST(Image, GifShowsItsFirstFrameWithTransparency) {
    auto image = Image::decode(smallGif());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelWidth(), 3);
    EXPECT_EQ(image->pixelHeight(), 2);
    EXPECT_EQ(image->pixelAt(0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(image->pixelAt(1, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(image->pixelAt(2, 0), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(image->pixelAt(1, 1).a, 0);
    EXPECT_EQ(image->pixelAt(2, 1), (Pixel{255, 0, 0, 255}));
}

TEST(Image, PngRoundTripKeepsEveryPremultipliedPixel) {
    // Every alpha with every colour value that premultiplied storage allows:
    // column = alpha, row = the red value (<= alpha), so encoding (which has
    // to unpremultiply) and decoding (which premultiplies again) must agree.
    Image img(256, 256);
    for (int a = 0; a < 256; ++a)
        for (int p = 0; p <= a; ++p) {
            uint32_t w = (uint32_t(a) << 24) | (uint32_t(p) << 16) | (uint32_t((p * 7) % (a + 1)) << 8) | uint32_t(a - p);
            std::memcpy(img.mutableData() + (size_t(p) * 256 + a) * 4, &w, 4);
        }
    auto png = img.encodePNG();
    ASSERT_FALSE(png.empty());
    auto back = Image::decode(png);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->pixelWidth(), 256);
    ASSERT_EQ(back->pixelHeight(), 256);
    EXPECT_EQ(std::memcmp(back->data(), img.data(), 256 * 256 * 4), 0);
    // A second trip changes nothing either.
    EXPECT_EQ(Image::decode(back->encodePNG())->encodePNG(), png);
}

TEST(Image, JpegRoundTripKeepsSizeAndColours) {
    auto img = quadrants(64, 48);
    auto jpeg = img->encodeJPEG(90);
    ASSERT_GT(jpeg.size(), 100u);
    auto back = Image::decode(jpeg);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 64);
    EXPECT_EQ(back->pixelHeight(), 48);
    EXPECT_TRUE(near(back->pixelAt(8, 8), {255, 0, 0, 255}, 12));
    EXPECT_TRUE(near(back->pixelAt(56, 8), {0, 255, 0, 255}, 12));
    EXPECT_TRUE(near(back->pixelAt(8, 40), {0, 0, 255, 255}, 12));
    EXPECT_TRUE(near(back->pixelAt(56, 40), {255, 255, 255, 255}, 12));
    // Lower quality, smaller file.
    EXPECT_LT(img->encodeJPEG(10).size(), jpeg.size());
}

TEST(Image, BytesThatAreNoCompletePictureGiveNone) {
    auto png = quadrants(16, 16)->encodePNG();
    auto jpeg = quadrants(16, 16)->encodeJPEG(80);
    auto gif = smallGif();
    std::vector<uint8_t> sig(png.begin(), png.begin() + 8);
    std::vector<uint8_t> ihdr = {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 6, 0, 0, 0};  // 100000 x 100000 RGBA
    std::vector<uint8_t> huge = sig;
    for (auto& part : {pngChunk("IHDR", ihdr), pngChunk("IEND", {})}) huge.insert(huge.end(), part.begin(), part.end());

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"png signature only", sig},
        {"png cut in half", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
        {"png without its end", std::vector<uint8_t>(png.begin(), png.end() - 20)},
        {"png of absurd size", huge},
        {"jpeg start only", {0xFF, 0xD8, 0xFF}},
        {"jpeg cut in half", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
        {"gif header only", std::vector<uint8_t>(gif.begin(), gif.begin() + 13)},
        {"gif cut before its picture ends", std::vector<uint8_t>(gif.begin(), gif.end() - 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Image::decode(c.bytes), nullptr);
    }
}

TEST(Image, FilesAndPixelAccess) {
    auto dir = std::filesystem::temp_directory_path() / ("vorl-image-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto img = quadrants(10, 6);
    img->setPixel(1, 1, {200, 100, 50, 128});
    ASSERT_TRUE(img->writePNG(dir / "a.png"));
    ASSERT_TRUE(img->writeJPEG(dir / "a.jpg"));
    {
        std::ofstream(dir / "broken.png") << "not a picture";
    }

    auto png = Image::fromFile(dir / "a.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->source(), (dir / "a.png").string());
    EXPECT_EQ(png->size().width, 10);
    EXPECT_EQ(png->pixelAt(9, 5), (Pixel{255, 255, 255, 255}));
    Pixel half = png->pixelAt(1, 1);  // premultiplied storage rounds semi-transparent colours a little
    EXPECT_TRUE(near(half, {200, 100, 50, 128}, 1));
    EXPECT_EQ(png->pixelAt(-1, 0), Pixel{});
    EXPECT_EQ(png->pixelAt(10, 0), Pixel{});

    auto jpg = Image::fromFile(dir / "a.jpg");
    ASSERT_TRUE(jpg);
    EXPECT_EQ(jpg->pixelAt(1, 1).a, 255);  // JPEG has no alpha

    EXPECT_EQ(Image::fromFile(dir / "broken.png"), nullptr);
    EXPECT_EQ(Image::fromFile(dir / "missing.png"), nullptr);

    auto twice = img->withScale(2);
    EXPECT_EQ(twice->size().width, 5);
    EXPECT_EQ(twice->pixelWidth(), 10);
    std::filesystem::remove_all(dir);
}

namespace {
// A valid PNG of one bit a pixel: large sides in a few hundred bytes.
std::vector<uint8_t> bilevelPng(uint32_t w, uint32_t h) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(uint8_t(v >> s));
    ihdr.insert(ihdr.end(), {1, 0, 0, 0, 0});
    std::vector<uint8_t> raw(size_t(h) * (1 + (w + 7) / 8), 0);
    uLongf size = compressBound(raw.size());
    std::vector<uint8_t> idat(size);
    compress(idat.data(), &size, raw.data(), raw.size());
    idat.resize(size);
    for (auto& part : {pngChunk("IHDR", ihdr), pngChunk("IDAT", idat), pngChunk("IEND", {})})
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A GIF whose canvas is w x h and whose first frame is fw x fh.
std::vector<uint8_t> gifOf(int w, int h, int fw, int fh) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendGifBytes, &error);
    GifColorType colours[2] = {{255, 0, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    EGifPutScreenDesc(gif, w, h, 1, 0, map);
    EGifPutImageDesc(gif, 0, 0, fw, fh, false, nullptr);
    std::vector<GifPixelType> row(fw, 1);
    for (int y = 0; y < fh; ++y) EGifPutLine(gif, row.data(), fw);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

struct ImageCaps : ::testing::Test {
    void TearDown() override { platform::base::ResetRegistry::resetAll(); }
};
}  // namespace

// An 11 KB JPEG whose header said 8000 x 8000 decoded for seconds into 516 MB.
// Pictures over the pixel cap (4096 x 4096 by default) are refused from their
// header now, whatever their kind, a GIF frame larger than its canvas included.
TEST_F(ImageCaps, PicturesOverThePixelCapAreRefusedFromTheirHeader) {
    auto claimsMore = quadrants(8, 8)->encodeJPEG(80);
    for (size_t i = 0; i + 8 < claimsMore.size(); ++i)
        if (claimsMore[i] == 0xFF && claimsMore[i + 1] == 0xC0) {  // the frame header: height, then width
            claimsMore[i + 5] = 8000 >> 8, claimsMore[i + 6] = 8000 & 0xFF;
            claimsMore[i + 7] = 8000 >> 8, claimsMore[i + 8] = 8000 & 0xFF;
            break;
        }
    EXPECT_EQ(Image::decode(claimsMore), nullptr);
    EXPECT_EQ(Image::decode(bilevelPng(4097, 4096)), nullptr);
    auto wide = Image::decode(bilevelPng(4096, 16));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->pixelWidth(), 4096);

    platform::system::Settings::set("image.maxPixels", "10000");
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool decoded;
    } cases[] = {
        {"png at the cap", bilevelPng(100, 100), true},
        {"png past it", bilevelPng(101, 100), false},
        {"jpeg at the cap", quadrants(100, 100)->encodeJPEG(80), true},
        {"jpeg past it", quadrants(100, 101)->encodeJPEG(80), false},
        {"gif at the cap", gifOf(100, 100, 100, 100), true},
        {"gif past it", gifOf(200, 100, 10, 10), false},
        {"gif frame past it on a small canvas", gifOf(10, 10, 200, 100), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Image::decode(c.bytes) != nullptr, c.decoded);
    }
}

// A 300 MB file that was not a picture was read whole before its first bytes
// were checked; files over the byte cap, and files that are no regular file,
// are refused before reading.
TEST_F(ImageCaps, FilesAreCheckedBeforeTheyAreRead) {
    platform::system::TemporaryFolder dir;
    auto path = [&](const char* name) { return std::filesystem::path(dir.file(name)); };
    ASSERT_TRUE(quadrants(40, 40)->writePNG(path("small.png")));
    auto pngSize = std::filesystem::file_size(path("small.png"));
    {
        std::ofstream big(path("big.bin"), std::ios::binary);
        big << "not a picture";
    }
    std::filesystem::resize_file(path("big.bin"), 300u * 1024 * 1024);  // sparse: no disk used
    ASSERT_EQ(::mkfifo(path("fifo.png").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", path("zero.png").c_str()), 0);
    std::filesystem::create_directories(path("folder.png"));

    EXPECT_TRUE(Image::fromFile(path("small.png")));
    for (const char* name : {"big.bin", "fifo.png", "zero.png", "folder.png"})
        EXPECT_FALSE(Image::fromFile(path(name))) << name;
    platform::system::Settings::set("image.maxFileBytes", "1e9");
    EXPECT_FALSE(Image::fromFile(path("big.bin")));  // its first bytes tell

    platform::system::Settings::set("image.maxFileBytes", std::to_string(pngSize - 1));
    EXPECT_FALSE(Image::fromFile(path("small.png")));
    std::ifstream in(path("small.png"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_FALSE(Image::decode(bytes));
    platform::system::Settings::set("image.maxFileBytes", std::to_string(pngSize));
    EXPECT_TRUE(Image::decode(bytes));
}

// The photo picker lists a folder from its files' headers: a header is read
// without the rest of the file (a body that is broken, or that the reader
// never reaches, does not matter), a JPEG's frame header behind large
// segments included; what is cut, no picture or no regular file gives none.
TEST_F(ImageCaps, HeadersTellKindAndSizeWithoutDecoding) {
    using Header = platform::graphics::ImageHeader;
    platform::system::TemporaryFolder dir;
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir.file(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               std::streamsize(bytes.size()));
        return std::filesystem::path(dir.file(name));
    };
    auto png = quadrants(37, 21)->encodePNG();
    auto brokenBody = png;
    std::fill(brokenBody.begin() + 40, brokenBody.end(), 0x55);
    // Two 40 KB application segments before the frame header, as a camera's
    // EXIF block with its own thumbnail puts there.
    auto jpeg = quadrants(30, 60)->encodeJPEG(80);
    std::vector<uint8_t> segment = {0xFF, 0xE1, 0x9C, 0x40};  // APP1, 40000 bytes with the length
    segment.resize(2 + 40000, 0x20);
    auto behind = jpeg;
    for (int i = 0; i < 2; ++i) behind.insert(behind.begin() + 2, segment.begin(), segment.end());
    auto cutJpeg = std::vector<uint8_t>(behind.begin(), behind.begin() + 50000);
    ASSERT_EQ(::mkfifo(dir.file("fifo.png").c_str(), 0644), 0);
    std::filesystem::create_directories(dir.file("folder.png"));

    struct Case {
        const char* name;
        std::filesystem::path file;
        std::optional<Header> header;
    } cases[] = {
        {"png", write("a.png", png), Header{Header::Kind::Png, 37, 21}},
        {"png with a broken body", write("b.png", brokenBody), Header{Header::Kind::Png, 37, 21}},
        {"jpeg", write("c.jpg", jpeg), Header{Header::Kind::Jpeg, 30, 60}},
        {"jpeg behind large segments", write("d.jpg", behind), Header{Header::Kind::Jpeg, 30, 60}},
        {"gif", write("e.gif", gifOf(20, 10, 5, 5)), Header{Header::Kind::Gif, 20, 10}},
        {"png cut in its header", write("f.png", std::vector<uint8_t>(png.begin(), png.begin() + 20)), std::nullopt},
        {"jpeg cut before its frame header", write("g.jpg", cutJpeg), std::nullopt},
        {"png past the pixel cap", write("h.png", bilevelPng(4097, 4096)), std::nullopt},
        {"text", write("i.png", {'h', 'e', 'l', 'l', 'o'}), std::nullopt},
        {"empty", write("j.png", {}), std::nullopt},
        {"a FIFO", dir.file("fifo.png"), std::nullopt},
        {"a device", "/dev/zero", std::nullopt},
        {"a folder", dir.file("folder.png"), std::nullopt},
        {"missing", dir.file("none.png"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = Image::headerOfFile(c.file);
        ASSERT_EQ(h.has_value(), c.header.has_value());
        if (!h) continue;
        EXPECT_EQ(h->kind, c.header->kind);
        EXPECT_EQ(h->pixelWidth, c.header->pixelWidth);
        EXPECT_EQ(h->pixelHeight, c.header->pixelHeight);
    }
    // The whole JPEG behind its segments decodes to the size its header said.
    auto decoded = Image::fromFile(dir.file("d.jpg"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 30);
}
