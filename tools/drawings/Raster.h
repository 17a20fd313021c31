#pragma once

#include <filesystem>
#include <vector>

namespace drawings {

struct Point {
    double x = 0;
    double y = 0;
};

// A polyline, or a ring when the caller treats it as closed.
using Path = std::vector<Point>;

// Straight (not premultiplied) colour, 0...1 a channel.
struct Colour {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;
};

// The pieces of `path` that a dash pattern (on, off, on, off ... in the path's units) keeps.
std::vector<Path> dashed(const Path& path, const std::vector<double>& pattern);

// An RGBA picture drawn in points and kept in pixels (scale pixels a point). Every operation
// works out its own coverage first and blends once, so overlapping pieces of one stroke (a joint,
// the strokes of a glyph) never darken each other.
class Canvas {
  public:
    Canvas(double width, double height, double scale, Colour background);

    double scale() const { return scale_; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }

    // Round-capped, round-joined strokes `width` points wide.
    void stroke(const std::vector<Path>& paths, double width, Colour colour);
    // The area inside the rings (non-zero winding).
    void fill(const std::vector<Path>& rings, Colour colour);

    // 8-bit RGBA, rows top to bottom.
    std::vector<unsigned char> rgba() const;
    bool writePng(const std::filesystem::path& file) const;

  private:
    // Coverage 0...1 of a rectangle of pixels.
    struct Mask {
        int x0 = 0;
        int y0 = 0;
        int width = 0;
        int height = 0;
        std::vector<float> cover;
    };
    Mask maskAround(const std::vector<Path>& paths, double margin) const;
    void blend(const Mask& mask, Colour colour);

    int width_ = 0;
    int height_ = 0;
    double scale_ = 1;
    std::vector<float> premultiplied_;  // r, g, b, a a pixel
};

}  // namespace drawings
