/*
 * Draws shapes, paths, gradients and images through Cairo, either onto a surface of its own or
 * straight into an Image's pixels. Fill, stroke, line width and alpha live in a State beside the
 * Cairo context and are applied at the moment of painting, while transform, clip and path live in
 * Cairo itself. The saved list must therefore move in step with Cairo's own stack. One-shot calls
 * such as fillRect set the caller's path aside, draw and put it back; path calls build on it until
 * a fill, stroke or clip consumes it.
 */
#include "platform/graphics/DrawingContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/graphics/DrawingLibrary.h"

namespace platform::graphics {

namespace {

// Kept per thread, so a context made current on one thread is not seen on another.
thread_local DrawingContext* gCurrent = nullptr;

struct State {
    Color fill = Color::black();
    Color stroke = Color::black();
    float lineWidth = 1;
    float alpha = 1;
};

std::string num(float v) {
    char buf[32];
    // Six significant digits at most: a third becomes "0.333333", and 1234567 becomes
    // "1.23457e+06". Recorded lines can therefore hide small differences between values.
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

std::string rectText(Rect r) { return num(r.x()) + " " + num(r.y()) + " " + num(r.width()) + " " + num(r.height()); }

std::string colorText(const Color& c) {
    if (c.isPattern()) return "pattern";
    Rgba v = c.rgba();
    return num(v.red) + "," + num(v.green) + "," + num(v.blue) + "," + num(v.alpha);
}

// A Cairo surface over an image's pixels, without copying them. Cairo only
// reads a source surface, so the const_cast never leads to a write.
cairo_surface_t* surfaceFor(const Image& image) {
    return drawing().cairo_image_surface_create_for_data(const_cast<uint8_t*>(image.data()), CAIRO_FORMAT_ARGB32,
                                                         image.pixelWidth(), image.pixelHeight(), image.stride());
}

// Large pictures drawn again and again at one scale, such as a photo on a 2x
// screen: their scaled pixels are kept, so that a frame copies them instead of
// filtering every pixel anew. Only scales of 2, 4 or 8 (or their inverses) on
// whole device pixels qualify: there Cairo's sampling positions are exact, so
// the kept pixels are the very ones a fresh draw would sample. The source's
// pixels are kept too and compared on each use, so a changed picture is never
// drawn stale.
class ScaledPictures {
public:
    ~ScaledPictures() {
        for (auto& e : _entries) drawing().cairo_surface_destroy(e.scaled);
    }

    // The scaled pixels of `image` at (sx, sy), or null when this is the
    // first time it is seen at that scale lately (it is drawn as usual then).
    cairo_surface_t* find(const Image& image, double sx, double sy) {
        for (std::size_t i = 0; i < _entries.size(); ++i) {
            Entry& e = _entries[i];
            // The size tests come first so that memcmp runs only when both pictures have the same
            // number of bytes; otherwise it could read past the smaller one.
            if (e.width != image.pixelWidth() || e.height != image.pixelHeight() || e.sx != sx || e.sy != sy ||
                std::memcmp(e.source.data(), image.data(), e.source.size()) != 0)
                continue;
            auto at = _entries.begin() + std::ptrdiff_t(i);
            // Moves the hit to the front, which leaves the least recently used entry at the back,
            // where add() drops it. After the rotation `e` may refer to a different entry, hence
            // the return through front().
            std::rotate(_entries.begin(), at, at + 1);
            return _entries.front().scaled;
        }
        // Kept from the second time on: a picture drawn once costs no copy.
        if (_seen.image != &image || _seen.width != image.pixelWidth() || _seen.height != image.pixelHeight() ||
            _seen.sx != sx || _seen.sy != sy) {
            // Remembers only the address, size and scale, not the pixels. This decides when a
            // picture is worth keeping, and what is drawn from the cache is still checked by the
            // pixel comparison above.
            _seen = {&image, image.pixelWidth(), image.pixelHeight(), sx, sy};
            return nullptr;
        }
        _seen = {};
        return add(image, sx, sy);
    }

    // On whole device pixels at a scale of 2, 4 or 8 (or their inverses) both
    // ways, large enough to be worth it and no larger than the target.
    static bool qualifies(const cairo_matrix_t& m, const Image& image, double targetPixels) {
        // The matrix already includes the context's own scale. A 320 x 480 pixel image drawn into
        // 320 x 480 points on a 2x context has a scale of 2 and covers 640 x 960 device pixels,
        // enough to qualify; a 100 x 100 one covers only 40000 and does not.
        const double w = m.xx * image.pixelWidth(), h = m.yy * image.pixelHeight();
        return m.xy == 0 && m.yx == 0 && m.x0 == std::floor(m.x0) && m.y0 == std::floor(m.y0) && exactScale(m.xx) &&
               exactScale(m.yy) && w == std::floor(w) && h == std::floor(h) && w * h >= kMinPixels &&
               w * h <= targetPixels;
    }

private:
    struct Seen {
        const Image* image = nullptr;
        int width = 0, height = 0;
        double sx = 0, sy = 0;
    };
    struct Entry {
        int width, height;
        double sx, sy;
        // A copy of the picture's rows as they were when the scaled pixels were made.
        std::vector<uint8_t> source;
        // Owned by the cache and destroyed on eviction or with the cache itself; find() only lends
        // it out.
        cairo_surface_t* scaled;
    };

    cairo_surface_t* add(const Image& image, double sx, double sy) {
        // qualifies() has made sure that both products are whole numbers, so rounding changes
        // nothing but the type.
        int w = int(std::lround(image.pixelWidth() * sx)), h = int(std::lround(image.pixelHeight() * sy));
        cairo_surface_t* scaled = drawing().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_surface_t* s = surfaceFor(image);
        cairo_t* cr = drawing().cairo_create(scaled);
        drawing().cairo_scale(cr, sx, sy);
        drawing().cairo_set_source_surface(cr, s, 0, 0);
        // As drawImage samples, stored as sampled.
        drawing().cairo_pattern_set_extend(drawing().cairo_get_source(cr), CAIRO_EXTEND_PAD);
        drawing().cairo_pattern_set_filter(drawing().cairo_get_source(cr), CAIRO_FILTER_GOOD);
        // SOURCE writes colour and alpha as sampled instead of blending them onto the new surface.
        drawing().cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        drawing().cairo_paint(cr);
        drawing().cairo_destroy(cr);
        drawing().cairo_surface_destroy(s);
        drawing().cairo_surface_flush(scaled);
        // The oldest entry gives up its surface before its record goes, since an Entry does not
        // free the surface by itself.
        if (_entries.size() == kEntries) {
            drawing().cairo_surface_destroy(_entries.back().scaled);
            _entries.pop_back();
        }
        const uint8_t* from = image.data();
        _entries.insert(_entries.begin(),
                        Entry{image.pixelWidth(), image.pixelHeight(), sx, sy,
                              std::vector<uint8_t>(from, from + std::size_t(image.stride()) * image.pixelHeight()),
                              scaled});
        return scaled;
    }

    static bool exactScale(double s) {
        // Powers of two and their inverses are exact in a double, so plain equality is enough. A
        // scale of 1 or a negative one is turned down.
        for (double e : {2.0, 4.0, 8.0})
            if (s == e || s == 1 / e) return true;
        return false;
    }

    // Two: a photo scroller shows two pages while it moves.
    static constexpr std::size_t kEntries = 2;
    // Below this many device pixels filtering costs too little to keep pixels
    // for; above the target's own size (a huge picture of which a part shows)
    // keeping them would cost more memory than the frame itself.
    static constexpr double kMinPixels = 256.0 * 256.0;
    std::vector<Entry> _entries;
    Seen _seen;
};

}  // namespace

struct DrawingContext::Impl {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    float scale = 1;
    State state;
    // Saved states; `layer` marks the ones a transparency layer pushed.
    struct Saved {
        State state;
        bool layer;
    };
    // Each plain entry pairs with a cairo_save and each layer entry with a cairo_push_group.
    // Pushing or popping one side alone would make later restores return to the wrong state.
    std::vector<Saved> saved;
    // Tells PathParking whether there is a path to copy, so whatever adds to or consumes the
    // caller's path has to keep it up to date.
    bool pathNonEmpty = false;
    bool recording = false;
    std::vector<std::string> recorded;

    // Callers check `recording` first: the line's text costs more than most
    // drawing calls.
    void record(std::string line) { recorded.push_back(std::move(line)); }

    // Cairo's shape helpers go through the current path; the phone's drawing
    // keeps the path untouched by them, so park it meanwhile.
    struct PathParking {
        Impl& impl;
        cairo_path_t* parked = nullptr;
        explicit PathParking(Impl& i) : impl(i) {
            // The copy is held in user coordinates, so the transform must be the same again when
            // the destructor appends it. Callers that change the transform do so between
            // cairo_save and cairo_restore, inside the parking's lifetime.
            if (impl.pathNonEmpty) parked = drawing().cairo_copy_path(impl.cr);
            drawing().cairo_new_path(impl.cr);
        }
        ~PathParking() {
            drawing().cairo_new_path(impl.cr);
            if (parked) {
                drawing().cairo_append_path(impl.cr, parked);
                drawing().cairo_path_destroy(parked);
            }
        }
    };

    // Paints the current path (consumed) or the whole clip with a colour.
    void paintWith(const Color& color, bool fillPath, bool strokeIt) {
        if (color.isPattern()) {
            const auto& image = color.patternImage();
            // Without pixels to tile nothing is painted, but the path is still dropped, as
            // painting would have consumed it.
            if (!image || image->pixelWidth() == 0) {
                drawing().cairo_new_path(cr);
                return;
            }
            cairo_surface_t* s = surfaceFor(*image);
            cairo_pattern_t* p = drawing().cairo_pattern_create_for_surface(s);
            drawing().cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
            cairo_matrix_t m;
            // The matrix leads from user space to image pixels: with an image scale of 2, point 10
            // reads pixel 20, so a 2x tile covers half as many points as it has pixels.
            drawing().cairo_matrix_init_scale(&m, image->scale(), image->scale());
            drawing().cairo_pattern_set_matrix(p, &m);
            drawing().cairo_set_source(cr, p);
            if (strokeIt) {
                if (state.alpha >= 1) {
                    drawing().cairo_stroke(cr);
                } else {
                    // Cairo has no stroke that takes an alpha. The stroke is drawn opaque into a
                    // group, and the group is then painted once with the state's alpha.
                    drawing().cairo_push_group(cr);
                    drawing().cairo_set_source(cr, p);
                    drawing().cairo_stroke(cr);
                    drawing().cairo_pop_group_to_source(cr);
                    drawing().cairo_paint_with_alpha(cr, state.alpha);
                }
            } else if (fillPath) {
                // Filling with an alpha is done by clipping to the path and painting through it.
                // The clip would otherwise stay in force for later drawing, so save and restore
                // enclose it.
                drawing().cairo_save(cr);
                drawing().cairo_clip(cr);
                drawing().cairo_paint_with_alpha(cr, state.alpha);
                drawing().cairo_restore(cr);
            } else {
                drawing().cairo_paint_with_alpha(cr, state.alpha);
            }
            drawing().cairo_pattern_destroy(p);
            drawing().cairo_surface_destroy(s);
            return;
        }
        Rgba c = color.rgba();
        // The colour's alpha and the state's alpha multiply: a half transparent colour at state
        // alpha 0.5 is painted at 0.25.
        drawing().cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * state.alpha);
        if (strokeIt) {
            drawing().cairo_set_line_width(cr, state.lineWidth);
            drawing().cairo_stroke(cr);
        } else if (fillPath) {
            drawing().cairo_fill(cr);
        } else {
            drawing().cairo_paint(cr);
        }
    }

    void fillCurrent() { paintWith(state.fill, true, false); }
    void strokeCurrent() {
        // Set here because the pattern branch of paintWith() strokes without setting a width
        // itself.
        drawing().cairo_set_line_width(cr, state.lineWidth);
        paintWith(state.stroke, false, true);
    }

    void ellipsePath(Rect r) {
        // A zero side would make the scale below singular, so an empty rectangle adds nothing to
        // the path.
        if (r.width() == 0 || r.height() == 0) return;
        drawing().cairo_save(cr);
        drawing().cairo_translate(cr, r.midX(), r.midY());
        // A unit circle is stretched to the rectangle: x 10, y 20, width 40, height 20 gives
        // centre (30, 30) and scales 20 and 10. The restore afterwards keeps the path but drops
        // the stretch, so that a later stroke has an even width all round.
        drawing().cairo_scale(cr, r.width() / 2, r.height() / 2);
        drawing().cairo_new_sub_path(cr);
        drawing().cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        drawing().cairo_close_path(cr);
        drawing().cairo_restore(cr);
    }

    void roundedRectPath(Rect r, float radius) {
        float x = r.minX(), y = r.minY(), w = std::abs(r.width()), h = std::abs(r.height());
        // The radius is limited to half the shorter side, so that opposite corners cannot overlap:
        // 100 x 40 with radius 30 uses 20. A negative radius counts as 0 and gives a plain
        // rectangle.
        float rad = std::max(0.0f, std::min(radius, std::min(w, h) / 2));
        if (rad == 0) {
            drawing().cairo_rectangle(cr, x, y, w, h);
            return;
        }
        drawing().cairo_new_sub_path(cr);
        // The corners run top right, bottom right, bottom left, top left, clockwise on screen as y
        // points down. Cairo joins each arc to the one before with a straight line, which makes
        // the sides.
        drawing().cairo_arc(cr, x + w - rad, y + rad, rad, -M_PI / 2, 0);
        drawing().cairo_arc(cr, x + w - rad, y + h - rad, rad, 0, M_PI / 2);
        drawing().cairo_arc(cr, x + rad, y + h - rad, rad, M_PI / 2, M_PI);
        drawing().cairo_arc(cr, x + rad, y + rad, rad, M_PI, 3 * M_PI / 2);
        drawing().cairo_close_path(cr);
    }
};

DrawingContext::DrawingContext(int pixelWidth, int pixelHeight, float scale) : _impl(std::make_unique<Impl>()) {
    _impl->scale = scale > 0 ? scale : 1.0f;
    _impl->surface =
        drawing().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(pixelWidth, 0), std::max(pixelHeight, 0));
    _impl->cr = drawing().cairo_create(_impl->surface);
    // From here on callers draw in points, and Cairo turns them into pixels.
    drawing().cairo_scale(_impl->cr, _impl->scale, _impl->scale);
}

// Draws straight into the target's memory, so the target must outlive this context and keep its
// pixel buffer in place meanwhile.
DrawingContext::DrawingContext(Image& target) : _impl(std::make_unique<Impl>()) {
    _impl->scale = target.scale();
    // An image's rows are 4 * width bytes, which is Cairo's stride for ARGB32.
    _impl->surface = drawing().cairo_image_surface_create_for_data(
        target.mutableData(), CAIRO_FORMAT_ARGB32, target.pixelWidth(), target.pixelHeight(), target.stride());
    _impl->cr = drawing().cairo_create(_impl->surface);
    drawing().cairo_scale(_impl->cr, _impl->scale, _impl->scale);
}

std::unique_ptr<DrawingContext> DrawingContext::forSize(Size points, float scale) {
    // Replaced before the multiplication below, since a zero or negative scale would give an empty
    // surface.
    if (scale <= 0) scale = 1;
    // Rounds to whole pixels, so size() can differ slightly from what was asked: 10.3 points at
    // scale 2 are 20.6, hence 21 pixels, and read back as 10.5 points.
    return std::make_unique<DrawingContext>(int(std::lround(points.width * scale)), int(std::lround(points.height * scale)),
                                            scale);
}

DrawingContext::~DrawingContext() {
    // Keeps current() from handing out a destroyed context.
    if (gCurrent == this) gCurrent = nullptr;
    drawing().cairo_destroy(_impl->cr);
    drawing().cairo_surface_destroy(_impl->surface);
}

int DrawingContext::pixelWidth() const { return drawing().cairo_image_surface_get_width(_impl->surface); }
int DrawingContext::pixelHeight() const { return drawing().cairo_image_surface_get_height(_impl->surface); }
float DrawingContext::scale() const { return _impl->scale; }
Size DrawingContext::size() const { return {pixelWidth() / _impl->scale, pixelHeight() / _impl->scale}; }

std::shared_ptr<Image> DrawingContext::makeImage() const {
    // Cairo requires pending drawing to be flushed before the pixels are read directly.
    drawing().cairo_surface_flush(_impl->surface);
    int w = pixelWidth(), h = pixelHeight();
    auto image = std::make_shared<Image>(w, h, _impl->scale);
    const uint8_t* src = drawing().cairo_image_surface_get_data(_impl->surface);
    int stride = drawing().cairo_image_surface_get_stride(_impl->surface);
    if (!src) return image;
    // Copied row by row because the surface and the image each bring their own stride; only the 4
    // bytes per pixel are taken from each row.
    for (int y = 0; y < h; ++y) std::memcpy(image->mutableData() + size_t(y) * image->stride(), src + size_t(y) * stride, size_t(w) * 4);
    return image;
}

void DrawingContext::saveState() {
    // Cairo's save covers transform and clip but knows nothing of our State, so both are saved
    // together.
    _impl->saved.push_back({_impl->state, false});
    drawing().cairo_save(_impl->cr);
}

void DrawingContext::restoreState() {
    // An unbalanced restore (or one reaching into an open layer) is ignored
    // rather than corrupting Cairo's stack.
    if (_impl->saved.empty() || _impl->saved.back().layer) return;
    // Cairo's restore keeps the path as it is, which is what we want.
    _impl->state = _impl->saved.back().state;
    _impl->saved.pop_back();
    drawing().cairo_restore(_impl->cr);
}

void DrawingContext::translate(float dx, float dy) {
    if (_impl->recording) _impl->record("translate " + num(dx) + " " + num(dy));
    drawing().cairo_translate(_impl->cr, dx, dy);
}

void DrawingContext::scaleBy(float sx, float sy) {
    if (_impl->recording) _impl->record("scale " + num(sx) + " " + num(sy));
    // A zero scale makes Cairo's matrix singular and puts the context in an
    // error state for good; drawing under it would show nothing anyway.
    if (sx == 0 || sy == 0) sx = sy = 1e-6f;
    drawing().cairo_scale(_impl->cr, sx, sy);
}

void DrawingContext::setAlpha(float alpha) {
    if (_impl->recording) _impl->record("setAlpha " + num(alpha));
    // Cairo is not told here; each painting call multiplies this in. The recorded line shows the
    // value as given, before the clamp.
    _impl->state.alpha = std::clamp(alpha, 0.0f, 1.0f);
}

void DrawingContext::setFillColor(const Color& color) {
    if (_impl->recording) _impl->record("setFillColor " + colorText(color));
    _impl->state.fill = color;
}

void DrawingContext::setStrokeColor(const Color& color) {
    if (_impl->recording) _impl->record("setStrokeColor " + colorText(color));
    _impl->state.stroke = color;
}

void DrawingContext::setLineWidth(float width) {
    if (_impl->recording) _impl->record("setLineWidth " + num(width));
    _impl->state.lineWidth = width;
}

float DrawingContext::alpha() const { return _impl->state.alpha; }

void DrawingContext::fillRect(Rect r) {
    if (_impl->recording) _impl->record("fillRect " + rectText(r));
    // The park object must outlive the painting: its destructor at the end of the method gives the
    // caller's path back.
    Impl::PathParking park(*_impl);
    drawing().cairo_rectangle(_impl->cr, r.x(), r.y(), r.width(), r.height());
    _impl->fillCurrent();
}

void DrawingContext::strokeRect(Rect r) {
    if (_impl->recording) _impl->record("strokeRect " + rectText(r));
    Impl::PathParking park(*_impl);
    drawing().cairo_rectangle(_impl->cr, r.x(), r.y(), r.width(), r.height());
    _impl->strokeCurrent();
}

void DrawingContext::clearRect(Rect r) {
    if (_impl->recording) _impl->record("clearRect " + rectText(r));
    Impl::PathParking park(*_impl);
    drawing().cairo_save(_impl->cr);
    // CLEAR makes the covered pixels transparent whatever the fill colour and alpha are, though
    // the clip still limits it. The restore brings back the previous operator.
    drawing().cairo_set_operator(_impl->cr, CAIRO_OPERATOR_CLEAR);
    drawing().cairo_rectangle(_impl->cr, r.x(), r.y(), r.width(), r.height());
    drawing().cairo_fill(_impl->cr);
    drawing().cairo_restore(_impl->cr);
}

void DrawingContext::fillEllipseInRect(Rect r) {
    if (_impl->recording) _impl->record("fillEllipseInRect " + rectText(r));
    Impl::PathParking park(*_impl);
    _impl->ellipsePath(r);
    _impl->fillCurrent();
}

void DrawingContext::strokeEllipseInRect(Rect r) {
    if (_impl->recording) _impl->record("strokeEllipseInRect " + rectText(r));
    Impl::PathParking park(*_impl);
    _impl->ellipsePath(r);
    _impl->strokeCurrent();
}

void DrawingContext::strokeLine(Point from, Point to) {
    if (_impl->recording)
        _impl->record("strokeLine " + num(from.x) + " " + num(from.y) + " " + num(to.x) + " " + num(to.y));
    Impl::PathParking park(*_impl);
    drawing().cairo_move_to(_impl->cr, from.x, from.y);
    drawing().cairo_line_to(_impl->cr, to.x, to.y);
    _impl->strokeCurrent();
}

void DrawingContext::fillRoundedRect(Rect r, float radius) {
    if (_impl->recording) _impl->record("fillRoundedRect " + rectText(r) + " " + num(radius));
    Impl::PathParking park(*_impl);
    _impl->roundedRectPath(r, radius);
    _impl->fillCurrent();
}

void DrawingContext::beginPath() {
    if (_impl->recording) _impl->record("beginPath");
    drawing().cairo_new_path(_impl->cr);
    _impl->pathNonEmpty = false;
}

void DrawingContext::moveTo(Point p) {
    if (_impl->recording) _impl->record("moveTo " + num(p.x) + " " + num(p.y));
    drawing().cairo_move_to(_impl->cr, p.x, p.y);
    _impl->pathNonEmpty = true;
}

void DrawingContext::addLineTo(Point p) {
    if (_impl->recording) _impl->record("addLineTo " + num(p.x) + " " + num(p.y));
    // With no current point there is nothing to draw a line from, so the point starts a new
    // subpath.
    if (drawing().cairo_has_current_point(_impl->cr))
        drawing().cairo_line_to(_impl->cr, p.x, p.y);
    else
        drawing().cairo_move_to(_impl->cr, p.x, p.y);
    _impl->pathNonEmpty = true;
}

void DrawingContext::addArcToPoint(Point p1, Point p2, float radius) {
    if (_impl->recording)
        _impl->record("addArcToPoint " + num(p1.x) + " " + num(p1.y) + " " + num(p2.x) + " " + num(p2.y) + " " +
                      num(radius));
    cairo_t* cr = _impl->cr;
    _impl->pathNonEmpty = true;
    // Without a current point no corner exists, so the call only moves to p1.
    if (!drawing().cairo_has_current_point(cr)) {
        drawing().cairo_move_to(cr, p1.x, p1.y);
        return;
    }
    double x0, y0;
    drawing().cairo_get_current_point(cr, &x0, &y0);
    // Both vectors point away from the corner p1, one back to the current point and one on to p2.
    // Take the current point (0, 0), p1 (10, 0), p2 (10, 10) and radius 5: they are (-10, 0) and
    // (0, 10), and cross is 100.
    double v1x = x0 - p1.x, v1y = y0 - p1.y, v2x = p2.x - p1.x, v2y = p2.y - p1.y;
    double l1 = std::hypot(v1x, v1y), l2 = std::hypot(v2x, v2y);
    double cross = (p1.x - x0) * v2y - (p1.y - y0) * v2x;
    // Dividing out the lengths makes this a test of the sine of the angle, whatever the scale.
    // Points on one line have to leave here, because further down either the tangent or the length
    // of the bisector would be zero; they get a plain line to the corner.
    if (radius <= 0 || l1 == 0 || l2 == 0 || std::abs(cross) < 1e-12 * l1 * l2) {
        drawing().cairo_line_to(cr, p1.x, p1.y);
        return;
    }
    v1x /= l1, v1y /= l1, v2x /= l2, v2y /= l2;
    // Rounding can push the product just past 1, for which acos would give NaN.
    double cosTheta = std::clamp(v1x * v2x + v1y * v2y, -1.0, 1.0);
    double half = std::acos(cosTheta) / 2;
    // Distance from the corner to the points where the circle touches both lines. In the example
    // half is 45 degrees, so dist is 5 and the arc runs from (5, 0) to (10, 5).
    double dist = radius / std::tan(half);
    double t1x = p1.x + v1x * dist, t1y = p1.y + v1y * dist;
    double t2x = p1.x + v2x * dist, t2y = p1.y + v2y * dist;
    double bx = v1x + v2x, by = v1y + v2y, bl = std::hypot(bx, by);
    // The centre lies on the bisector of the corner, radius / sin(half) away: about 7.07 in the
    // example, which puts it at (5, 5).
    double centreDist = radius / std::sin(half);
    double cx = p1.x + bx / bl * centreDist, cy = p1.y + by / bl * centreDist;
    double a1 = std::atan2(t1y - cy, t1x - cx), a2 = std::atan2(t2y - cy, t2x - cx);
    // The straight part ends where the arc begins. Afterwards the current point is the second
    // touching point, (10, 5) in the example, and not p2.
    drawing().cairo_line_to(cr, t1x, t1y);
    // y points down: a clockwise turn on screen is a growing angle.
    if (cross > 0)
        drawing().cairo_arc(cr, cx, cy, radius, a1, a2);
    else
        drawing().cairo_arc_negative(cr, cx, cy, radius, a1, a2);
}

void DrawingContext::addRect(Rect r) {
    if (_impl->recording) _impl->record("addRect " + rectText(r));
    drawing().cairo_rectangle(_impl->cr, r.x(), r.y(), r.width(), r.height());
    _impl->pathNonEmpty = true;
}

void DrawingContext::addEllipseInRect(Rect r) {
    if (_impl->recording) _impl->record("addEllipseInRect " + rectText(r));
    // The ellipse starts a subpath of its own, so no line joins it to what the path already holds.
    _impl->ellipsePath(r);
    _impl->pathNonEmpty = true;
}

void DrawingContext::addRoundedRect(Rect r, float radius) {
    if (_impl->recording) _impl->record("addRoundedRect " + rectText(r) + " " + num(radius));
    _impl->roundedRectPath(r, radius);
    _impl->pathNonEmpty = true;
}

void DrawingContext::closePath() {
    if (_impl->recording) _impl->record("closePath");
    if (drawing().cairo_has_current_point(_impl->cr)) drawing().cairo_close_path(_impl->cr);
}

bool DrawingContext::hasPath() const { return _impl->pathNonEmpty; }

void DrawingContext::fillPath() {
    if (_impl->recording) _impl->record("fillPath");
    _impl->fillCurrent();
    // Leaves Cairo's path empty in step with the flag, whichever way paintWith() painted.
    drawing().cairo_new_path(_impl->cr);
    _impl->pathNonEmpty = false;
}

void DrawingContext::strokePath() {
    if (_impl->recording) _impl->record("strokePath");
    _impl->strokeCurrent();
    drawing().cairo_new_path(_impl->cr);
    _impl->pathNonEmpty = false;
}

void DrawingContext::clipToPath() {
    if (_impl->recording) _impl->record("clipToPath");
    // Narrows the clip to its overlap with the path and consumes the path. The clip can only
    // shrink until a restoreState() brings back the one saved earlier.
    drawing().cairo_clip(_impl->cr);
    _impl->pathNonEmpty = false;
}

void DrawingContext::clipToRect(Rect r) {
    if (_impl->recording) _impl->record("clipToRect " + rectText(r));
    // Parking lets the caller go on with a half-built path, since the clip consumes only the
    // rectangle.
    Impl::PathParking park(*_impl);
    drawing().cairo_rectangle(_impl->cr, r.x(), r.y(), r.width(), r.height());
    drawing().cairo_clip(_impl->cr);
}

Rect DrawingContext::clipBoundingBox() const {
    double x1, y1, x2, y2;
    // Given in the coordinates of the current transform, so the same clip reads differently after
    // a translate or a scale.
    drawing().cairo_clip_extents(_impl->cr, &x1, &y1, &x2, &y2);
    return {float(x1), float(y1), float(x2 - x1), float(y2 - y1)};
}

void DrawingContext::drawLinearGradient(const std::vector<GradientStop>& stops, Point start, Point end,
                                        bool extendBefore, bool extendAfter) {
    // Recorded before the check for empty stops, so a call that draws nothing still leaves its
    // line.
    if (_impl->recording) {
        std::string line = "drawLinearGradient stops=";
        for (size_t i = 0; i < stops.size(); ++i) {
            if (i) line += ";";
            line += num(stops[i].location) + ":" + colorText(stops[i].color);
        }
        line += " from " + num(start.x) + " " + num(start.y) + " to " + num(end.x) + " " + num(end.y);
        if (extendBefore) line += " extendBefore";
        if (extendAfter) line += " extendAfter";
        _impl->record(std::move(line));
    }
    if (stops.empty()) return;
    cairo_t* cr = _impl->cr;
    Impl::PathParking park(*_impl);
    cairo_pattern_t* p = drawing().cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    for (const auto& s : stops) {
        Rgba c = s.color.rgba();
        // The stops carry only their own alpha; the state's alpha is applied once, when the
        // gradient is painted.
        drawing().cairo_pattern_add_color_stop_rgba(p, std::clamp(s.location, 0.0f, 1.0f), c.red, c.green, c.blue,
                                                    c.alpha);
    }
    // The clip set below for a gradient extended on one side must not outlast this call.
    drawing().cairo_save(cr);
    double dx = end.x - start.x, dy = end.y - start.y, len = std::hypot(dx, dy);
    if (extendBefore || extendAfter) {
        // Padding continues the end colours on both sides, so if only one side is wanted the other
        // has to be clipped away.
        drawing().cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        if (extendBefore != extendAfter && len > 0) {
            // Keep the half-plane on the extended side only: a large polygon
            // bounded by the line through the end that is not extended.
            double ux = dx / len, uy = dy / len, big = 1e5;
            Point edge = extendBefore ? end : start;
            double dir = extendBefore ? -1 : 1;
            // For start (0, 0), end (0, 100) and only extendAfter, the edge runs from (-100000, 0)
            // to (100000, 0) and the polygon reaches down to y 100000. Everything above the start
            // stays unpainted.
            double ax = edge.x - uy * big, ay = edge.y + ux * big;
            double bx = edge.x + uy * big, by = edge.y - ux * big;
            drawing().cairo_move_to(cr, ax, ay);
            drawing().cairo_line_to(cr, bx, by);
            drawing().cairo_line_to(cr, bx + ux * big * dir, by + uy * big * dir);
            drawing().cairo_line_to(cr, ax + ux * big * dir, ay + uy * big * dir);
            drawing().cairo_close_path(cr);
            drawing().cairo_clip(cr);
        }
    } else {
        // Outside the two ends the gradient is transparent, so painting the whole clip colours
        // only the band between them.
        drawing().cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
    }
    drawing().cairo_set_source(cr, p);
    drawing().cairo_paint_with_alpha(cr, _impl->state.alpha);
    drawing().cairo_restore(cr);
    drawing().cairo_pattern_destroy(p);
}

void DrawingContext::drawImage(const Image& image, Rect r) {
    if (_impl->recording)
        _impl->record("drawImage " + std::to_string(image.pixelWidth()) + "x" + std::to_string(image.pixelHeight()) +
                      " " + rectText(r));
    if (image.pixelWidth() == 0 || image.pixelHeight() == 0 || r.width() == 0 || r.height() == 0) return;
    cairo_t* cr = _impl->cr;
    Impl::PathParking park(*_impl);
    cairo_surface_t* s = surfaceFor(image);
    drawing().cairo_save(cr);
    drawing().cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
    // The paint below covers the whole clip, and padding would smear the edge pixels beyond the
    // rectangle without this.
    drawing().cairo_clip(cr);
    drawing().cairo_translate(cr, r.x(), r.y());
    // One user unit is now one image pixel, so the picture can be set at (0, 0) and fills the
    // rectangle.
    drawing().cairo_scale(cr, r.width() / image.pixelWidth(), r.height() / image.pixelHeight());
    cairo_matrix_t m;
    drawing().cairo_get_matrix(cr, &m);
    cairo_surface_t* scaled = nullptr;
    const double targetPixels = double(drawing().cairo_image_surface_get_width(_impl->surface)) *
                                drawing().cairo_image_surface_get_height(_impl->surface);
    if (ScaledPictures::qualifies(m, image, targetPixels)) {
        // One cache per thread, shared by the contexts that draw on it, so a kept picture also
        // serves a context made anew for the next frame.
        thread_local ScaledPictures pictures;
        scaled = pictures.find(image, m.xx, m.yy);
    }
    if (scaled) {
        // The kept pixels are already at device size, so they are placed by device position
        // without scaling. The clip set earlier stays where it is, as Cairo keeps it apart from
        // the transform.
        drawing().cairo_identity_matrix(cr);
        drawing().cairo_set_source_surface(cr, scaled, m.x0, m.y0);
    } else {
        drawing().cairo_set_source_surface(cr, s, 0, 0);
        // Pad so that a scaled picture does not fade out at its own edges.
        drawing().cairo_pattern_set_extend(drawing().cairo_get_source(cr), CAIRO_EXTEND_PAD);
        drawing().cairo_pattern_set_filter(drawing().cairo_get_source(cr), CAIRO_FILTER_GOOD);
    }
    drawing().cairo_paint_with_alpha(cr, _impl->state.alpha);
    // Also drops the source just set, which refers to pixels that this context does not own.
    drawing().cairo_restore(cr);
    drawing().cairo_surface_destroy(s);
}

void DrawingContext::drawTiledImage(const Image& image, Rect r) {
    if (_impl->recording)
        _impl->record("drawTiledImage " + std::to_string(image.pixelWidth()) + "x" +
                      std::to_string(image.pixelHeight()) + " " + rectText(r));
    if (image.pixelWidth() == 0 || image.pixelHeight() == 0) return;
    Impl::PathParking park(*_impl);
    // Share the pixels through a non-owning pattern colour for this one fill.
    std::shared_ptr<const Image> alias(std::shared_ptr<const Image>{}, &image);
    drawing().cairo_rectangle(_impl->cr, r.x(), r.y(), r.width(), r.height());
    _impl->paintWith(Color::fromPatternImage(alias), true, false);
}

void DrawingContext::beginTransparencyLayer() {
    if (_impl->recording) _impl->record("beginTransparencyLayer");
    _impl->saved.push_back({_impl->state, true});
    drawing().cairo_push_group(_impl->cr);
    // Contents are drawn at full strength, and the alpha saved just before is applied once to the
    // finished layer, so that overlapping shapes inside it do not show through each other.
    _impl->state.alpha = 1;
}

void DrawingContext::endTransparencyLayer(float alpha, bool adding) {
    if (_impl->recording) _impl->record("endTransparencyLayer " + num(alpha) + (adding ? " adding" : ""));
    bool open = false;
    // Without an open layer the loop below would run off the end of the list, and Cairo would be
    // asked to pop a group that was never pushed.
    for (const auto& s : _impl->saved) open = open || s.layer;
    if (!open) return;
    // States saved inside the layer and never restored go with it.
    while (!_impl->saved.back().layer) {
        _impl->saved.pop_back();
        drawing().cairo_restore(_impl->cr);
    }
    // Brings back the alpha from before the layer, which the paint below uses. With 0.5 outside
    // and an argument of 0.5 the layer is painted at 0.25.
    _impl->state = _impl->saved.back().state;
    _impl->saved.pop_back();
    Impl::PathParking park(*_impl);
    drawing().cairo_pop_group_to_source(_impl->cr);
    if (adding) drawing().cairo_set_operator(_impl->cr, CAIRO_OPERATOR_ADD);
    drawing().cairo_paint_with_alpha(_impl->cr, std::clamp(alpha, 0.0f, 1.0f) * _impl->state.alpha);
    // The operator was set after the group was popped, so no restore undoes it and later drawing
    // would go on adding.
    if (adding) drawing().cairo_set_operator(_impl->cr, CAIRO_OPERATOR_OVER);
}

// Drawing goes on as usual while recording. Switching it off keeps the lines gathered so far, and
// switching it on again appends to them.
void DrawingContext::setRecording(bool on) { _impl->recording = on; }
const std::vector<std::string>& DrawingContext::recorded() const { return _impl->recorded; }

// Borrowed, and destroyed with this context. A path built directly on it does not set
// pathNonEmpty, so one-shot calls would discard it instead of putting it back.
cairo_t* DrawingContext::cairo() const { return _impl->cr; }

DrawingContext* DrawingContext::current() { return gCurrent; }

// Remembers the context that was current before, so that scopes can nest; they have to end in
// reverse order for the right one to come back.
DrawingContext::CurrentScope::CurrentScope(DrawingContext& ctx) : _previous(gCurrent) { gCurrent = &ctx; }
DrawingContext::CurrentScope::~CurrentScope() { gCurrent = _previous; }

}  // namespace platform::graphics
