#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

// Makes what ships inside the application: the numbered pictures, the table
// background, the save sound, the toolkit's toolbar images and the property
// list. The build runs it once into build/<preset>/resources/bundle; tests
// call it for a small bundle of their own.
namespace resources {

struct BundleOptions {
    // Inclusive ranges of picture numbers: "%d.jpg" and "%d.small.jpg" each.
    std::vector<std::pair<int, int>> pictureRanges = {{10001, 10210}, {201, 1000}};
    bool background = true;     // background.jpg
    bool sound = true;          // beep.wav
    bool toolkitImages = true;  // Toolkit.bundle/images/*.png
    // Copied as Info.plist when set.
    std::filesystem::path propertyList;
    int threads = 0;  // 0: one per core
    int jpegQuality = 70;
};

// Writes the bundle into dir (created if missing). False, with a message in
// *error, when a file cannot be written.
bool writeBundle(const std::filesystem::path& dir, const BundleOptions& options, std::string* error = nullptr);

inline constexpr int kPictureWidth = 320, kPictureHeight = 480;
inline constexpr int kSmallSide = 75;

// The colour a picture's number is drawn on; neighbouring numbers differ widely.
platform::graphics::Color pictureColor(int number);
// The full picture (320 x 480) or the small one (75 x 75): the number, large,
// on its colour.
std::shared_ptr<platform::graphics::Image> makePicture(int number, bool small);
std::shared_ptr<platform::graphics::Image> makeBackground();

// The toolbar images and the photo placeholder, by file name.
const std::vector<std::string>& toolkitImageNames();
// None for a name not in toolkitImageNames().
std::shared_ptr<platform::graphics::Image> makeToolkitImage(const std::string& fileName);

// A short tone as a RIFF/WAVE file: 16-bit mono PCM.
std::vector<uint8_t> makeBeepWav(double seconds = 0.2, double frequency = 880, int sampleRate = 22050);

}  // namespace resources
