#pragma once
#include <optional>
#include <string>

// Reads the screen of an X server (kept apart: Xlib's macros clash with C++ names).
namespace tests {

struct XRgb {
    int r = 0, g = 0, b = 0;
};

class XProbe {
public:
    explicit XProbe(const std::string& display);
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;
    bool isOpen() const { return _display != nullptr; }
    // The pixel at (x, y) of the first mapped top-level window of that size.
    std::optional<XRgb> pixelOfWindow(int width, int height, int x, int y);

private:
    void* _display = nullptr;
};

}  // namespace tests
