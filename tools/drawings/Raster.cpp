/*
 * Rasterises polylines and polygons into a premultiplied float RGBA buffer. Each stroke or fill
 * first builds a coverage Mask over the pixel box of its paths, through maskAround, and writes its
 * coverage there. It then blends its colour once, through blend. rgba turns the buffer back into
 * straight 8-bit values, and writePng passes those to stb_image_write. Coordinates arrive in
 * points and are multiplied by scale_ only where pixels are touched; dashed cuts a path into its
 * drawn pieces before stroking.
 */
#include "Raster.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace drawings {

namespace {

// Sub-rows a pixel row is sampled at when filling; across a row coverage is exact.
constexpr int kFillSamples = 5;

double length(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

Point lerp(Point a, Point b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// A pixel index from a coordinate, kept within [low, high] before the conversion (NaN: low).
int pixel(double v, int low, int high) {
    // The v >= low test is false for NaN, so NaN maps to low; the min before the cast keeps a huge
    // value from overflowing int.
    return v >= low ? static_cast<int>(std::min(v, double(high))) : low;
}

}  // namespace

// Walks each segment, using up the pattern's lengths. For example, pattern {4, 2} on one 10-long
// segment draws 0 to 4, skips 4 to 6, and draws 6 to 10. That gives two pieces, and the second is
// still open at the end, so it is kept after the loop.
std::vector<Path> dashed(const Path& path, const std::vector<double>& pattern) {
    double period = 0;
    for (double d : pattern) {
        period += d;
    }
    // A single entry, or a total period that is not positive, could never advance the pattern, so
    // the path is drawn whole.
    if (pattern.size() < 2 || period <= 0) {
        return {path};
    }
    std::vector<Path> pieces;
    size_t index = 0;          // the pattern entry in force; even entries draw
    double left = pattern[0];  // of that entry
    Path current;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const Point a = path[i];
        const Point b = path[i + 1];
        const double segment = length(a, b);
        double done = 0;
        // The tolerance stops rounding leftovers from causing endless tiny steps.
        while (segment - done > 1e-9) {
            const double step = std::min(left, segment - done);
            const bool on = index % 2 == 0;
            if (on) {
                // A piece begins where its on-stretch begins; while one stretch runs over a
                // vertex, only end points are appended, so the corner stays inside the piece.
                if (current.empty()) {
                    current.push_back(lerp(a, b, done / segment));
                }
                current.push_back(lerp(a, b, (done + step) / segment));
            }
            done += step;
            left -= step;
            if (left <= 1e-9) {
                if (on && !current.empty()) {
                    pieces.push_back(std::move(current));
                    current.clear();
                }
                // The pattern wraps; with an odd number of entries the last and the first are both
                // drawn, as two separate pieces.
                index = (index + 1) % pattern.size();
                left = pattern[index];
            }
        }
    }
    // An on-stretch still running at the path's end is kept as the last piece.
    if (current.size() > 1) {
        pieces.push_back(std::move(current));
    }
    return pieces;
}

// Each pixel side is rounded and is at least 1: 100 by 50 points at scale 2 gives 200 by 100
// pixels. The background is stored premultiplied so that blend can composite onto it directly.
Canvas::Canvas(double width, double height, double scale, Colour background)
    : width_(std::max(1, static_cast<int>(std::lround(width * scale)))),
      height_(std::max(1, static_cast<int>(std::lround(height * scale)))),
      scale_(scale),
      premultiplied_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4) {
    const float backdrop[4] = {
        static_cast<float>(background.r * background.a),
        static_cast<float>(background.g * background.a),
        static_cast<float>(background.b * background.a),
        static_cast<float>(background.a),
    };
    for (size_t i = 0; i < premultiplied_.size(); ++i) {
        premultiplied_[i] = backdrop[i % 4];
    }
}

Canvas::Mask Canvas::maskAround(const std::vector<Path>& paths, double margin) const {
    // The box starts inverted (left at the width, right at 0), so paths with no points give a
    // zero-width mask, which callers take as nothing to draw.
    double left = width_, top = height_, right = 0, bottom = 0;
    for (const auto& path : paths) {
        for (const Point& p : path) {
            left = std::min(left, p.x * scale_ - margin);
            top = std::min(top, p.y * scale_ - margin);
            right = std::max(right, p.x * scale_ + margin);
            bottom = std::max(bottom, p.y * scale_ + margin);
        }
    }
    Mask mask;
    mask.x0 = pixel(std::floor(left), 0, width_);
    mask.y0 = pixel(std::floor(top), 0, height_);
    // Clamping both edges to the canvas before subtracting keeps the mask inside it; shapes wholly
    // off the canvas give zero width.
    mask.width = std::max(0, pixel(std::ceil(right), 0, width_) - mask.x0);
    mask.height = std::max(0, pixel(std::ceil(bottom), 0, height_) - mask.y0);
    mask.cover.assign(static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height), 0.0f);
    return mask;
}

void Canvas::stroke(const std::vector<Path>& paths, double width, Colour colour) {
    const double pixels = width * scale_;
    // Lines thinner than a pixel are drawn a pixel wide and lighter.
    const double drawn = std::max(pixels, 1.0);
    // For example, a 0.5-point line at scale 1 is drawn 1 pixel wide at strength 0.5.
    const double strength = pixels / drawn;
    const double half = drawn / 2;
    // The extra pixel of margin leaves room for the antialiased edge beyond the half width.
    Mask mask = maskAround(paths, half + 1);
    if (mask.cover.empty()) {
        return;
    }
    auto segment = [&](Point a, Point b) {
        a = {a.x * scale_, a.y * scale_};
        b = {b.x * scale_, b.y * scale_};
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double squared = dx * dx + dy * dy;
        // The high ends add 2 because the loops stop before them and pixel() truncates; all four
        // are clamped to the mask.
        const int x0 = pixel(std::min(a.x, b.x) - half - 1, mask.x0, mask.x0 + mask.width);
        const int x1 = pixel(std::max(a.x, b.x) + half + 2, mask.x0, mask.x0 + mask.width);
        const int y0 = pixel(std::min(a.y, b.y) - half - 1, mask.y0, mask.y0 + mask.height);
        const int y1 = pixel(std::max(a.y, b.y) + half + 2, mask.y0, mask.y0 + mask.height);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const double px = x + 0.5 - a.x, py = y + 0.5 - a.y;
                // t projects the pixel centre onto the segment and is clamped to [0, 1], so the
                // distance is to the nearest point of the segment; that gives round ends, and a
                // zero-length segment gives a disc.
                const double t =
                    squared > 0 ? std::clamp((px * dx + py * dy) / squared, 0.0, 1.0) : 0.0;
                // Coverage is 1 within half - 0.5 of the line and falls to 0 at half + 0.5; with
                // half = 1, a centre 1.2 away gets 0.3.
                const double cover =
                    std::clamp(half + 0.5 - std::hypot(px - t * dx, py - t * dy), 0.0, 1.0);
                float& c =
                    mask.cover[static_cast<size_t>(y - mask.y0) * mask.width + (x - mask.x0)];
                // Taking the maximum rather than the sum keeps joints and overlapping segments
                // from adding up, which also rounds the joins.
                c = std::max(c, static_cast<float>(cover * strength));
            }
        }
    };
    for (const auto& path : paths) {
        // A one-point path has no segments, so it is drawn as a zero-length segment, which is a
        // round dot.
        if (path.size() == 1) {
            segment(path[0], path[0]);  // a dot
        }
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            segment(path[i], path[i + 1]);
        }
    }
    blend(mask, colour);
}

// Scan-converts with kFillSamples sub-rows a pixel row and the non-zero winding rule; each sub-row
// adds one fifth of its horizontal coverage.
void Canvas::fill(const std::vector<Path>& rings, Colour colour) {
    Mask mask = maskAround(rings, 1);
    if (mask.cover.empty()) {
        return;
    }
    struct Crossing {
        double x;
        int winding;
    };
    std::vector<Crossing> crossings;
    for (int y = mask.y0; y < mask.y0 + mask.height; ++y) {
        float* row = &mask.cover[static_cast<size_t>(y - mask.y0) * mask.width];
        for (int k = 0; k < kFillSamples; ++k) {
            const double sy = y + (k + 0.5) / kFillSamples;
            crossings.clear();
            for (const auto& ring : rings) {
                for (size_t i = 0; i < ring.size(); ++i) {
                    const Point p{ring[i].x * scale_, ring[i].y * scale_};
                    // The ring closes itself: the last point joins the first.
                    const Point& next = ring[(i + 1) % ring.size()];
                    const Point q{next.x * scale_, next.y * scale_};
                    // The half-open test counts a vertex lying on the sample line once and skips
                    // horizontal edges, so the division below never divides by zero.
                    if ((p.y <= sy && sy < q.y) || (q.y <= sy && sy < p.y)) {
                        crossings.push_back(
                            {p.x + (sy - p.y) * (q.x - p.x) / (q.y - p.y), q.y > p.y ? 1 : -1});
                    }
                }
            }
            std::sort(crossings.begin(), crossings.end(),
                      [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
            int winding = 0;
            // When the running winding after crossing i is not zero, the span up to crossing i + 1
            // is inside; two nested rings running the same way give winding 2 in the middle, which
            // is still filled.
            for (size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding += crossings[i].winding;
                if (winding == 0) {
                    continue;
                }
                // The span's coverage of each pixel it crosses, exact along the row.
                const double from = std::clamp(crossings[i].x - mask.x0, 0.0, double(mask.width));
                const double to = std::clamp(crossings[i + 1].x - mask.x0, 0.0, double(mask.width));
                // from and to are in mask coordinates. Each pixel gets its overlap with [from,
                // to]. For example, a span from 2.3 to 4.6 adds 0.7, 1 and 0.6, each divided by
                // kFillSamples.
                for (int x = static_cast<int>(from); x < mask.width && x < to; ++x) {
                    const double covered = std::min<double>(x + 1, to) - std::max<double>(x, from);
                    row[x] += static_cast<float>(covered / kFillSamples);
                }
            }
        }
    }
    blend(mask, colour);
}

// Source-over onto premultiplied pixels: the straight colour is multiplied by alpha, and the old
// value is kept in proportion 1 - alpha. Coverage is capped at 1 first.
void Canvas::blend(const Mask& mask, Colour colour) {
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            const double cover =
                std::min(1.0f, mask.cover[static_cast<size_t>(y) * mask.width + x]);
            if (cover <= 0) {
                continue;
            }
            const double alpha = colour.a * cover;
            float* pixel =
                &premultiplied_[(static_cast<size_t>(y + mask.y0) * width_ + (x + mask.x0)) * 4];
            const double keep = 1 - alpha;
            pixel[0] = static_cast<float>(colour.r * alpha + pixel[0] * keep);
            pixel[1] = static_cast<float>(colour.g * alpha + pixel[1] * keep);
            pixel[2] = static_cast<float>(colour.b * alpha + pixel[2] * keep);
            pixel[3] = static_cast<float>(alpha + pixel[3] * keep);
        }
    }
}

// Divides each channel by alpha to get straight colour back. Premultiplied (0.25, 0, 0, 0.5)
// becomes 128, 0, 0, 128. A fully transparent pixel comes out as zeros.
std::vector<unsigned char> Canvas::rgba() const {
    std::vector<unsigned char> out(premultiplied_.size());
    auto byte = [](double v) {
        return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    for (size_t i = 0; i < premultiplied_.size(); i += 4) {
        const double a = premultiplied_[i + 3];
        for (size_t c = 0; c < 3; ++c) {
            out[i + c] = a > 0 ? byte(premultiplied_[i + c] / a) : 0;
        }
        out[i + 3] = byte(a);
    }
    return out;
}

// The row stride is width_ * 4 bytes; stbi_write_png returns 0 on failure.
bool Canvas::writePng(const std::filesystem::path& file) const {
    const auto pixels = rgba();
    return stbi_write_png(file.string().c_str(), width_, height_, 4, pixels.data(), width_ * 4) !=
           0;
}

}  // namespace drawings
