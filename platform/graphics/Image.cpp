#include "platform/graphics/Image.h"

#include <gif_lib.h>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform::graphics {

namespace {

// Refuse pictures whose pixels alone would take more than this; a hostile or
// broken header must not make us allocate gigabytes.
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;
constexpr uint32_t kMaxSide = 32768;

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

inline uint8_t premultiply(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a * 2 + 255) / 510); }

inline uint8_t unpremultiply(uint8_t p, uint8_t a) {
    if (a == 0) return 0;
    unsigned c = (p * 510u + a) / (2u * a);
    return static_cast<uint8_t>(c > 255 ? 255 : c);
}

inline uint32_t pack(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

bool sizeAcceptable(uint64_t w, uint64_t h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels; }

std::shared_ptr<Image> decodePNG(std::span<const uint8_t> bytes) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        png_image_free(&png);
        return nullptr;
    }
    if (!sizeAcceptable(png.width, png.height)) {
        png_image_free(&png);
        return nullptr;
    }
    // B,G,R,A bytes are our ARGB word on little-endian machines.
    png.format = kLittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    auto image = std::make_shared<Image>(int(png.width), int(png.height));
    if (!png_image_finish_read(&png, nullptr, image->mutableData(), image->stride(), nullptr)) {
        png_image_free(&png);
        return nullptr;
    }
    uint8_t* p = image->mutableData();
    size_t n = size_t(png.width) * png.height;
    for (size_t i = 0; i < n; ++i, p += 4) {
        uint8_t a = kLittleEndian ? p[3] : p[0];
        if (a == 255) continue;
        if (kLittleEndian) {
            p[0] = premultiply(p[0], a), p[1] = premultiply(p[1], a), p[2] = premultiply(p[2], a);
        } else {
            p[1] = premultiply(p[1], a), p[2] = premultiply(p[2], a), p[3] = premultiply(p[3], a);
        }
    }
    return image;
}

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool truncated = false;
};

void jpegFail(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

void jpegMessage(j_common_ptr cinfo, int level) {
    // A premature end fills the rest with grey; we take that as no picture.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegError*>(cinfo->err)->truncated = true;
}

void jpegQuiet(j_common_ptr) {}

// The picture goes to `out`, which lives in the caller's frame: nothing this
// frame changes after setjmp is read after a longjmp.
bool decodeJPEGInto(std::span<const uint8_t> bytes, std::shared_ptr<Image>& out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegMessage;
    err.mgr.output_message = jpegQuiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || !sizeAcceptable(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = kLittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    jpeg_start_decompress(&cinfo);
    out = std::make_shared<Image>(int(cinfo.output_width), int(cinfo.output_height));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->mutableData() + size_t(cinfo.output_scanline) * out->stride();
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return !err.truncated;
}

std::shared_ptr<Image> decodeJPEG(std::span<const uint8_t> bytes) {
    std::shared_ptr<Image> image;
    if (!decodeJPEGInto(bytes, image)) return nullptr;
    return image;
}

// Reads the first frame of a GIF onto a canvas of the file's logical size;
// pixels the frame does not cover, and its transparent index, stay clear.
std::shared_ptr<Image> decodeGIF(std::span<const uint8_t> bytes) {
    struct Reader {
        std::span<const uint8_t> bytes;
        size_t offset = 0;
    } reader{bytes};
    auto read = [](GifFileType* gif, GifByteType* out, int wanted) -> int {
        auto* r = static_cast<Reader*>(gif->UserData);
        size_t n = std::min(size_t(wanted > 0 ? wanted : 0), r->bytes.size() - r->offset);
        std::memcpy(out, r->bytes.data() + r->offset, n);
        r->offset += n;
        return int(n);
    };
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, read, &error);
    if (!gif) return nullptr;
    struct Closer {
        GifFileType* gif;
        ~Closer() {
            int e = 0;
            DGifCloseFile(gif, &e);
        }
    } closer{gif};
    if (!sizeAcceptable(uint64_t(std::max(gif->SWidth, 0)), uint64_t(std::max(gif->SHeight, 0)))) return nullptr;
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) return nullptr;
    const SavedImage& frame = gif->SavedImages[0];
    const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    if (!map || !frame.RasterBits) return nullptr;
    int transparent = NO_TRANSPARENT_COLOR;
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) transparent = gcb.TransparentColor;

    auto image = std::make_shared<Image>(gif->SWidth, gif->SHeight);
    const GifImageDesc& d = frame.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
        int cy = d.Top + y;
        if (cy < 0 || cy >= gif->SHeight) continue;
        for (int x = 0; x < d.Width; ++x) {
            int cx = d.Left + x;
            if (cx < 0 || cx >= gif->SWidth) continue;
            int index = frame.RasterBits[size_t(y) * d.Width + x];
            if (index == transparent || index >= map->ColorCount) continue;
            const GifColorType& c = map->Colors[index];
            image->setPixel(cx, cy, Pixel{c.Red, c.Green, c.Blue, 255});
        }
    }
    return image;
}

}  // namespace

Image::Image(int pixelWidth, int pixelHeight, float scale)
    : _width(pixelWidth > 0 ? pixelWidth : 0),
      _height(pixelHeight > 0 ? pixelHeight : 0),
      _scale(scale > 0 ? scale : 1.0f),
      _pixels(size_t(_width) * _height * 4, 0) {}

std::shared_ptr<Image> Image::decode(std::span<const uint8_t> bytes) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return decodePNG(bytes);
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return decodeJPEG(bytes);
    if (bytes.size() >= 6 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 || std::memcmp(bytes.data(), "GIF89a", 6) == 0))
        return decodeGIF(bytes);
    return nullptr;
}

std::shared_ptr<Image> Image::decode(const std::string& bytes) {
    return decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::shared_ptr<Image> Image::fromFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = decode(std::span<const uint8_t>(bytes));
    if (image) image->setSource(path.string());
    return image;
}

std::vector<uint8_t> Image::encodePNG() const {
    if (_width == 0 || _height == 0) return {};
    std::vector<uint8_t> rgba(_pixels.size());
    for (size_t i = 0, n = size_t(_width) * _height; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, &_pixels[i * 4], 4);
        uint8_t a = w >> 24;
        rgba[i * 4 + 0] = unpremultiply((w >> 16) & 0xFF, a);
        rgba[i * 4 + 1] = unpremultiply((w >> 8) & 0xFF, a);
        rgba[i * 4 + 2] = unpremultiply(w & 0xFF, a);
        rgba[i * 4 + 3] = a;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = _width;
    png.height = _height;
    png.format = PNG_FORMAT_RGBA;
    // Snapshots are written often; speed matters more than the last bytes.
    png.flags = PNG_IMAGE_FLAG_FAST;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), stride(), nullptr)) return {};
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), stride(), nullptr)) return {};
    out.resize(size);
    return out;
}

std::vector<uint8_t> Image::encodeJPEG(int quality) const {
    if (_width == 0 || _height == 0) return {};
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.output_message = jpegQuiet;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = _width;
    cinfo.image_height = _height;
    // Premultiplied colour bytes are the colour over black; the alpha byte is skipped.
    cinfo.input_components = 4;
    cinfo.in_color_space = kLittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(_pixels.data()) + size_t(cinfo.next_scanline) * stride();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    free(buffer);
    return out;
}

namespace {
bool writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}
}  // namespace

bool Image::writePNG(const std::filesystem::path& path) const { return writeBytes(path, encodePNG()); }

bool Image::writeJPEG(const std::filesystem::path& path, int quality) const {
    return writeBytes(path, encodeJPEG(quality));
}

uint32_t Image::rawPixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    uint32_t w;
    std::memcpy(&w, &_pixels[(size_t(y) * _width + x) * 4], 4);
    return w;
}

Pixel Image::pixelAt(int x, int y) const {
    uint32_t w = rawPixelAt(x, y);
    uint8_t a = w >> 24;
    return {unpremultiply((w >> 16) & 0xFF, a), unpremultiply((w >> 8) & 0xFF, a), unpremultiply(w & 0xFF, a), a};
}

void Image::setPixel(int x, int y, Pixel p) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    uint32_t w = pack(p.a, premultiply(p.r, p.a), premultiply(p.g, p.a), premultiply(p.b, p.a));
    std::memcpy(&_pixels[(size_t(y) * _width + x) * 4], &w, 4);
}

std::shared_ptr<Image> Image::withScale(float scale) const {
    auto copy = std::make_shared<Image>(*this);
    copy->_scale = scale > 0 ? scale : 1.0f;
    return copy;
}

}  // namespace platform::graphics
