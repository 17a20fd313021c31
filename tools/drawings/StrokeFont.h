#pragma once

#include <string_view>
#include <vector>

#include "Raster.h"

namespace drawings {

// Text set in our own stroke font: ASCII letters and digits, a few signs (. , - + = ( ) / : °
// × ±) and the Greek letters α β δ Δ θ π φ. A "_" sets the rest of the word (up to a blank) as a
// subscript: "z_s", "θ_1", "P_0".
struct Lettering {
    std::vector<Path> strokes;  // the top-left corner of the capitals at (0, 0)
    double width = 0;           // advance of the whole text
    double capHeight = 0;       // the size asked for
    double strokeWidth = 0;     // the pen that suits the size and weight
};

// Lays `utf8` out with capitals `size` points high; `weight` is the pen's width as a share of
// the size. Throws std::invalid_argument for a character the font lacks or broken UTF-8.
Lettering letter(std::string_view utf8, double size, double weight);

}  // namespace drawings
