/*
 * Turns UTF-8 text into pen strokes of a built-in stroke font. letter decodes the text one code
 * point at a time and finds each one's glyph in a fixed table. trace then parses the glyph's path
 * string into polylines, scaled from the 10-unit grid to the asked size and placed at the running
 * pen position. An underscore switches to smaller, lowered glyphs until the next blank. Broken
 * text or a missing glyph throws std::invalid_argument, and an unreadable glyph path throws
 * std::logic_error.
 */
#include "StrokeFont.h"

#include <cmath>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>

namespace drawings {

namespace {

// Glyphs are drawn on a grid whose capitals are 10 high: y runs down, the capitals' top is 0,
// the x-height's top 3, the baseline 10 and the descender 13. A glyph is a small path language:
// "M x y" starts a stroke, "L x y" draws to a point, "A cx cy rx ry from to" draws an elliptic
// arc (degrees, clockwise on screen as the angle grows) joined to the stroke in progress.
struct Glyph {
    char32_t code;
    // Width in grid units, without the kSpacing that letter adds after every glyph, so '.' and
    // 'i', with 0, still move the pen 2 grid units.
    double advance;
    const char* path;
};

constexpr double kGrid = 10;    // the capitals' height in grid units
constexpr double kSpacing = 2;  // between two glyphs, grid units
constexpr double kBlank = 4;    // a blank's advance
// Subscript glyphs are this share of the full size.
constexpr double kSubscript = 0.68;
// Grid units, at full size, that a subscript's baseline sits below the text's baseline.
constexpr double kSubscriptDrop = 3.5;

// find scans this in order, so the first entry for a code wins. A path that opens with A needs no
// M, because trace starts a stroke whenever none is open; later A and L commands extend the stroke
// in progress.
constexpr Glyph kGlyphs[] = {
    {'0', 6, "A3 5 3 5 0 360"},
    {'1', 4, "M0.5 2L3 0L3 10"},
    {'2', 6, "A3 3 3 3 190 390L0 10L6 10"},
    {'3', 6, "A3 2.6 2.8 2.6 200 450A3 7.4 3 2.6 270 520"},
    {'4', 6.5, "M4.8 10L4.8 0L0 7.2L6.5 7.2"},
    {'5', 6, "M5.6 0L1 0L0.5 4.6A3 6.8 3 3.2 225 510"},
    {'6', 6, "A3 6.8 3 3.2 0 360M0 6.8A6 6.8 6 6.8 180 250"},
    {'7', 6, "M0 0L6 0L2 10"},
    {'8', 6, "A3 2.5 2.6 2.5 0 360M6 7.4A3 7.4 3 2.6 0 360"},
    {'9', 6, "A3 3.2 3 3.2 0 360M6 3.2A0 3.2 6 6.8 0 70"},
    {'A', 7, "M0 10L3.5 0L7 10M1.3 6.5L5.7 6.5"},
    {'B', 6.3, "M0 10L0 0L3.6 0A3.6 2.5 2.5 2.5 270 450L0 5M3.6 5A3.6 7.5 2.7 2.5 270 450L0 10"},
    {'C', 7.2, "A4 5 4 5 40 320"},
    {'D', 7, "M0 0L0 10L2.5 10A2.5 5 4.5 5 90 -90L0 0"},
    {'E', 6, "M6 0L0 0L0 10L6 10M0 5L4.5 5"},
    {'F', 6, "M6 0L0 0L0 10M0 5L4.5 5"},
    {'G', 7.8, "A4 5 4 5 325 20L7.8 5.5L4.5 5.5"},
    {'H', 6.5, "M0 0L0 10M6.5 0L6.5 10M0 5L6.5 5"},
    {'I', 3, "M0 0L3 0M1.5 0L1.5 10M0 10L3 10"},
    {'J', 5, "M5 0L5 7.5A2.5 7.5 2.5 2.5 0 180"},
    {'K', 6.5, "M0 0L0 10M6 0L0 6.5M2 4.5L6.5 10"},
    {'L', 5.5, "M0 0L0 10L5.5 10"},
    {'M', 8, "M0 10L0 0L4 7L8 0L8 10"},
    {'N', 6.5, "M0 10L0 0L6.5 10L6.5 0"},
    {'O', 8, "A4 5 4 5 0 360"},
    {'P', 6.3, "M0 10L0 0L3.5 0A3.5 2.75 2.75 2.75 270 450L0 5.5"},
    {'Q', 8, "A4 5 4 5 0 360M4.8 7.2L8 10.5"},
    {'R', 6.3, "M0 10L0 0L3.5 0A3.5 2.75 2.75 2.75 270 450L0 5.5M3.2 5.5L6.3 10"},
    {'S', 6, "A3 2.6 2.9 2.6 -20 -270A3 7.45 3 2.55 -90 150"},
    {'T', 7, "M0 0L7 0M3.5 0L3.5 10"},
    {'U', 6, "M0 0L0 6.5A3 6.5 3 3.5 180 0L6 0"},
    {'V', 7, "M0 0L3.5 10L7 0"},
    {'W', 9, "M0 0L2.2 10L4.5 2L6.8 10L9 0"},
    {'X', 6.5, "M0 0L6.5 10M6.5 0L0 10"},
    {'Y', 7, "M0 0L3.5 5L7 0M3.5 5L3.5 10"},
    {'Z', 6.5, "M0 0L6.5 0L0 10L6.5 10"},
    {'a', 5.6, "A2.8 6.5 2.8 3.5 0 360M5.6 3L5.6 10"},
    {'b', 5.6, "M0 0L0 10M5.6 6.5A2.8 6.5 2.8 3.5 0 360"},
    {'c', 5.4, "A2.9 6.5 2.9 3.5 40 320"},
    {'d', 5.6, "M5.6 0L5.6 10M5.6 6.5A2.8 6.5 2.8 3.5 0 360"},
    {'e', 5.6, "M0 6.5L5.6 6.5A2.8 6.5 2.8 3.5 0 -310"},
    {'f', 4, "M4.2 0.3A3 2 1.5 2 -60 -180L1.5 10M0 3.4L4 3.4"},
    {'g', 5.6, "M5.6 3L5.6 11A2.8 11 2.8 2 0 160M5.6 6.5A2.8 6.5 2.8 3.5 0 360"},
    {'h', 5.6, "M0 0L0 10M0 5.8A2.8 5.8 2.8 2.8 180 360L5.6 10"},
    {'i', 0, "M0 3L0 10M0 0.7L0 0.8"},
    {'j', 1.5, "M1.5 3L1.5 11.5A0 11.5 1.5 1.5 0 135M1.5 0.7L1.5 0.8"},
    {'k', 5.3, "M0 0L0 10M5 3L0 7.5M1.8 6L5.3 10"},
    {'l', 2, "M0 0L0 8.5A1.5 8.5 1.5 1.5 180 90"},
    {'m', 8, "M0 3L0 10M0 5A2 5 2 2 180 360L4 10M4 5A6 5 2 2 180 360L8 10"},
    {'n', 5.6, "M0 3L0 10M0 5.8A2.8 5.8 2.8 2.8 180 360L5.6 10"},
    {'o', 5.8, "A2.9 6.5 2.9 3.5 0 360"},
    {'p', 5.6, "M0 3L0 13M5.6 6.5A2.8 6.5 2.8 3.5 0 360"},
    {'q', 5.6, "M5.6 3L5.6 13M5.6 6.5A2.8 6.5 2.8 3.5 0 360"},
    {'r', 4, "M0 3L0 10M0 6A3 6 3 3 180 290"},
    {'s', 5.2, "A2.6 4.75 2.4 1.75 -20 -270A2.6 8.25 2.6 1.75 -90 150"},
    {'t', 4, "M1.5 0.8L1.5 8.5A3 8.5 1.5 1.5 180 90M0 3.2L4 3.2"},
    {'u', 5.6, "M0 3L0 7.2A2.8 7.2 2.8 2.8 180 0M5.6 3L5.6 10"},
    {'v', 5.6, "M0 3L2.8 10L5.6 3"},
    {'w', 8, "M0 3L1.9 10L4 4.5L6.1 10L8 3"},
    {'x', 5.4, "M0 3L5.4 10M5.4 3L0 10"},
    {'y', 5.8, "M0 3L2.9 10M5.8 3L1.8 13"},
    {'z', 5.4, "M0 3L5.4 3L0 10L5.4 10"},
    {'.', 0, "M0 9.9L0 10"},
    {',', 0.5, "M0.5 9.6L-0.3 11.6"},
    {'-', 4, "M0 6L4 6"},
    {'+', 6, "M0 5.5L6 5.5M3 2.5L3 8.5"},
    {'=', 6, "M0 4.3L6 4.3M0 6.9L6 6.9"},
    {'(', 2, "A3.5 5 3.5 6.5 -120 -240"},
    {')', 2, "A-1.5 5 3.5 6.5 -60 60"},
    {'/', 5, "M0 11L5 -1"},
    {':', 0, "M0 3.9L0 4M0 9.9L0 10"},
    {U'°', 3.2, "A1.6 1.6 1.6 1.6 0 360"},
    {U'×', 5, "M0 3.5L5 8.5M5 3.5L0 8.5"},
    {U'±', 6, "M0 4L6 4M3 1L3 7M0 9.5L6 9.5"},
    {U'α', 6.4, "A2.7 6.5 2.7 3.5 0 360M5.4 6.5L6.4 3M5.4 6.5L6.4 10"},
    {U'β', 5.3, "M0 13L0 2.5A2.3 2.5 2.3 2.5 180 450A2.5 7.5 2.8 2.5 270 450L0 10"},
    {U'δ', 5.6, "M4.8 0.2L1.2 0.2L3.6 3.6A2.8 7 2.8 3 -70 290"},
    {U'Δ', 7.5, "M0 10L3.75 0L7.5 10L0 10"},
    {U'θ', 6, "A3 5 3 5 0 360M0 5L6 5"},
    {U'π', 6.4, "M0 3.2L6.4 3.2M1.8 3.2L1.4 10M4.8 3.2L5 10"},
    {U'φ', 6.4, "A3.2 6.5 3.2 3.5 0 360M3.2 1L3.2 13"},
};

// Linear search; nullptr for a code point the font lacks, which letter turns into an exception.
const Glyph* find(char32_t code) {
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.code == code) {
            return &glyph;
        }
    }
    return nullptr;
}

// The strokes of a glyph path, scaled by `unit` and moved by (dx, dy).
void trace(const char* source, double unit, double dx, double dy, std::vector<Path>& out) {
    std::istringstream in(source);
    // The classic locale makes the numbers read the same whatever the global locale is.
    in.imbue(std::locale::classic());
    auto at = [&](double x, double y) { return Point{dx + x * unit, dy + y * unit}; };
    char op = 0;
    bool open = false;  // a stroke of this glyph is in progress
    // Each round reads one command letter; operator>> skips blanks, and the loop ends at the
    // string's end.
    while (in >> op) {
        // Only M or the glyph's first command starts a new polyline, since `open` is never reset
        // within a glyph.
        if (op == 'M' || !open) {
            out.emplace_back();
            open = true;
        }
        if (op == 'M' || op == 'L') {
            double x = 0, y = 0;
            in >> x >> y;
            out.back().push_back(at(x, y));
        } else if (op == 'A') {
            double cx = 0, cy = 0, rx = 0, ry = 0, from = 0, to = 0;
            in >> cx >> cy >> rx >> ry >> from >> to;
            // About one segment per 8 degrees, never fewer than 4: a full 0 to 360 circle gets 45
            // segments, 46 points.
            const int steps = std::max(4, static_cast<int>(std::abs(to - from) / 8));
            for (int i = 0; i <= steps; ++i) {
                const double a = (from + (to - from) * i / steps) * std::numbers::pi / 180;
                // y grows downwards, so a growing angle moves clockwise on screen; a path with
                // from > to, as in 'S', runs the other way.
                out.back().push_back(at(cx + rx * std::cos(a), cy + ry * std::sin(a)));
            }
        } else {
            in.setstate(std::ios::failbit);
        }
        if (!in) {
            // A missing number or an unknown letter fails here as std::logic_error, unlike the
            // std::invalid_argument that letter throws for bad text.
            throw std::logic_error(std::string("bad glyph path: ") + source);
        }
    }
}

// The next code point of `text` from `i`, which it moves past it.
char32_t decode(std::string_view text, size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    // Only one- to three-byte sequences are read; four-byte leads and stray continuation bytes
    // give -1 and throw, as does a sequence cut off by the text's end.
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : -1;
    if (extra < 0 || i + extra > text.size()) {
        throw std::invalid_argument("text is not UTF-8");
    }
    char32_t code = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : (lead & 0x0F);
    while (extra-- > 0) {
        const auto next = static_cast<unsigned char>(text[i++]);
        if ((next >> 6) != 0x2) {
            throw std::invalid_argument("text is not UTF-8");
        }
        // E.g. '°' is C2 B0: 0xC2 & 0x1F = 0x02, then (0x02 << 6) | (0xB0 & 0x3F) = 0xB0.
        code = (code << 6) | (next & 0x3F);
    }
    return code;
}

}  // namespace

Lettering letter(std::string_view utf8, double size, double weight) {
    Lettering out;
    out.capHeight = size;
    // A size of 10 with weight 0.12 gives a 1.2-point pen.
    out.strokeWidth = size * weight;
    const double unit = size / kGrid;
    double x = 0;
    bool subscript = false;
    for (size_t i = 0; i < utf8.size();) {
        const char32_t code = decode(utf8, i);
        // The underscore itself draws nothing and takes no space; repeating it changes nothing.
        if (code == '_') {
            subscript = true;
            continue;
        }
        // Chosen before the blank test, yet a blank always advances at full size.
        const double scale = subscript ? unit * kSubscript : unit;
        if (code == ' ') {
            subscript = false;
            x += kBlank * unit;
            continue;
        }
        const Glyph* glyph = find(code);
        if (!glyph) {
            throw std::invalid_argument("the font has no glyph for U+" +
                                        std::to_string(static_cast<unsigned>(code)) + " in \"" +
                                        std::string(utf8) + "\"");
        }
        // For size 10 (unit 1, scale 0.68) the glyph is moved down 3.5 + 10 × 0.32 = 6.7, so its
        // baseline lands at 6.7 + 6.8 = 13.5, which is 3.5 below the full-size baseline at 10.
        const double drop = subscript ? kSubscriptDrop * unit : 0;
        // A subscript keeps the baseline of its capitals lowered by `drop`.
        trace(glyph->path, scale, x, drop + kGrid * (unit - scale), out.strokes);
        // The pen moves past the glyph and the gap after it, both at the glyph's own scale.
        x += (glyph->advance + kSpacing) * scale;
    }
    // Drops the gap after the last glyph; e.g. "A1" at size 10 runs 9 + 6 = 15, width 13. Empty
    // text gives 0.
    out.width = std::max(0.0, x - kSpacing * unit);
    return out;
}

}  // namespace drawings
