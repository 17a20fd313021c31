#pragma once

#include <istream>
#include <stdexcept>

#include "Raster.h"

namespace drawings {

// A sketch: a small text source of lines, shapes, dimensions and labels, in points, y down.
// One command a line; "# " starts a comment; texts are in double quotes; colours are #RRGGBB
// or #RRGGBBAA.
//
//   canvas W H [COLOUR|clear]      the picture's size (first command; white by default)
//   pen COLOUR WIDTH [ON OFF ...]  the pen of what follows (texts and arrowheads take its
//                                  colour), dashed when a pattern is given
//   weight SHARE                   text pen width as a share of the text size (0.12)
//   halo COLOUR|none               a band behind texts that keeps them clear of lines
//   line X Y X Y ...               a polyline
//   outline SHAPE                  a shape's edge
//   fill COLOUR SHAPE              a shape's area
//   hatch SPACING ANGLE SHAPE      section lines across a shape (a mirror keeps their angle)
//   arc CX CY R FROM TO            degrees, anticlockwise from +x
//   arrow X1 Y1 X2 Y2              a line with its head at the second point
//   leader X1 Y1 X2 Y2 TEXT        an arrow to the first point, the text past the second
//   dim X1 Y1 X2 Y2 OFFSET TEXT [SHIFT]
//                                  a dimension of the two points, its line OFFSET to the left
//                                  of the way from the first to the second point, the text
//                                  outside it, moved SHIFT along it
//   angle CX CY R FROM TO TEXT     an angular dimension
//   text X Y SIZE l|c|r TEXT       capitals SIZE high, centred on Y, aligned on X
//   repeat N DX DY COMMAND         the command N times, moved by DX DY each time
//   mirror Y COMMAND               the command and its mirror image about the line y = Y
//   rotate CX CY DEGREES COMMAND   the command turned about (CX, CY), anticlockwise as seen
//   frames N                       an animation of N pictures, numbered from 0
//   turn CX CY DEGREES COMMAND     the command turned about (CX, CY) by DEGREES times the
//                                  number of the picture being drawn
//
// Turned and mirrored commands keep their texts upright and their hatching's direction.
// Shapes: "rect X Y W H [RADIUS]", "circle CX CY R", "poly X Y X Y ...".
class SketchError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Draws picture `frame` of the source at `scale` pixels a point. Throws SketchError naming the
// line at fault.
Canvas render(std::istream& source, double scale, int frame = 0);
// How many pictures the source draws: its "frames" count, else 1.
int frameCount(std::istream& source);

}  // namespace drawings
