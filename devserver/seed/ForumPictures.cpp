/*
 * Draws the forum's demo pictures in code and hands them out as PNG bytes. A small RGB Canvas
 * fills polygons by scanline, draws discs, rings, thick lines and dashed centre lines, and each
 * motif function builds one subject from these shapes inside a Box. Later shapes overwrite earlier
 * ones, so the order of calls sets what shows on top. drawSubject chooses the canvas size,
 * background and motifs for each Subject and encodes the result. draw and drawThreadPass keep each
 * result in a process-wide map guarded by a mutex, so each picture is drawn once per process.
 */
#include "devserver/seed/ForumPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <numbers>
#include <vector>

#include "devserver/Files.h"

namespace devserver::pictures {
namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// Blends each channel linearly, with t clamped to [0, 1] and the result rounded; for example,
// blending 0 and 255 at t = 0.5 gives lround(127.5) = 128.
Rgb mix(Rgb a, Rgb b, double t) {
    const auto channel = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * std::clamp(t, 0.0, 1.0)));
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

struct Pt {
    double x, y;
};

// Where a motif is drawn: its box on the canvas.
struct Box {
    double x, y, w, h;
    // Maps unit coordinates to canvas pixels, so at(0.5, 0.5) is the centre of the box.
    Pt at(double u, double v) const { return {x + u * w, y + v * h}; }
};

// RGB pixels with the few shapes the drawings need; polygons are filled by scanlines (even-odd)
// within their bounding box, so a small shape costs little on a large picture.
class Canvas {
  public:
    using Paint = std::function<Rgb(int x, int y)>;

    // The buffer holds width * height * 3 bytes, row by row. Filling the rectangle from (0, 0) to
    // (width, height) covers every pixel centre, so no pixel keeps the zero bytes the vector
    // starts with.
    Canvas(int width, int height, Rgb background)
        : width_(width), height_(height), rgb_(static_cast<std::size_t>(width) * height * 3) {
        fillRect(0, 0, width, height, background);
    }

    int width() const { return width_; }
    int height() const { return height_; }

    // Points off the canvas are dropped quietly, and every shape below relies on this to clip
    // whatever falls outside.
    void set(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) {
            return;
        }
        auto* pixel = &rgb_[(static_cast<std::size_t>(y) * width_ + x) * 3];
        pixel[0] = c.r;
        pixel[1] = c.g;
        pixel[2] = c.b;
    }

    void verticalGradient(Rgb top, Rgb bottom) {
        for (int y = 0; y < height_; ++y) {
            // Row y takes t = y / (height - 1), so the first row is exactly top and the last is
            // exactly bottom; max(1, ...) keeps a one-row canvas from dividing by zero.
            const Rgb c = mix(top, bottom, static_cast<double>(y) / std::max(1, height_ - 1));
            for (int x = 0; x < width_; ++x) {
                set(x, y, c);
            }
        }
    }

    void fillRect(double x0, double y0, double x1, double y1, Rgb c) {
        polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, [c](int, int) { return c; });
    }
    void fillPolygon(const std::vector<Pt>& points, Rgb c) {
        polygon(points, [c](int, int) { return c; });
    }

    // Each row is sampled at its pixel centre yc = y + 0.5. An edge counts only when yc lies in
    // the half-open range between its ends, so a vertex shared by two edges counts once, and
    // horizontal edges never count or divide by zero. Sorted crossings are taken in pairs
    // (even-odd). A pixel is filled when its centre x + 0.5 lies between a pair: crossings 10.2
    // and 20.7 give ceil(9.7) = 10 to floor(20.2) = 20. paint is called once for each filled
    // pixel.
    void polygon(const std::vector<Pt>& points, const Paint& paint) {
        if (points.size() < 3) {
            return;
        }
        double top = points[0].y, bottom = points[0].y;
        for (const auto& p : points) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        const int y0 = std::max(0, static_cast<int>(std::floor(top)));
        // Only rows inside both the polygon's vertical extent and the canvas are scanned.
        const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(bottom)));
        std::vector<double> crossings;
        for (int y = y0; y <= y1; ++y) {
            const double yc = y + 0.5;
            crossings.clear();
            for (std::size_t i = 0; i < points.size(); ++i) {
                const Pt a = points[i];
                const Pt b = points[(i + 1) % points.size()];
                if ((a.y <= yc && yc < b.y) || (b.y <= yc && yc < a.y)) {
                    crossings.push_back(a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y));
                }
            }
            std::sort(crossings.begin(), crossings.end());
            for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
                const int xa = std::max(0, static_cast<int>(std::ceil(crossings[i] - 0.5)));
                const int xb =
                    std::min(width_ - 1, static_cast<int>(std::floor(crossings[i + 1] - 0.5)));
                for (int x = xa; x <= xb; ++x) {
                    set(x, y, paint(x, y));
                }
            }
        }
    }

    void fillCircle(double cx, double cy, double r, Rgb c) { ring(cx, cy, 0, r, c); }

    // Fills every pixel in the clipped bounding square whose centre lies at a distance from inner
    // to outer, both ends included. Two rings that share a radius both claim the boundary pixels,
    // and the one drawn later wins.
    void ring(double cx, double cy, double inner, double outer, Rgb c) {
        const int y0 = std::max(0, static_cast<int>(cy - outer));
        const int y1 = std::min(height_ - 1, static_cast<int>(cy + outer) + 1);
        const int x0 = std::max(0, static_cast<int>(cx - outer));
        const int x1 = std::min(width_ - 1, static_cast<int>(cx + outer) + 1);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d >= inner && d <= outer) {
                    set(x, y, c);
                }
            }
        }
    }

    void line(Pt a, Pt b, double width, Rgb c) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = std::hypot(dx, dy);
        if (length == 0) {
            return;
        }
        // (nx, ny) is the unit normal scaled to half the width. For a = (0, 0), b = (10, 0) and
        // width 2 it is (0, 1), giving a rectangle from y = -1 to y = 1 with square ends. A
        // zero-length segment has no normal, so nothing is drawn.
        const double nx = -dy / length * width / 2, ny = dx / length * width / 2;
        fillPolygon({{a.x + nx, a.y + ny},
                     {b.x + nx, b.y + ny},
                     {b.x - nx, b.y - ny},
                     {a.x - nx, a.y - ny}},
                    c);
    }

    // A centre line: long dash, gap, dot, gap.
    void centreLine(Pt a, Pt b, Rgb c) {
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
        // The pattern repeats every 30 px: an 18 px dash, then a 2 px dot from dash + 5 to dash +
        // 7. For a length of 40, the first period draws 0–18 and a dot at 23–25. The second draws
        // 30–40, and no dot, because 46 is not below 40.
        for (double s = 0; s < length; s += 30) {
            const double dash = std::min(s + 18, length);
            line({a.x + ux * s, a.y + uy * s}, {a.x + ux * dash, a.y + uy * dash}, 2, c);
            if (dash + 6 < length) {
                line({a.x + ux * (dash + 5), a.y + uy * (dash + 5)},
                     {a.x + ux * (dash + 7), a.y + uy * (dash + 7)}, 2, c);
            }
        }
    }

    // Encodes the whole buffer at the canvas size through encodePng.
    std::string png() const { return encodePng(width_, height_, rgb_); }

  private:
    int width_;
    int height_;
    // Three bytes per pixel, red, green, blue, with pixel (x, y) at offset (y * width + x) * 3.
    std::vector<std::uint8_t> rgb_;
};

// Palette shared by the motifs.
const Rgb kPaper{236, 239, 241};
const Rgb kSteel{144, 164, 174};
const Rgb kDarkSteel{69, 90, 100};
const Rgb kInk{38, 50, 56};
const Rgb kRed{229, 57, 53};
const Rgb kAmber{255, 194, 0};

// Section hatching: steel with thin diagonal lines.
Canvas::Paint hatched(Rgb base, Rgb lines) {
    // Pixels with (x + y) mod 14 equal to 0 or 1 take the line colour: 2 px diagonal stripes,
    // repeating every 14 px. polygon only paints clipped, non-negative coordinates, so the modulo
    // is never negative.
    return [base, lines](int x, int y) { return (x + y) % 14 < 2 ? lines : base; };
}

// A thread cut into the top of a bar, in section: crests at `crest`, roots `depth` lower, flat
// crests and roots `flat` wide (0 for a sharp V).
void threadMotif(Canvas& canvas, Box box, double pitch, double depth, double flat) {
    // The crests lie 30% of the way down the box, and the outline runs from the bottom-left corner
    // up to that line.
    const double crest = box.y + box.h * 0.3;
    std::vector<Pt> outline{{box.x, box.y + box.h}, {box.x, crest}};
    // Horizontal run of each flank, so one period is crest flat, falling flank, root flat, rising
    // flank. With pitch 64 and flat 10: crest 0–10, down to 32, root 32–42, back up at 64.
    const double flank = (pitch - 2 * flat) / 2;
    // Whole periods are added while they start inside the box, so the last one may reach past the
    // right edge before the outline returns to it.
    for (double x = box.x; x < box.x + box.w; x += pitch) {
        outline.push_back({x + flat, crest});
        outline.push_back({x + flat + flank, crest + depth});
        outline.push_back({x + flat + flank + flat, crest + depth});
        outline.push_back({x + pitch, crest});
    }
    outline.push_back({box.x + box.w, crest});
    outline.push_back({box.x + box.w, box.y + box.h});
    canvas.polygon(outline, hatched(kSteel, kDarkSteel));
    // The red centre line runs 12 px above the bottom of the box.
    canvas.centreLine({box.x, box.y + box.h - 12}, {box.x + box.w, box.y + box.h - 12}, kRed);
}

void shaftMotif(Canvas& canvas, Box box) {
    const double cy = box.y + box.h / 2;
    struct Step {
        double from, to, radius;
    };
    // Each step gives a start and end as fractions of the box width and a radius as a fraction of
    // its height. In the 600 × 240 picture the radii are 100.8, 76.8 and 52.8 px.
    const Step steps[] = {{0.05, 0.38, 0.42}, {0.38, 0.70, 0.32}, {0.70, 0.95, 0.22}};
    for (const auto& s : steps) {
        const double x0 = box.x + s.from * box.w, x1 = box.x + s.to * box.w;
        const double r = s.radius * box.h;
        // Each step is an octagon, a rectangle with its corners cut by min(8, r / 4). All three
        // shaft radii make this 8.
        const double chamfer = std::min(8.0, r / 4);
        canvas.polygon({{x0 + chamfer, cy - r},
                        {x1 - chamfer, cy - r},
                        {x1, cy - r + chamfer},
                        {x1, cy + r - chamfer},
                        {x1 - chamfer, cy + r},
                        {x0 + chamfer, cy + r},
                        {x0, cy + r - chamfer},
                        {x0, cy - r + chamfer}},
                       [cy, r](int, int y) {
                           // A cylinder in light from above: bright near the top third.
                           const double v = std::clamp((y + 0.5 - cy) / r, -1.0, 1.0);
                           // v runs from -1 at the top edge to +1 at the bottom. The light peaks
                           // at 1.0 where v = -0.35, is about 0.82 at the top and about 0.41 at
                           // the bottom.
                           const double light = 0.55 + 0.45 * std::cos((v + 0.35) * 1.4);
                           return mix(kDarkSteel, Rgb{224, 230, 233}, light);
                       });
    }
    canvas.centreLine({box.x, cy}, {box.x + box.w, cy}, kRed);
}

void insertMotif(Canvas& canvas, Box box) {
    const Pt c = box.at(0.5, 0.5);
    // half is 45% of the shorter side. It is the half-length of the long diagonal, and across, at
    // half * tan 40°, is the half-length of the short one. For 320 × 320: 144 and about 120.8 px.
    const double half = std::min(box.w, box.h) * 0.45;
    // An 80-degree rhombus: the long diagonal across, the short one 2 tan(40) shorter.
    const double along = half, across = half * std::tan(40 * std::numbers::pi / 180);
    const auto rhombus = [&](double grow) {
        return std::vector<Pt>{{c.x - along - grow, c.y},
                               {c.x, c.y - across - grow},
                               {c.x + along + grow, c.y},
                               {c.x, c.y + across + grow}};
    };
    // The ink copy is grown by 4 px at each vertex and drawn first, so a dark border stays visible
    // around the shaded rhombus painted over it.
    canvas.fillPolygon(rhombus(4), kInk);
    canvas.polygon(rhombus(0), [c, half](int x, int y) {
        // The shade darkens with distance from the centre and reaches the darker colour, d = 1, at
        // the left and right tips.
        const double d = std::hypot(x - c.x, y - c.y) / half;
        return mix(Rgb{120, 130, 140}, Rgb{60, 66, 74}, d);
    });
    canvas.ring(c.x, c.y, 0, half * 0.18, kPaper);
    canvas.ring(c.x, c.y, half * 0.18, half * 0.24, kInk);
    // The cutting corner, worn bright.
    canvas.fillPolygon(
        {{c.x - along, c.y}, {c.x - along + 30, c.y - 10}, {c.x - along + 30, c.y + 10}}, kAmber);
}

void gearMotif(Canvas& canvas, Box box, int teeth, Rgb colour) {
    const Pt c = box.at(0.5, 0.5);
    // For the 360 × 360 gear: tip radius 165.6, root about 139.1, bore 41.4 px.
    const double tip = std::min(box.w, box.h) * 0.46;
    const double root = tip * 0.84;
    const double bore = tip * 0.25;
    const int x0 = static_cast<int>(box.x), x1 = static_cast<int>(box.x + box.w);
    const int y0 = static_cast<int>(box.y), y1 = static_cast<int>(box.y + box.h);
    // Every pixel of the box is tested. Those beyond the tip or inside the bore are skipped, and
    // set clips anything off the canvas.
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const double dx = x + 0.5 - c.x, dy = y + 0.5 - c.y;
            const double r = std::hypot(dx, dy);
            if (r > tip || r < bore) {
                continue;
            }
            // The tooth's share of its pitch, narrowing from root to tip.
            const double phase = std::fmod(
                (std::atan2(dy, dx) + std::numbers::pi) * teeth / (2 * std::numbers::pi), 1.0);
            // phase is the pixel's angular position within one tooth pitch, from 0 to 1. Beyond
            // the root, a pixel is kept when phase is within half of 0.5, and half shrinks from
            // 0.25 at the root to 0.15 at the tip. Inside the root, every pixel is kept.
            const double half = r <= root ? 0.5 : 0.25 - 0.1 * (r - root) / (tip - root);
            // The keyway is a slot above the bore, since screen y grows downward. It is 0.6 of the
            // bore radius wide and reaches 1.3 times the bore radius.
            const bool keyway = dy < 0 && std::abs(dx) < bore * 0.3 && r < bore * 1.3;
            if (keyway || (r > root && std::abs(phase - 0.5) > half)) {
                continue;
            }
            // The colour darkens toward ink by up to 35% at the tip.
            canvas.set(x, y, mix(colour, kInk, r / tip * 0.35));
        }
    }
}

void chuckMotif(Canvas& canvas, Box box) {
    const Pt c = box.at(0.5, 0.5);
    // Layers: a body disc, an ink rim over the outer 14%, and a paper centre of radius 0.22 r.
    const double r = std::min(box.w, box.h) * 0.45;
    canvas.fillCircle(c.x, c.y, r, kDarkSteel);
    canvas.ring(c.x, c.y, r * 0.86, r, kInk);
    canvas.fillCircle(c.x, c.y, r * 0.22, kPaper);
    for (int k = 0; k < 3; ++k) {
        // Jaws sit at -90°, 30° and 150°. With y pointing down, the first one points straight up.
        // Each runs from 0.3 r to 0.8 r, with a 6 px amber strip at its inner end.
        const double a = -std::numbers::pi / 2 + k * 2 * std::numbers::pi / 3;
        const Pt from{c.x + std::cos(a) * r * 0.3, c.y + std::sin(a) * r * 0.3};
        const Pt to{c.x + std::cos(a) * r * 0.8, c.y + std::sin(a) * r * 0.8};
        canvas.line(from, to, r * 0.22, kSteel);
        canvas.line(from, {from.x + std::cos(a) * 6, from.y + std::sin(a) * 6}, r * 0.22, kAmber);
    }
}

void latheMotif(Canvas& canvas, Box box) {
    const auto rect = [&](double u0, double v0, double u1, double v1, Rgb c) {
        // Unit rectangle corners are mapped to the box, so every part scales with it.
        const Pt a = box.at(u0, v0), b = box.at(u1, v1);
        canvas.fillRect(a.x, a.y, b.x, b.y, c);
    };
    rect(0.04, 0.62, 0.96, 0.74, kDarkSteel);  // bed
    rect(0.08, 0.74, 0.14, 0.96, kInk);        // legs
    rect(0.86, 0.74, 0.92, 0.96, kInk);
    rect(0.04, 0.18, 0.24, 0.62, Rgb{0, 137, 123});    // headstock
    rect(0.24, 0.28, 0.28, 0.52, kInk);                // chuck
    rect(0.28, 0.37, 0.70, 0.43, Rgb{207, 216, 220});  // the work
    rect(0.46, 0.50, 0.56, 0.62, Rgb{0, 105, 92});     // carriage
    const Pt tool = box.at(0.50, 0.43);
    // The tool is drawn after the carriage and the work, so it overlaps both. Its size is in fixed
    // pixels and does not scale with the box.
    canvas.fillPolygon({{tool.x - 10, tool.y + 2},
                        {tool.x + 10, tool.y + 2},
                        {tool.x + 20, tool.y + 40},
                        {tool.x - 20, tool.y + 40}},
                       kAmber);
    rect(0.76, 0.30, 0.90, 0.62, Rgb{0, 137, 123});  // tailstock
    rect(0.70, 0.38, 0.76, 0.42, kInk);              // its quill
}

void chipMotif(Canvas& canvas, Box box) {
    const Pt c = box.at(0.5, 0.45);
    Pt last = c;
    for (int i = 1; i <= 240; ++i) {
        // An Archimedean spiral: t runs to 18 rad, and the radius grows in proportion to t,
        // stretched 1.3 times vertically. At 300 × 400 the last point is 140.4 px from the centre
        // across and 182.5 px vertically.
        const double t = i * 0.075;
        const double r = t * std::min(box.w, box.h) * 0.026;
        const Pt p{c.x + std::cos(t) * r, c.y + std::sin(t) * r * 1.3};
        // Each segment is thicker than the one before, from 6 to 16.8 px, and shifts from brown
        // toward orange as t / 18 grows.
        canvas.line(last, p, 6 + t * 0.6, mix(Rgb{121, 85, 72}, Rgb{255, 171, 64}, t / 18));
        last = p;
    }
}

std::string drawSubject(Subject subject) {
    switch (subject) {
        case Subject::ThreadSection: {
            Canvas canvas(480, 300, kPaper);
            threadMotif(canvas, {0, 0, 480, 300}, 48, 36, 0);
            return canvas.png();
        }
        case Subject::TrapezoidThread: {
            Canvas canvas(480, 300, Rgb{232, 245, 233});
            threadMotif(canvas, {0, 0, 480, 300}, 64, 32, 10);
            return canvas.png();
        }
        case Subject::SteppedShaft: {
            Canvas canvas(600, 240, kPaper);
            shaftMotif(canvas, {0, 0, 600, 240});
            return canvas.png();
        }
        case Subject::Insert: {
            Canvas canvas(320, 320, Rgb{255, 248, 225});
            insertMotif(canvas, {0, 0, 320, 320});
            return canvas.png();
        }
        case Subject::Gear: {
            Canvas canvas(360, 360, kPaper);
            gearMotif(canvas, {0, 0, 360, 360}, 24, kSteel);
            return canvas.png();
        }
        case Subject::Chuck: {
            Canvas canvas(300, 300, Rgb{227, 242, 253});
            chuckMotif(canvas, {0, 0, 300, 300});
            return canvas.png();
        }
        case Subject::Lathe: {
            Canvas canvas(1000, 420, kPaper);
            canvas.verticalGradient(Rgb{250, 250, 250}, Rgb{207, 216, 220});
            latheMotif(canvas, {0, 0, 1000, 420});
            return canvas.png();
        }
        case Subject::Chip: {
            Canvas canvas(300, 400, Rgb{250, 250, 250});
            chipMotif(canvas, {0, 0, 300, 400});
            return canvas.png();
        }
        case Subject::BannerLathe: {
            Canvas canvas(690, 280, kPaper);
            canvas.verticalGradient(Rgb{0, 77, 64}, Rgb{0, 150, 136});
            latheMotif(canvas, {40, 20, 610, 250});
            return canvas.png();
        }
        case Subject::BannerGear: {
            Canvas canvas(690, 280, kPaper);
            canvas.verticalGradient(Rgb{38, 50, 56}, Rgb{84, 110, 122});
            gearMotif(canvas, {60, 20, 240, 240}, 18, kAmber);
            gearMotif(canvas, {290, 70, 160, 160}, 12, kSteel);
            gearMotif(canvas, {470, 30, 200, 200}, 15, Rgb{255, 224, 130});
            return canvas.png();
        }
        case Subject::BannerThread: {
            Canvas canvas(690, 280, kPaper);
            canvas.verticalGradient(Rgb{255, 236, 179}, Rgb{255, 193, 7});
            threadMotif(canvas, {0, 60, 690, 220}, 60, 40, 12);
            return canvas.png();
        }
    }
    // Reached only for a value outside the listed enumerators, giving an empty picture.
    return {};
}

}  // namespace

// The first caller for a subject draws it while holding the lock, so concurrent callers wait
// instead of drawing it twice. The returned reference stays valid because map nodes never move and
// entries are never erased.
const std::string& draw(Subject subject) {
    static std::mutex mutex;
    static std::map<Subject, std::string> drawn;
    std::lock_guard lock(mutex);
    auto it = drawn.find(subject);
    if (it == drawn.end()) {
        it = drawn.emplace(subject, drawSubject(subject)).first;
    }
    return it->second;
}

std::string drawThreadPass(int step, int steps) {
    static std::mutex mutex;
    static std::map<std::pair<int, int>, std::string> drawn;
    std::lock_guard lock(mutex);
    // operator[] inserts an empty string for a new key, and an empty string is what marks it as
    // not drawn yet.
    auto& png = drawn[{step, steps}];
    if (png.empty()) {
        Canvas canvas(240, 150, kPaper);
        // Depth grows linearly, to 24 px at the last step; for example, step 3 of 6 gives 12. A
        // steps value below 1 is treated as 1. threadMotif is given at least 1 px, so step 0 still
        // draws a shallow thread.
        const double depth = 24.0 * step / std::max(1, steps);
        threadMotif(canvas, {0, 0, 240, 150}, 30, std::max(depth, 1.0), 0);
        // The tool above the groove it cuts.
        const double tipY = 150 * 0.3 + depth;
        canvas.fillPolygon({{105, tipY - 40}, {135, tipY - 40}, {120, tipY}}, kAmber);
        png = canvas.png();
    }
    // Returned by value, unlike draw.
    return png;
}

}  // namespace devserver::pictures
