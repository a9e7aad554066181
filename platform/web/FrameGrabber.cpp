/*
 * Keeps the newest picture of a page and numbers the captures that may replace it. An answer
 * counts if it carries the current number while a capture is on its way; otherwise it changes
 * nothing. Pictures the engine paints replace the frame directly and leave a running capture
 * alone.
 */
#include "platform/web/FrameGrabber.h"

#include <algorithm>

namespace platform::web {

namespace {

std::string decodeBase64(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        int v = value(c);
        if (v < 0) continue;  // padding and line breaks
        bits = (bits << 6) | unsigned(v);
        count += 6;
        // Each symbol adds 6 bits and a byte leaves once 8 are there: for TWFu the count goes 6,
        // 12, 10, 8, giving the three bytes of Man.
        if (count >= 8) {
            count -= 8;
            out.push_back(char((bits >> count) & 0xff));
        }
    }
    return out;
}

}  // namespace

std::optional<std::uint64_t> FrameGrabber::want() {
    if (_capture != Capture::None) {
        _capture = Capture::OnItsWayAndWantedAgain;
        return std::nullopt;
    }
    _capture = Capture::OnItsWay;
    return ++_number;
}

FrameGrabber::Taken FrameGrabber::taken(std::uint64_t capture, std::shared_ptr<graphics::Image> image, float scale) {
    if (capture != _number || _capture == Capture::None) return Taken::GivenUp;
    bool again = _capture == Capture::OnItsWayAndWantedAgain;
    _capture = Capture::None;
    if (image) {
        _frame = std::move(image);
        _scale = scale;
    }
    return again ? Taken::Again : Taken::Done;
}

bool FrameGrabber::giveUp() {
    if (_capture == Capture::None) return false;
    forget();
    return true;
}

void FrameGrabber::forget() {
    _capture = Capture::None;
    // Makes a late answer miss: with capture 1 dropped the number is 2, and the next want() gives
    // 3.
    ++_number;
}

void FrameGrabber::painted(std::shared_ptr<graphics::Image> image, float pointWidth) {
    _scale = pointWidth > 0 ? float(image->pixelWidth()) / pointWidth : 1;
    _frame = std::move(image);
}

double FrameGrabber::ackDelay(double now) {
    // After a frame at 10.00, a call at 10.01 waits about 0.023 and stores 10.033, so the next one
    // is spaced from there.
    double delay = std::max(0.0, _lastPainted + 1.0 / 30 - now);
    _lastPainted = now + delay;
    return delay;
}

std::shared_ptr<graphics::Image> FrameGrabber::decode(const std::string& base64) {
    return graphics::Image::decode(decodeBase64(base64));
}

}  // namespace platform::web
