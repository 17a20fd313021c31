/*
 * Defines the value types the UI lays out and draws with: points, sizes and rectangles in points,
 * edge insets, affine transforms, RGBA colours, fonts and the screen's metrics. Rect stores an
 * origin and a size and derives its edges and centre from them. EdgeInsets shrinks a Rect, and
 * Transform's factories fill its six coefficients. Equality is member-wise and exact on doubles.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace ui {

// Points, as the phone lays out its screens.
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}
    friend bool operator==(const Rect&, const Rect&) = default;

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }
    // A zero or negative width or height counts as empty.
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    // Half-open, as the platform tests a point against a frame.
    bool contains(Point p) const {
        // For example, Rect(0,0,10,10) contains (0,0) but not (10,5).
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    // Whether `o` lies wholly within.
    bool contains(const Rect& o) const {
        return o.minX() >= minX() && o.maxX() <= maxX() && o.minY() >= minY() && o.maxY() <= maxY();
    }
    bool intersects(const Rect& o) const {
        // An empty rectangle never intersects, even when it lies inside the other. Shared edges
        // alone do not count.
        return !isEmpty() && !o.isEmpty() && minX() < o.maxX() && o.minX() < maxX() &&
               minY() < o.maxY() && o.minY() < maxY();
    }
    Rect offsetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, width(), height()};
    }
    // The part both cover; an empty rectangle at the origin when they do not overlap.
    Rect intersection(const Rect& o) const {
        const double x0 = std::max(minX(), o.minX());
        const double y0 = std::max(minY(), o.minY());
        const double x1 = std::min(maxX(), o.maxX());
        const double y1 = std::min(maxY(), o.maxY());
        // For example, (0,0,10,10) with (5,5,10,10) gives (5,5,5,5). With (10,0,5,5) they share
        // only an edge, which gives Rect{}.
        return x1 <= x0 || y1 <= y0 ? Rect{} : Rect{x0, y0, x1 - x0, y1 - y0};
    }
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
    Rect inset(const Rect& r) const {
        // Insets larger than the rectangle give a negative size, which isEmpty reports as empty. A
        // width of 20 with left 15 and right 10, for example, gives -5.
        return {r.x() + left, r.y() + top, r.width() - left - right, r.height() - top - bottom};
    }
};

// An affine transform (rotation, scale, translation), kept so that screens can read it back.
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    friend bool operator==(const Transform&, const Transform&) = default;
    static Transform identity() { return {}; }
    static Transform rotation(double radians) {
        const double cs = std::cos(radians), sn = std::sin(radians);
        // angle() reads back atan2(b, a). For example, rotation(π/2) has b=1 and a≈0, which gives
        // π/2, while scales with positive sx report 0.
        return {cs, sn, -sn, cs, 0, 0};
    }
    static Transform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Transform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    // The comparison is exact, so rotation(0) counts as identity, but a rotation by 2π, whose sine
    // is not exactly 0, does not.
    bool isIdentity() const { return *this == Transform{}; }
    // The rotation angle in radians.
    double angle() const { return std::atan2(b, a); }
};

// RGBA, each 0...1.
struct Color {
    double red = 0, green = 0, blue = 0, alpha = 1;
    friend bool operator==(const Color&, const Color&) = default;

    static Color rgb(int r, int g, int b, double alpha = 1) {
        // The components are not clamped here; byte() clamps them when formatted. rgb(300,0,0),
        // for example, stores red ≈1.18, and hex() prints it as FF.
        return {r / 255.0, g / 255.0, b / 255.0, alpha};
    }
    static Color white(double alpha = 1) { return {1, 1, 1, alpha}; }
    static Color black(double alpha = 1) { return {0, 0, 0, alpha}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color gray() { return {0.5, 0.5, 0.5, 1}; }
    static Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    Color withAlpha(double a) const { return {red, green, blue, a}; }
    // A component (0...1, clamped) as a byte, rounded.
    static std::uint8_t byte(double component) {
        // For example, 0.5 × 255 = 127.5, which lround takes to 128 (0x80).
        return static_cast<std::uint8_t>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
    }
    // "#RRGGBB" (alpha appended as "@0.50" when not opaque), for the screen text.
    std::string hex() const;
};

struct Font {
    double size = 17;
    bool bold = false;
    friend bool operator==(const Font&, const Font&) = default;
    static Font system(double size) { return {size, false}; }
    static Font boldSystem(double size) { return {size, true}; }
};

enum class TextAlignment { Left, Center, Right, Justified, Natural };

// The main screen and the bars' fixed heights.
struct Screen {
    static Size size();
    static void setSize(Size size);  // 375 x 667 unless set
    static Rect bounds() { return {{0, 0}, size()}; }
    static constexpr double kStatusBarHeight = 20;
    static constexpr double kNavigationBarHeight = 44;
    static constexpr double kTabBarHeight = 49;
    // Pixels per point.
    static constexpr double kScale = 2;
};

}  // namespace ui
