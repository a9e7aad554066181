#pragma once
#include <string>
#include <vector>

#include "platform/ui/Application.h"

// A small application for the host's end-to-end tests, with parts whose
// pixels and behaviour the tests know: a list of colours whose rows open a
// screen of that colour, a "Photo" row that opens the photo picker, a "Help"
// button with an alert, a magenta banner at the foot of every screen, and URLs
// handed on to the system (those handed in, and at launch those of the
// environment's FIXTURE_HAND_ON).
namespace fixture {

// Screen colours of the fixture (8-bit, for pixel checks).
struct Rgb {
    int r, g, b;
};
inline constexpr Rgb kBanner{255, 0, 255};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr float kBannerTop = 440;  // the banner covers y 440..480

// What the application saw, for tests in the same process.
struct Record {
    std::vector<int> selectedRows;
    std::vector<int> alertButtons;
    std::vector<std::string> handedUrls;
    std::vector<std::string> pickedSizes;  // "WxH" of each picked picture
};
Record& record();

platform::ui::DelegateFactory delegateFactory();

}  // namespace fixture
