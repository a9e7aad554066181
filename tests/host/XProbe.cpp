#include "XProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tests {

namespace {

// A program starting up makes and drops windows of its own (the graphics driver probes with one), so a
// window listed a moment ago can be gone when asked about. Xlib's own handler ends the process on that;
// this one lets the call fail and the probe look again.
int ignoreError(Display*, XErrorEvent*) { return 0; }
XErrorHandler previousHandler = nullptr;

}  // namespace

XProbe::XProbe(const std::string& display) : _display(XOpenDisplay(display.c_str())) {
    if (_display) previousHandler = XSetErrorHandler(ignoreError);
}

XProbe::~XProbe() {
    if (!_display) return;
    XCloseDisplay(static_cast<Display*>(_display));
    XSetErrorHandler(previousHandler);
}

std::optional<XRgb> XProbe::pixelOfWindow(int width, int height, int x, int y) {
    auto* d = static_cast<Display*>(_display);
    if (!d) return std::nullopt;
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(d, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width == width &&
                a.height == height)
                found = children[i];
        }
        if (children) XFree(children);
    }
    if (!found) return std::nullopt;
    XImage* image = XGetImage(d, found, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    unsigned long p = XGetPixel(image, 0, 0);
    auto part = [&](unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<int>((p >> shift) & mask);
    };
    XRgb rgb{part(image->red_mask), part(image->green_mask), part(image->blue_mask)};
    XDestroyImage(image);
    return rgb;
}

}  // namespace tests
