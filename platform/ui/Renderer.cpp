/*
 * Paints windows, views, layers and the status bar into a DrawingContext. drawTree places, clips
 * and fades one view and hands its inside to drawContent, which calls drawTree again for the
 * subviews; during a transition drawTree combines a snapshot of the old look with the live
 * content. drawScreen puts the whole screen together from back to front. renderScreen runs it on a
 * frame that is reused per thread, while renderView makes a new picture each time. Layout has to
 * be done before drawing, so both entry points ask for it first.
 */
#include "platform/ui/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/Clock.h"
#include "platform/base/Date.h"
#include "platform/base/Format.h"
#include "platform/graphics/DrawingLibrary.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui {

using graphics::DrawingContext;

namespace {

// Declared ahead because drawContent and drawTree call each other.
void drawTree(View& v, DrawingContext& ctx, bool asRoot);

// From a turned window's content coordinates to the screen's (see
// Window::_contentToScreen), for a window of `size` at the origin.
void turnToContent(DrawingContext& ctx, InterfaceOrientation o, Size size) {
    // cairo takes the values as xx, yx, xy, yy, x0, y0, so LandscapeRight gives x' = width - y and
    // y' = x. In a window 320 wide, the content's point (10, 20) lands at (300, 10), and its
    // origin at the top right corner.
    cairo_matrix_t m;
    switch (o) {
        case InterfaceOrientation::LandscapeRight:
            graphics::drawing().cairo_matrix_init(&m, 0, 1, -1, 0, size.width, 0);
            break;
        case InterfaceOrientation::LandscapeLeft:
            graphics::drawing().cairo_matrix_init(&m, 0, -1, 1, 0, 0, size.height);
            break;
        case InterfaceOrientation::PortraitUpsideDown:
            graphics::drawing().cairo_matrix_init(&m, -1, 0, 0, -1, size.width, size.height);
            break;
        case InterfaceOrientation::Portrait: return;
    }
    graphics::drawing().cairo_transform(ctx.cairo(), &m);
}

// The opacity is multiplied down the tree: a layer at 0.5 inside another at 0.5 paints at 0.25. It
// applies to each fill by itself, not to the layer as a group, so overlapping sublayers show
// through one another.
void drawLayer(const Layer& layer, DrawingContext& ctx) {
    if (layer.isHidden() || layer.opacity() <= 0.004f) return;
    Rect f = layer.frame();
    ctx.saveState();
    if (layer.opacity() < 0.999f) ctx.setAlpha(ctx.alpha() * layer.opacity());
    if (auto bg = layer.backgroundColor()) {
        ctx.setFillColor(*bg);
        if (layer.cornerRadius() > 0)
            ctx.fillRoundedRect(f, layer.cornerRadius());
        else
            ctx.fillRect(f);
    }
    // Sublayers are placed relative to this layer's origin. The background above was filled with
    // f, in the parent's coordinates, so the shift must come after it.
    ctx.translate(f.x(), f.y());
    for (auto& sub : layer.sublayers()) drawLayer(*sub, ctx);
    ctx.restoreState();
}

void fillBackground(DrawingContext& ctx, const Color& color, const Rect& r, float radius) {
    if (color.isPattern()) {
        if (auto& img = color.patternImage()) {
            ctx.saveState();
            // The rounded clip lasts until the restoreState below. Left in force, it would also
            // cut the subviews drawn later.
            if (radius > 0) {
                ctx.beginPath();
                ctx.addRoundedRect(r, radius);
                ctx.clipToPath();
            }
            ctx.drawTiledImage(*img, r);
            ctx.restoreState();
        }
        // A pattern without an image ends here too and leaves the background unpainted.
        return;
    }
    if (color.alpha() <= 0) return;
    ctx.setFillColor(color);
    if (radius > 0)
        ctx.fillRoundedRect(r, radius);
    else
        ctx.fillRect(r);
}

// Direction of a transition's movement, as a fraction of the view's size.
Point transitionDirection(const std::string& subtype) {
    if (subtype == kTransitionFromLeft) return {-1, 0};
    if (subtype == kTransitionFromTop) return {0, -1};
    if (subtype == kTransitionFromBottom) return {0, 1};
    // An unknown or empty subtype counts as coming from the right.
    return {1, 0};
}

// Paints from back to front: the background, the view's own drawing, then its children. The caller
// has already shifted the context so that b's origin falls on the view's corner.
void drawContent(View& v, DrawingContext& ctx, const Rect& b) {
    float radius = v.layer().cornerRadius();
    if (auto bg = v.presentationBackgroundColor()) fillBackground(ctx, *bg, b, radius);
    ctx.saveState();
    {
        // Views fetch their context through DrawingContext::current(), so it must be this one
        // while drawRect runs. The block ends the scope before the subviews set up theirs, and the
        // saved state drops whatever drawRect changed.
        DrawingContext::CurrentScope scope(ctx);
        v.drawRect(b);
    }
    ctx.restoreState();
    // Subviews and free-standing sublayers, by the order they were added.
    auto subs = v.subviews();
    const auto& layers = v.layer().sublayers();
    std::size_t li = 0, si = 0;
    while (si < subs.size() || li < layers.size()) {
        // Merges two lists, each in rising zOrder; on a tie the subview goes first. Layers at 1
        // and 4 with subviews at 2 and 3 are drawn as layer 1, view 2, view 3, layer 4.
        bool takeLayer = li < layers.size() && (si >= subs.size() || layers[li]->zOrder() < subs[si]->zOrder());
        if (takeLayer) {
            drawLayer(*layers[li++], ctx);
        } else {
            drawTree(*subs[si++], ctx, false);
        }
    }
}

// With asRoot the view is drawn for itself at the origin: its position, its hidden flag and its
// alpha are ignored. Its subviews are drawn with theirs.
void drawTree(View& v, DrawingContext& ctx, bool asRoot) {
    float alpha = asRoot ? 1.0f : v.presentationAlpha();
    if (!asRoot && (v.isHidden() || alpha <= 0.004f)) return;
    Rect f = asRoot ? Rect{0, 0, v.bounds().width(), v.bounds().height()} : v.presentationFrame();
    Rect b = v.bounds();
    // The origin stays that of the bounds, which is how scrolled content is shifted; the size is
    // the one being presented.
    b.size = f.size;
    ctx.saveState();
    ctx.translate(f.x(), f.y());
    if (auto* win = dynamic_cast<Window*>(&v); win && !asRoot && win->contentOrientation() != InterfaceOrientation::Portrait) {
        // This needs the window's size as it lies on the screen, so it must run before f.size is
        // replaced by the size of the turned content.
        turnToContent(ctx, win->contentOrientation(), f.size);
        b = win->contentBounds();
        f.size = b.size;
    }
    if (!asRoot && v.clipsToBounds()) {
        // Nothing of a clipping view shows outside the area being drawn.
        Rect clip = ctx.clipBoundingBox();
        // Tested before a transparency layer is begun, so this early return has only the saved
        // state to undo.
        if (!clip.intersects({0, 0, f.width(), f.height()})) {
            ctx.restoreState();
            return;
        }
    }
    bool group = alpha < 0.999f;
    // The view and its subviews are drawn into a layer that is blended once, at alpha, when it
    // ends. Fading each by itself would let the background show through overlapping subviews.
    if (group) ctx.beginTransparencyLayer();
    float radius = v.layer().cornerRadius();
    if (v.clipsToBounds()) {
        if (radius > 0) {
            ctx.beginPath();
            ctx.addRoundedRect({0, 0, f.width(), f.height()}, radius);
            ctx.clipToPath();
        } else {
            ctx.clipToRect({0, 0, f.width(), f.height()});
        }
    }

    // If several have begun and still run, the last in the list is drawn.
    const LayerAnimation* transition = nullptr;
    double now = detail::now();
    for (auto& a : v.layer().animations())
        if (a.isRunningAt(now) && a.beginTime <= now) transition = &a;
    auto snapshot = v.layer().transitionSnapshot();
    // Without a snapshot there is no old look to move or fade, so the view is drawn plainly even
    // while the transition runs.
    if (!transition || !snapshot) {
        ctx.translate(-b.x(), -b.y());
        drawContent(v, ctx, b);
    } else {
        const auto& t = transition->transition;
        // The eased progress of the transition; one without a duration is at its end at once.
        double p = t.duration > 0 ? detail::easeNamed(t.timingFunction, (now - transition->beginTime) / t.duration) : 1;
        Rect whole{0, 0, f.width(), f.height()};
        Point dir = transitionDirection(t.subtype);
        auto content = [&](float dx, float dy) {
            ctx.saveState();
            ctx.translate(dx - b.x(), dy - b.y());
            drawContent(v, ctx, b);
            ctx.restoreState();
        };
        // The snapshot's share is multiplied with the alpha in force, not set in its place.
        auto old = [&](float dx, float dy, float a) {
            ctx.saveState();
            ctx.setAlpha(ctx.alpha() * a);
            ctx.drawImage(*snapshot, whole.offsetBy(dx, dy));
            ctx.restoreState();
        };
        float w = f.width(), h = f.height();
        ctx.saveState();
        ctx.clipToRect(whole);
        // The two move together, edge to edge: from the right, with w = 320 and p = 0.25, the new
        // content starts at 240 and the old picture at -80, so it ends at 240.
        if (t.type == kTransitionPush) {
            content(float(dir.x * w * (1 - p)), float(dir.y * h * (1 - p)));
            old(float(-dir.x * w * p), float(-dir.y * h * p), 1);
        } else if (t.type == kTransitionMoveIn) {
            // The old picture lies still and is drawn first, so that the new content slides over
            // it.
            old(0, 0, 1);
            content(float(dir.x * w * (1 - p)), float(dir.y * h * (1 - p)));
        } else if (t.type == kTransitionReveal) {
            // The other way round: the new content lies still underneath while the old picture
            // moves off it.
            content(0, 0);
            old(float(-dir.x * w * p), float(-dir.y * h * p), 1);
        } else if (t.type == "curlUp") {
            content(0, 0);
            old(0, float(-h * p), 1);
        } else if (t.type == "curlDown") {
            old(0, 0, 1);
            // Starts a full height above the view and comes down over the old picture.
            content(0, float(-h * (1 - p)));
        } else {
            // A cross-fade: the old picture and the new content each at its
            // share, added, so that a part either of them leaves empty (a
            // banner that showed nothing yet) fades as well.
            ctx.beginTransparencyLayer();
            old(0, 0, float(1 - p));
            ctx.beginTransparencyLayer();
            content(0, 0);
            // Adding matters where both are opaque. At p = 0.25 the shares 0.75 and 0.25 make 1,
            // while painting one over the other would give 0.25 + 0.75 * 0.75, about 0.81, and let
            // what lies behind show through.
            ctx.endTransparencyLayer(float(p), true);
            ctx.endTransparencyLayer(1);
        }
        ctx.restoreState();
    }
    if (group) ctx.endTransparencyLayer(alpha);
    ctx.restoreState();
}

void drawStatusBar(DrawingContext& ctx) {
    auto& app = Application::shared();
    InterfaceOrientation o = app.statusBarOrientation();
    ctx.saveState();
    turnToContent(ctx, o, Screen::bounds().size);
    // The bar runs along the top edge as the content is turned, which in landscape is the screen's
    // long side.
    float width = isLandscape(o) ? Screen::kHeight : Screen::kWidth;
    Rect r{0, 0, width, Screen::kStatusBarHeight};
    Color text = Color::white();
    switch (app.statusBarStyle()) {
        case StatusBarStyle::Default:
            draw::verticalGradient(ctx, r, draw::hex(0xd4d4d4), draw::hex(0x9d9d9d));
            text = Color::black();
            break;
        case StatusBarStyle::BlackTranslucent:
            ctx.setFillColor(Color::fromWhite(0, 0.5f));
            ctx.fillRect(r);
            break;
        case StatusBarStyle::BlackOpaque:
            ctx.setFillColor(Color::black());
            ctx.fillRect(r);
            break;
    }
    static const graphics::Font font = graphics::Font::boldSystemFont(12);
    // Signal bars and the carrier.
    ctx.setFillColor(text);
    // The bars share one foot: the first spans 14 to 17, the last starts at 6 and is 11 high,
    // which ends at 17 as well.
    for (int i = 0; i < 5; ++i) ctx.fillRect({4.0f + i * 4, 14.0f - i * 2, 3, 3.0f + i * 2});
    draw::text(ctx, "Vorl", {26, 0, 60, 20}, font, text, TextAlignment::Left);
    draw::text(ctx, Renderer::statusBarTime(), r, font, text);
    // The battery.
    Rect battery{width - 30, 5, 22, 10};
    ctx.setStrokeColor(text);
    ctx.setLineWidth(1);
    ctx.strokeRect(battery);
    ctx.fillRect({battery.maxX(), 8, 2, 4});
    ctx.fillRect(battery.insetBy(2, 2));
    ctx.restoreState();
}

// The screen's last frame on this thread, drawn into again once nobody holds
// it: at 2x, fresh pages for a new frame and copying it out cost more than the
// drawing. A frame someone kept is left alone and a new one is made. With
// `covered`, the frame's first fill paints every pixel opaque, so what the
// last frame left needs no clearing.
std::shared_ptr<graphics::Image> frameBuffer(int width, int height, float scale, bool covered) {
    thread_local std::shared_ptr<graphics::Image> kept;
    // A count of 1 means that only `kept` holds the frame; with anyone else holding it, drawing
    // would change a picture already handed out.
    if (kept && kept.use_count() == 1 && kept->pixelWidth() == width && kept->pixelHeight() == height &&
        kept->scale() == scale) {
        // Transparent, as a new frame starts.
        if (!covered) std::memset(kept->mutableData(), 0, std::size_t(kept->stride()) * std::size_t(height));
        // Clears any source set on the frame while it was in use, so that it starts like a new
        // one.
        kept->setSource({});
        return kept;
    }
    // Replacing `kept` leaves the earlier frame to whoever still holds it.
    kept = std::make_shared<graphics::Image>(width, height, scale);
    return kept;
}

}  // namespace

void Renderer::drawScreen(DrawingContext& ctx) {
    auto& app = Application::shared();
    app.layoutIfNeeded();
    ctx.saveState();
    ctx.setFillColor(Color::black());
    // renderScreen counts on this opaque fill when it reuses a frame without clearing it. It has
    // to stay the first drawing and cover the whole screen, or parts of the last frame would show.
    ctx.fillRect(Screen::bounds());
    // The loop runs over a copy of the list, so a view that opens or closes a window while it
    // draws does not disturb it.
    auto windows = app.windows();
    for (auto& w : windows) drawTree(*w, ctx, false);
    if (!app.isStatusBarHidden()) drawStatusBar(ctx);
    // Drawn last, so that alerts lie above the status bar too.
    if (!app.alerts().empty()) drawTree(*app._alertWindow(), ctx, false);
    ctx.restoreState();
}

std::shared_ptr<graphics::Image> Renderer::renderScreen(float scale) {
    if (scale <= 0) scale = 1;
    Size points = Screen::bounds().size;
    const float width = points.width * scale, height = points.height * scale;
    // drawScreen starts with an opaque fill of the screen; at a scale that
    // puts the screen's edges on whole pixels it leaves no pixel partly old.
    const bool covered = width == std::round(width) && height == std::round(height);
    // At a scale that leaves a fraction, such as 375 points at 1.5 making 562.5, an edge pixel is
    // only partly filled, so the frame is cleared first.
    auto frame = frameBuffer(int(std::lround(width)), int(std::lround(height)), scale, covered);
    {
        DrawingContext ctx(*frame);
        drawScreen(ctx);
    }
    return frame;
}

void Renderer::drawView(View& view, DrawingContext& ctx) {
    view.layoutIfNeeded();
    drawTree(view, ctx, true);
}

std::shared_ptr<graphics::Image> Renderer::renderView(View& view, float scale) {
    Size s = view.bounds().size;
    // A view less than a point wide or high gives no picture, so callers must expect null.
    if (s.width < 1 || s.height < 1) return nullptr;
    if (scale <= 0) scale = 1;
    // Drawn straight into the picture handed out: no copy of the pixels.
    auto image = std::make_shared<graphics::Image>(int(std::lround(s.width * scale)), int(std::lround(s.height * scale)),
                                                   scale);
    {
        DrawingContext ctx(*image);
        drawView(view, ctx);
    }
    return image;
}

std::string Renderer::statusBarTime() {
    auto now = base::Calendar::partsOf(base::Date(base::Clock::secondsSince1970()), base::TimeZone::device());
    // Hours 0 and 12 both read 12: five past midnight is 12:05 AM, and 13:05 is 1:05 PM.
    int hour = now.hour % 12 == 0 ? 12 : now.hour % 12;
    return base::format("%d:%02d %s", hour, now.minute, now.hour < 12 ? "AM" : "PM");
}

}  // namespace platform::ui
