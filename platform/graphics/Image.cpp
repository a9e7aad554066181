/*
 * Decodes PNG, JPEG and the first frame of GIF into one pixel format, and encodes that format back
 * to PNG or JPEG. The format is a 32-bit word per pixel with alpha on top and colour premultiplied
 * by it, so decoders premultiply where needed and the PNG encoder divides again. Data is
 * recognised by its first bytes, then held to byte and pixel caps before the pixel buffer is
 * allocated. A picture's size can also be read from the file alone, without decoding, under the
 * same caps. Decoding failures come back as null, encoding failures as an empty vector.
 */
#include "platform/graphics/Image.h"

#include <gif_lib.h>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <limits>
#include <tuple>

#include "platform/system/Settings.h"

namespace platform::graphics {

namespace {

// A hostile or broken header must not make us allocate gigabytes: pictures of
// more pixels than the `image.maxPixels` setting (4096 x 4096 by default) are
// refused before any pixel is decoded, and so are sides past what drawing takes.
constexpr uint32_t kMaxSide = 32768;

uint64_t maxPixels() {
    return system::Settings::getCount("image.maxPixels");
}

// Pixels are stored as words in the machine's own byte order. This constant picks the matching
// byte layout for libpng and libjpeg, so they can read or write the pixel buffer directly.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// c * a / 255 rounded to nearest, in integers: 200 at alpha 128 gives (51200 + 255) / 510 = 100.
inline uint8_t premultiply(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a * 2 + 255) / 510); }

// The rounded inverse of premultiply(), which cannot restore what rounding lost: 100 at alpha 128
// gives 51128 / 256 = 199, though it may have begun as 200. The clamp is for colour bytes larger
// than their alpha, which would come out above 255.
inline uint8_t unpremultiply(uint8_t p, uint8_t a) {
    if (a == 0) return 0;
    unsigned c = (p * 510u + a) / (2u * a);
    return static_cast<uint8_t>(c > 255 ? 255 : c);
}

inline uint32_t pack(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

// Because both sides are at most 32768 when they are multiplied, the product stays within 2^30,
// and accepted sides also fit the int that Image takes.
bool sizeAcceptable(uint64_t w, uint64_t h, uint64_t most) {
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= most;
}

std::shared_ptr<Image> decodePNG(std::span<const uint8_t> bytes, uint64_t most) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        png_image_free(&png);
        return nullptr;
    }
    if (!sizeAcceptable(png.width, png.height, most)) {
        png_image_free(&png);
        return nullptr;
    }
    // B,G,R,A bytes are our ARGB word on little-endian machines.
    png.format = kLittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    auto image = std::make_shared<Image>(int(png.width), int(png.height));
    // Finishing the read also releases libpng's state, so the success path has no
    // png_image_free().
    if (!png_image_finish_read(&png, nullptr, image->mutableData(), image->stride(), nullptr)) {
        png_image_free(&png);
        return nullptr;
    }
    uint8_t* p = image->mutableData();
    size_t n = size_t(png.width) * png.height;
    // libpng delivers straight colour, which is premultiplied here in place. Opaque pixels would
    // not change and are skipped.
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

// mgr must stay the first member: libjpeg hands the callbacks a pointer to it, and they cast that
// pointer back to the whole JpegError.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool truncated = false;
};

// libjpeg requires that error_exit does not return, and its default ends the process. Jumping back
// to the setjmp turns the error into an ordinary failed result.
void jpegFail(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

void jpegMessage(j_common_ptr cinfo, int level) {
    // A premature end fills the rest with grey; we take that as no picture.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegError*>(cinfo->err)->truncated = true;
}

// Replaces the default handler, which prints to stderr.
void jpegQuiet(j_common_ptr) {}

// The picture goes to `out`, which lives in the caller's frame: nothing this
// frame changes after setjmp is read after a longjmp.
bool decodeJPEGInto(std::span<const uint8_t> bytes, uint64_t most, std::shared_ptr<Image>& out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegMessage;
    err.mgr.output_message = jpegQuiet;
    // Reached a second time when jpegFail() jumps here from any libjpeg call below. Whatever
    // libjpeg allocated is released before failing.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK ||
        !sizeAcceptable(cinfo.image_width, cinfo.image_height, most)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Must come after jpeg_read_header(), which sets the default colour space, and before
    // jpeg_start_decompress(), which fixes it. These formats fill alpha with 255, so the rows need
    // no premultiplying.
    cinfo.out_color_space = kLittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    jpeg_start_decompress(&cinfo);
    out = std::make_shared<Image>(int(cinfo.output_width), int(cinfo.output_height));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->mutableData() + size_t(cinfo.output_scanline) * out->stride();
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Checked last because the early end of the data is only a warning to libjpeg, and can turn up
    // in any row or while finishing.
    return !err.truncated;
}

// After a failure `image` may hold a partly decoded picture, so the flag decides the result and
// not the pointer.
std::shared_ptr<Image> decodeJPEG(std::span<const uint8_t> bytes, uint64_t most) {
    std::shared_ptr<Image> image;
    if (!decodeJPEGInto(bytes, most, image)) return nullptr;
    return image;
}

// Reads the first frame of a GIF onto a canvas of the file's logical size;
// pixels the frame does not cover, and its transparent index, stay clear. Only
// that frame is decoded, and only when it is within the pixel cap: a small file
// can describe many large frames.
std::shared_ptr<Image> decodeGIF(std::span<const uint8_t> bytes, uint64_t most) {
    struct Reader {
        std::span<const uint8_t> bytes;
        size_t offset = 0;
    } reader{bytes};
    // Stands in for a file: copies at most what is left and moves the offset on. At the end of the
    // data it returns fewer bytes than wanted, which giflib treats as a read error.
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
    // Closes the GIF on every return below. The colour maps belong to `gif`, so they are valid
    // only while this object lives.
    struct Closer {
        GifFileType* gif;
        ~Closer() {
            int e = 0;
            DGifCloseFile(gif, &e);
        }
    } closer{gif};
    if (!sizeAcceptable(uint64_t(std::max(gif->SWidth, 0)), uint64_t(std::max(gif->SHeight, 0)), most)) return nullptr;
    // No palette index equals this value, so without a graphics control block nothing is treated
    // as transparent.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        // Reaching the terminator here means the file has no frame at all.
        if (DGifGetRecordType(gif, &type) != GIF_OK || type == TERMINATE_RECORD_TYPE) return nullptr;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return nullptr;
            GraphicsControlBlock gcb;
            // The first byte of an extension block is its length and the data follows it.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
                transparent = gcb.TransparentColor;
            // An extension is a chain of blocks that ends with a null pointer. It has to be read
            // to its end before the next record can be asked for.
            while (ext)
                if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return nullptr;
            continue;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) break;
    }
    if (DGifGetImageDesc(gif) != GIF_OK) return nullptr;
    const GifImageDesc& d = gif->Image;
    // The frame has its own size, independent of the canvas, and the raster below is allocated
    // from it, so it needs its own check.
    if (!sizeAcceptable(uint64_t(std::max(d.Width, 0)), uint64_t(std::max(d.Height, 0)), most)) return nullptr;
    // The frame's own palette takes precedence over the file's shared one.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map) return nullptr;
    std::vector<GifPixelType> raster(size_t(d.Width) * d.Height);
    // Rows can only be read in the order they are stored. The argument says where in the raster
    // the next stored row belongs.
    auto readRow = [&](int y) { return DGifGetLine(gif, raster.data() + size_t(y) * d.Width, d.Width) == GIF_OK; };
    if (d.Interlace) {
        // Rows come in four passes: every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
        const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        // With a height of 10 the stored order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
        // Each row is filled once.
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < d.Height; y += step[pass])
                if (!readRow(y)) return nullptr;
    } else {
        for (int y = 0; y < d.Height; ++y)
            if (!readRow(y)) return nullptr;
    }

    auto image = std::make_shared<Image>(gif->SWidth, gif->SHeight);
    for (int y = 0; y < d.Height; ++y) {
        int cy = d.Top + y;
        // The frame may be placed partly outside the canvas; those rows and columns are dropped.
        if (cy < 0 || cy >= gif->SHeight) continue;
        for (int x = 0; x < d.Width; ++x) {
            int cx = d.Left + x;
            if (cx < 0 || cx >= gif->SWidth) continue;
            int index = raster[size_t(y) * d.Width + x];
            // An index beyond the palette has no colour and leaves the pixel clear.
            if (index == transparent || index >= map->ColorCount) continue;
            const GifColorType& c = map->Colors[index];
            image->setPixel(cx, cy, Pixel{c.Red, c.Green, c.Blue, 255});
        }
    }
    return image;
}

enum class Kind { None, Png, Jpeg, Gif };

// Told apart by their first bytes.
Kind kindOf(std::span<const uint8_t> bytes) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return Kind::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return Kind::Jpeg;
    if (bytes.size() >= 6 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 || std::memcmp(bytes.data(), "GIF89a", 6) == 0))
        return Kind::Gif;
    return Kind::None;
}

}  // namespace

// Negative sides become 0, and a scale that is not positive becomes 1. The buffer is sized from
// the clamped members, so they must be initialised before it. Its zero bytes are fully transparent
// pixels.
Image::Image(int pixelWidth, int pixelHeight, float scale)
    : _width(pixelWidth > 0 ? pixelWidth : 0),
      _height(pixelHeight > 0 ? pixelHeight : 0),
      _scale(scale > 0 ? scale : 1.0f),
      _pixels(size_t(_width) * _height * 4, 0) {}

std::shared_ptr<Image> Image::decode(std::span<const uint8_t> bytes) {
    if (bytes.size() > maxFileBytes()) return nullptr;
    switch (kindOf(bytes)) {
        case Kind::Png: return decodePNG(bytes, maxPixels());
        case Kind::Jpeg: return decodeJPEG(bytes, maxPixels());
        case Kind::Gif: return decodeGIF(bytes, maxPixels());
        case Kind::None: return nullptr;
    }
    return nullptr;
}

std::size_t Image::maxFileBytes() {
    return system::Settings::getCount("image.maxFileBytes");
}

std::shared_ptr<Image> Image::decode(const std::string& bytes) {
    return decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::shared_ptr<Image> Image::fromFile(const std::filesystem::path& path) {
    // Only a regular file within the byte cap, and only read whole once its
    // first bytes show a picture. Not blocking: a FIFO would wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    // The size is checked before it is used to allocate the buffer.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > maxFileBytes()) return nullptr;
    std::vector<uint8_t> bytes(size_t(st.st_size));
    size_t done = 0;
    // Continues from `done`, so the second call below reads only what the first left. A file that
    // became shorter since fstat() yields 0 bytes and fails.
    auto readUpTo = [&](size_t end) {
        while (done < end) {
            ssize_t n = ::read(fd, bytes.data() + done, end - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    };
    // Eight bytes are enough for the longest signature kindOf() compares. An empty file passes the
    // first read with nothing and is then refused as no known kind.
    if (!readUpTo(std::min<size_t>(8, bytes.size())) || kindOf(bytes) == Kind::None || !readUpTo(bytes.size()))
        return nullptr;
    auto image = decode(std::span<const uint8_t>(bytes));
    if (image) image->setSource(path.string());
    return image;
}

namespace {

uint32_t bigEndian(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// The bytes at `offset`, all of them or false.
bool readAt(int fd, uint64_t offset, uint8_t* out, size_t count) {
    size_t done = 0;
    while (done < count) {
        // pread() leaves the descriptor's position alone, so the reads at different offsets do not
        // depend on each other.
        ssize_t n = ::pread(fd, out + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// The JPEG's frame header (SOFn) lies after any number of segments (EXIF
// with its own thumbnail, ICC profiles): each is stepped over by its length.
std::optional<std::pair<uint32_t, uint32_t>> jpegSize(int fd, uint64_t fileSize) {
    // Starts behind the two-byte start marker that kindOf() has already matched.
    uint64_t at = 2;
    uint8_t b[9];
    while (at + 4 <= fileSize) {
        if (!readAt(fd, at, b, 2) || b[0] != 0xFF) return std::nullopt;
        uint8_t marker = b[1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // the end, or scan data before any frame
        if (!readAt(fd, at + 2, b, 2)) return std::nullopt;
        uint32_t length = bigEndian(b, 2);
        if (length < 2) return std::nullopt;
        // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // conditioning).
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The length counts its own two bytes, so 7 covers the five read here: one of sample
            // precision, two of height, two of width. Height comes first in the file, and the
            // returned pair puts width first.
            if (length < 7 || !readAt(fd, at + 4, b, 5)) return std::nullopt;
            return std::pair{bigEndian(b + 3, 2), bigEndian(b + 1, 2)};
        }
        // The length excludes the marker's two bytes: a segment at 2 with length 16 is followed by
        // one at 20.
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

// Reads a few bytes at known places and never the pixel data, so a header that is returned does
// not promise that the picture decodes.
std::optional<ImageHeader> Image::headerOfFile(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > maxFileBytes()) return std::nullopt;
    uint64_t size = uint64_t(st.st_size);
    uint8_t head[33] = {};
    // Files shorter than 33 bytes are allowed here; each format below checks that it got the bytes
    // it uses.
    size_t got = size_t(std::min<uint64_t>(sizeof head, size));
    if (!readAt(fd, 0, head, got)) return std::nullopt;
    ImageHeader h;
    uint32_t w = 0, height = 0;
    switch (kindOf(std::span<const uint8_t>(head, got))) {
        case Kind::Png:
            // The first chunk is IHDR, 13 bytes: width and height first.
            if (got < 24 || bigEndian(head + 8, 4) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0) return std::nullopt;
            h.kind = ImageHeader::Kind::Png;
            w = bigEndian(head + 16, 4), height = bigEndian(head + 20, 4);
            break;
        case Kind::Jpeg: {
            auto wh = jpegSize(fd, size);
            if (!wh) return std::nullopt;
            h.kind = ImageHeader::Kind::Jpeg;
            std::tie(w, height) = *wh;
            break;
        }
        case Kind::Gif:
            // The logical screen's width and height, little-endian.
            if (got < 13) return std::nullopt;
            h.kind = ImageHeader::Kind::Gif;
            // The bytes 0x40, 0x01 give a width of 0x0140 = 320.
            w = head[6] | (uint32_t(head[7]) << 8), height = head[8] | (uint32_t(head[9]) << 8);
            break;
        case Kind::None: return std::nullopt;
    }
    // The same limits as in decoding, which also makes the conversions to int below lossless.
    if (!sizeAcceptable(w, height, maxPixels())) return std::nullopt;
    h.pixelWidth = int(w);
    h.pixelHeight = int(height);
    return h;
}

// PNG stores straight colour, so each pixel is divided by its alpha into a separate RGBA buffer.
// The image itself is not changed.
std::vector<uint8_t> Image::encodePNG() const {
    if (_width == 0 || _height == 0) return {};
    // Every byte of both buffers is written before it is read: no zeroing.
    std::unique_ptr<uint8_t[]> rgba(new uint8_t[_pixels.size()]);
    for (size_t i = 0, n = size_t(_width) * _height; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, &_pixels[i * 4], 4);
        uint8_t a = w >> 24;
        uint8_t* out = &rgba[i * 4];
        if (a == 255) {
            out[0] = (w >> 16) & 0xFF, out[1] = (w >> 8) & 0xFF, out[2] = w & 0xFF;
        } else {
            out[0] = unpremultiply((w >> 16) & 0xFF, a);
            out[1] = unpremultiply((w >> 8) & 0xFF, a);
            out[2] = unpremultiply(w & 0xFF, a);
        }
        out[3] = a;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = _width;
    png.height = _height;
    png.format = PNG_FORMAT_RGBA;
    // Snapshots are written often; speed matters more than the last bytes.
    png.flags = PNG_IMAGE_FLAG_FAST;
    // Compressed once, into a buffer of the largest size the picture can take.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
    // On entry `size` is the buffer's capacity; on success libpng sets it to the bytes written,
    // which are all that is copied out.
    if (!png_image_write_to_memory(&png, buffer.get(), &size, 0, rgba.get(), stride(), nullptr)) return {};
    return std::vector<uint8_t>(buffer.get(), buffer.get() + size);
}

// JPEG has no alpha, so transparent areas come out black and white at half alpha comes out mid
// grey. Quality is clamped to 1 to 100.
std::vector<uint8_t> Image::encodeJPEG(int quality) const {
    if (_width == 0 || _height == 0) return {};
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.output_message = jpegQuiet;
    // libjpeg allocates this buffer with malloc and leaves it to the caller, so both the error
    // path and the normal one free it.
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
    // `buffer` and `size` are final only after jpeg_finish_compress(), so the copy has to follow
    // it.
    std::vector<uint8_t> out(buffer, buffer + size);
    free(buffer);
    return out;
}

namespace {
bool writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // An empty vector is how the encoders report failure. Returning before the stream is opened
    // leaves an existing file at the path untouched.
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

// Returns the stored premultiplied word, or 0 (clear) outside the image. At width 10, pixel (3, 2)
// starts at byte (2 * 10 + 3) * 4 = 92.
uint32_t Image::rawPixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    uint32_t w;
    std::memcpy(&w, &_pixels[(size_t(y) * _width + x) * 4], 4);
    return w;
}

// Returns straight colour, which at low alpha can differ from what setPixel() was given: red 200
// at alpha 1 is stored as 1 and read back as 255.
Pixel Image::pixelAt(int x, int y) const {
    uint32_t w = rawPixelAt(x, y);
    uint8_t a = w >> 24;
    return {unpremultiply((w >> 16) & 0xFF, a), unpremultiply((w >> 8) & 0xFF, a), unpremultiply(w & 0xFF, a), a};
}

// Replaces the pixel without blending, and ignores positions outside the image. White at alpha 128
// is stored as 0x80808080.
void Image::setPixel(int x, int y, Pixel p) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    uint32_t w = pack(p.a, premultiply(p.r, p.a), premultiply(p.g, p.a), premultiply(p.b, p.a));
    std::memcpy(&_pixels[(size_t(y) * _width + x) * 4], &w, 4);
}

// The scale is changed on a copy, so holders of this image keep theirs.
std::shared_ptr<Image> Image::withScale(float scale) const {
    auto copy = std::make_shared<Image>(*this);
    copy->_scale = scale > 0 ? scale : 1.0f;
    return copy;
}

}  // namespace platform::graphics
