#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform::graphics {

// One pixel, 8 bits a component, not premultiplied.
struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel&) const = default;
};

// What a picture file's header tells without decoding any pixel.
struct ImageHeader {
    enum class Kind { Png, Jpeg, Gif };
    Kind kind = Kind::Png;
    int pixelWidth = 0;
    int pixelHeight = 0;
};

// A bitmap picture. Pixels are 32 bits each, premultiplied alpha stored first
// in the native-endian word (ARGB as a uint32_t, so B, G, R, A in memory on
// little-endian machines), rows of 4 * width bytes, top row first. That is the
// layout the drawing context draws with, so no conversion happens between them.
//
// An image is not changed once handed out (share it as shared_ptr<const Image>);
// reading one from several threads at once is safe.
class Image {
public:
    // A fully transparent image of the given pixel size; scale is pixels per point.
    Image(int pixelWidth, int pixelHeight, float scale = 1.0f);

    // PNG, JPEG or GIF (told apart by their signatures); none when the bytes
    // are not a complete picture of these kinds, are more than maxFileBytes, or
    // when the header claims more pixels than the `image.maxPixels` setting
    // (4096 x 4096 by default; refused before any pixel is decoded).
    static std::shared_ptr<Image> decode(std::span<const uint8_t> bytes);
    static std::shared_ptr<Image> decode(const std::string& bytes);
    // Reads and decodes a regular file of at most maxFileBytes whose first bytes
    // show a picture; none when it cannot be read or decoded.
    static std::shared_ptr<Image> fromFile(const std::filesystem::path& path);
    // Reads only the header of a regular file of at most maxFileBytes: the
    // PNG's IHDR, the JPEG's frame header (past the segments before it), the
    // GIF's screen size. None when the file cannot be read, its first bytes
    // are no picture's, the header is cut or broken, or it claims more pixels
    // than decode takes. A picture whose header reads may still fail to decode.
    static std::optional<ImageHeader> headerOfFile(const std::filesystem::path& path);
    // The `image.maxFileBytes` setting (32 MiB by default).
    static std::size_t maxFileBytes();

    // PNG keeps every pixel: decode(encodePNG()) gives the same premultiplied
    // pixels back. Empty on failure.
    std::vector<uint8_t> encodePNG() const;
    // Quality 1..100. Alpha is dropped (the colour as drawn over black).
    std::vector<uint8_t> encodeJPEG(int quality = 85) const;
    bool writePNG(const std::filesystem::path& path) const;
    bool writeJPEG(const std::filesystem::path& path, int quality = 85) const;

    int pixelWidth() const { return _width; }
    int pixelHeight() const { return _height; }
    float scale() const { return _scale; }
    // Size in points: pixels divided by scale.
    Size size() const { return {_width / _scale, _height / _scale}; }

    // Not premultiplied; (0,0,0,0) outside the image.
    Pixel pixelAt(int x, int y) const;
    void setPixel(int x, int y, Pixel p);
    // Premultiplied ARGB word, as stored.
    uint32_t rawPixelAt(int x, int y) const;

    int stride() const { return _width * 4; }
    const uint8_t* data() const { return _pixels.data(); }
    uint8_t* mutableData() { return _pixels.data(); }

    // Where the picture came from (a file path or a resource name), for
    // people and tests reading a view tree; empty when made in memory.
    const std::string& source() const { return _source; }
    void setSource(std::string source) { _source = std::move(source); }

    // Same pixels, another scale.
    std::shared_ptr<Image> withScale(float scale) const;

private:
    int _width;
    int _height;
    float _scale;
    std::vector<uint8_t> _pixels;
    std::string _source;
};

}  // namespace platform::graphics
