#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

typedef struct _cairo cairo_t;

namespace platform::graphics {

struct GradientStop {
    float location = 0;  // 0..1 along the gradient's line
    Color color;
};

// A bitmap drawing context over Cairo. Coordinates are points, y down, origin
// at the top-left; the context maps them to pixels by its scale. It starts
// fully transparent, fill and stroke opaque black, line width 1, alpha 1.
//
// The state saved by saveState()/restoreState() is the transform, the clip,
// the colours, the line width and the alpha. The path is not part of it (as in
// the phone's drawing): a path built inside a saved state survives restoring.
//
// One context is used from one thread at a time.
class DrawingContext {
public:
    DrawingContext(int pixelWidth, int pixelHeight, float scale = 1.0f);
    // Draws straight into the image's pixels, at the image's scale, keeping what
    // they hold. The image must outlive the context and nobody else may read it
    // while it is drawn into.
    explicit DrawingContext(Image& target);
    // A context of the given size in points at the given scale.
    static std::unique_ptr<DrawingContext> forSize(Size points, float scale = 1.0f);
    ~DrawingContext();
    DrawingContext(const DrawingContext&) = delete;
    DrawingContext& operator=(const DrawingContext&) = delete;

    int pixelWidth() const;
    int pixelHeight() const;
    float scale() const;
    Size size() const;  // in points

    // A copy of what has been drawn so far, at the context's scale.
    std::shared_ptr<Image> makeImage() const;

    // State.
    void saveState();
    void restoreState();
    void translate(float dx, float dy);
    void scaleBy(float sx, float sy);
    void setAlpha(float alpha);  // multiplies every later drawing
    void setFillColor(const Color& color);  // a pattern colour tiles its image
    void setStrokeColor(const Color& color);
    void setLineWidth(float width);

    // Shapes with the current colours.
    void fillRect(Rect r);
    void strokeRect(Rect r);
    void clearRect(Rect r);  // back to transparent
    void fillEllipseInRect(Rect r);
    void strokeEllipseInRect(Rect r);
    void strokeLine(Point from, Point to);
    void fillRoundedRect(Rect r, float radius);

    // The current path.
    void beginPath();
    void moveTo(Point p);
    void addLineTo(Point p);
    // An arc of the given radius tangent to the line from the current point to
    // p1 and to the line from p1 to p2; a straight line joins the current point
    // to the arc's start. Without a current point it starts at p1.
    void addArcToPoint(Point p1, Point p2, float radius);
    void addRect(Rect r);
    void addEllipseInRect(Rect r);
    void addRoundedRect(Rect r, float radius);
    void closePath();
    bool hasPath() const;
    void fillPath();    // consumes the path
    void strokePath();  // consumes the path
    void clipToPath();  // intersects the clip with the path and consumes it

    void clipToRect(Rect r);
    // The clip's bounding box in current user space (whole context when unclipped).
    Rect clipBoundingBox() const;

    // A linear gradient from start to end in device RGB. Without extension the
    // area before the first / after the last stop stays untouched.
    void drawLinearGradient(const std::vector<GradientStop>& stops, Point start, Point end,
                            bool extendBefore = false, bool extendAfter = false);

    // The image scaled into the rectangle.
    void drawImage(const Image& image, Rect r);
    // The image at its own size in points, repeated over the rectangle, tiles
    // starting at the current user-space origin.
    void drawTiledImage(const Image& image, Rect r);

    // Everything drawn between these two is composited as one layer with the
    // given opacity (a view with alpha 0.5 and its subviews).
    void beginTransparencyLayer();
    void endTransparencyLayer(float alpha);

    // Recording: when on, every drawing call above also appends one line
    // ("fillEllipseInRect 1 1 18 18", "drawLinearGradient stops=0:0.5,0.5,0.5,1 ...")
    // so tests can check what was asked, not only the pixels.
    void setRecording(bool on);
    const std::vector<std::string>& recorded() const;

    // For the text layer and the renderer.
    cairo_t* cairo() const;
    float alpha() const;

    // The context that views draw into while a draw pass runs (per thread;
    // none outside a pass).
    static DrawingContext* current();

    // Makes a context current for its lifetime, then puts back the previous one.
    class CurrentScope {
    public:
        explicit CurrentScope(DrawingContext& ctx);
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        DrawingContext* _previous;
    };

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace platform::graphics
