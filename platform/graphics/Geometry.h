/*
 * Plain value types for points, sizes and rectangles in float coordinates. A rectangle may have a
 * negative width or height: the min and max accessors put its edges in order, and containment and
 * intersection build on them. x(), y(), width() and height() return the stored values as they are.
 */
#pragma once
#include <algorithm>

namespace platform::graphics {

struct Point {
    float x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    float width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(float x, float y, float w, float h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}

    float x() const { return origin.x; }
    float y() const { return origin.y; }
    float width() const { return size.width; }
    float height() const { return size.height; }
    // With x 10 and width -4, minX() is 6 and maxX() is 10.
    float minX() const { return std::min(origin.x, origin.x + size.width); }
    float minY() const { return std::min(origin.y, origin.y + size.height); }
    float maxX() const { return std::max(origin.x, origin.x + size.width); }
    float maxY() const { return std::max(origin.y, origin.y + size.height); }
    float midX() const { return origin.x + size.width / 2; }
    float midY() const { return origin.y + size.height / 2; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    // The far edges are excluded, so a point on the border of two adjoining rectangles belongs to
    // one of them.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    Rect offsetBy(float dx, float dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    // Insetting past the middle gives a negative size: width 10 inset by 6 becomes -2, which
    // isEmpty() reports as empty.
    Rect insetBy(float dx, float dy) const {
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    Rect intersection(const Rect& o) const {
        float x1 = std::max(minX(), o.minX()), y1 = std::max(minY(), o.minY());
        float x2 = std::min(maxX(), o.maxX()), y2 = std::min(maxY(), o.maxY());
        // Rectangles that merely touch give the zero rectangle.
        if (x2 <= x1 || y2 <= y1) return {};
        return {x1, y1, x2 - x1, y2 - y1};
    }
    bool intersects(const Rect& o) const { return !intersection(o).isEmpty(); }
    bool operator==(const Rect&) const = default;
};

}  // namespace platform::graphics
