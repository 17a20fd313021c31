/*
 * Runs a line-based drawing language onto a Canvas. render hands each source line to a Sketcher,
 * which tokenizes the line and runs one command. "repeat", "mirror", "rotate" and "turn" prefix
 * another command and run the rest of the line under a composed Placement, which Args applies to
 * every point it reads. Any drawing before "canvas" throws; pen, weight and halo set state for
 * later commands. render takes a frame number that "turn" multiplies its angle by, and errors
 * leave as SketchError prefixed with the line number.
 */
#include "Sketch.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "StrokeFont.h"

namespace drawings {

namespace {

// Sizes of the marks drawn for dimensions and labels, in the sketch's points; kHaloWidth is the
// width the halo adds on each side of a text's strokes.
constexpr double kArrowLength = 5;
constexpr double kArrowHalfWidth = 1.6;
constexpr double kExtensionGap = 1.5;   // between a measured point and its extension line
constexpr double kExtensionPast = 2;    // of the extension line past the dimension line
constexpr double kTextGap = 3.5;        // between a dimension line and its text
constexpr double kDimensionText = 7.5;  // capitals of dimension texts
constexpr double kHaloWidth = 2.5;

struct Token {
    std::string text;
    bool quoted = false;
};

// Splits on whitespace. Double-quoted text becomes one token, without escapes, ending at the next
// quote. For example, text 10 20 8 c "a b" # note gives five words and the quoted a b.
std::vector<Token> tokenize(const std::string& line) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
        } else if (line[i] == '#' && (i + 1 == line.size() ||
                                      std::isspace(static_cast<unsigned char>(line[i + 1])))) {
            // "#" starts a comment only when a space or the line's end follows it, so colour words
            // such as #ff0000 stay words.
            break;  // a comment
        } else if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                throw SketchError("unterminated text");
            }
            // The quotes are dropped and the token is flagged, so word() rejects it and text()
            // accepts nothing else.
            tokens.push_back({line.substr(i + 1, end - i - 1), true});
            i = end + 1;
        } else {
            size_t end = i;
            while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) {
                ++end;
            }
            tokens.push_back({line.substr(i, end - i), false});
            i = end;
        }
    }
    return tokens;
}

// x' = a x + c y + dx, y' = b x + d y + dy: the moves of "repeat", "mirror", "rotate" and
// "turn", composed. Only translations, turns and the mirror about a horizontal line occur, so the
// linear part is always a rotation, possibly after a flip of y.
struct Placement {
    // The identity by default; Args applies it to every point read.
    double a = 1, b = 0, c = 0, d = 1;
    double dx = 0, dy = 0;

    static Placement translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    // y' = 2 axis - y.
    static Placement mirror(double axis) { return {1, 0, 0, -1, 0, 2 * axis}; }
    // Anticlockwise as seen (y runs down) about the centre.
    static Placement rotation(Point centre, double degrees) {
        // The offsets keep the centre fixed. Turning 90 degrees about (0, 0) sends (1, 0) to (0,
        // -1), which is up on the screen.
        const double r = degrees * std::numbers::pi / 180;
        const double cs = std::cos(r), sn = std::sin(r);
        return {cs,
                -sn,
                sn,
                cs,
                centre.x - (cs * centre.x + sn * centre.y),
                centre.y - (-sn * centre.x + cs * centre.y)};
    }

    Point operator()(Point p) const { return {a * p.x + c * p.y + dx, b * p.x + d * p.y + dy}; }
    // This placement applied after `inner`.
    Placement after(const Placement& inner) const {
        // A matrix product with the inner placement applied first, so place.after(translation)
        // moves a point in the sketch's own coordinates before the outer moves apply.
        return {a * inner.a + c * inner.b,        b * inner.a + d * inner.b,
                a * inner.c + c * inner.d,        b * inner.c + d * inner.d,
                a * inner.dx + c * inner.dy + dx, b * inner.dx + d * inner.dy + dy};
    }
    // -1 when the placement mirrors, which turns the sense of angles and sides.
    double flip() const { return a * d - b * c < 0 ? -1 : 1; }
    // The angle, in degrees anticlockwise as seen, that the direction +x is turned to.
    double turned() const { return std::atan2(-b, a) * 180 / std::numbers::pi; }
};

Point add(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}
Point sub(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}
Point mul(Point a, double k) {
    return {a.x * k, a.y * k};
}
double dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y;
}
double norm(Point a) {
    return std::hypot(a.x, a.y);
}

// A screen direction from an angle in degrees, anticlockwise from +x as seen (y runs down).
Point direction(double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    // The sine is negated because y runs down the screen.
    return {std::cos(a), -std::sin(a)};
}

Path arcPoints(Point centre, double radius, double from, double to) {
    // One step per 3 degrees, between 8 and 720 steps, and steps + 1 points so that both ends are
    // included: a quarter arc gets 30 steps, a full circle 120.
    const int steps = static_cast<int>(std::clamp(std::abs(to - from) / 3, 8.0, 720.0));
    Path path;
    for (int i = 0; i <= steps; ++i) {
        path.push_back(add(centre, mul(direction(from + (to - from) * i / steps), radius)));
    }
    return path;
}

// Holds the canvas and the pen, weight and halo state across lines; a line only changes this state
// through its command.
class Sketcher {
  public:
    Sketcher(double scale, int frame) : scale_(scale), frame_(frame) {}

    void line(const std::string& text) {
        const auto tokens = tokenize(text);
        if (!tokens.empty()) {
            run(tokens, 0, Placement{});
        }
    }

    Canvas finish() {
        if (!canvas_) {
            throw SketchError("no canvas");
        }
        // Throws when the source never made a canvas.
        return std::move(*canvas_);
    }

  private:
    // Reads the arguments of one command, checking their count and kinds.
    class Args {
      public:
        Args(const std::vector<Token>& tokens, size_t first, const Placement& place)
            : tokens_(tokens), next_(first), place_(place) {}

        bool more() const { return next_ < tokens_.size(); }
        // The next argument when it is this word, which it then takes.
        bool take(const std::string& keyword) {
            if (more() && !tokens_[next_].quoted && tokens_[next_].text == keyword) {
                ++next_;
                return true;
            }
            return false;
        }
        const std::string& word() {
            if (!more() || tokens_[next_].quoted) {
                // next_ is at least 1 here, since arguments start after the command token, so the
                // previous token always exists.
                throw SketchError("expected a word after \"" + tokens_[next_ - 1].text + "\"");
            }
            return tokens_[next_++].text;
        }
        double number() {
            const std::string& s = word();
            double value = 0;
            // The whole token must parse, and infinities and NaN are refused; from_chars takes no
            // leading '+' or spaces.
            const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
            if (error != std::errc{} || end != s.data() + s.size() || !std::isfinite(value)) {
                throw SketchError("not a number: \"" + s + "\"");
            }
            return value;
        }
        Point point() {
            const double x = number();
            const double y = number();
            // Points are placed as they are read, so every drawing helper works in canvas
            // coordinates.
            return place_({x, y});
        }
        // -1 under a mirror, which turns angles and the sides of dimensions with it.
        double flip() const { return place_.flip(); }
        // An angle of the sketch as it comes out: mirrored, then turned.
        double angle(double degrees) const { return degrees * place_.flip() + place_.turned(); }
        std::string text() {
            if (!more() || !tokens_[next_].quoted) {
                throw SketchError("expected a text in double quotes");
            }
            return tokens_[next_++].text;
        }
        Colour colour() {
            const std::string& s = word();
            // Accepts #rrggbb or #rrggbbaa. The short form gets alpha FF appended: #FF8000 becomes
            // 0xFF8000FF, so r is 1, g is 128/255, b is 0 and a is 1.
            const bool ok = s.size() == 7 || s.size() == 9;
            unsigned value = 0;
            if (!ok || s[0] != '#' ||
                std::from_chars(s.data() + 1, s.data() + s.size(), value, 16).ptr !=
                    s.data() + s.size()) {
                throw SketchError("not a colour: \"" + s + "\"");
            }
            if (s.size() == 7) {
                value = (value << 8) | 0xFF;
            }
            return {(value >> 24) / 255.0, ((value >> 16) & 0xFF) / 255.0,
                    ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
        }
        Path shape() {
            const std::string& kind = word();
            if (kind == "rect") {
                const double x = number(), y = number(), w = number(), h = number();
                // The corner radius is optional and is clamped to half the shorter side.
                const double r = more() ? std::clamp(number(), 0.0, std::min(w, h) / 2) : 0;
                Path ring;
                const Point corners[] = {
                    {x + w - r, y + r}, {x + w - r, y + h - r}, {x + r, y + h - r}, {x + r, y + r}};
                for (int i = 0; i < 4; ++i) {
                    // The corners are visited top-right, bottom-right, bottom-left, then top-left,
                    // each with a quarter arc going clockwise as seen; with r = 0 only the four
                    // corner points are used.
                    const Path bend = arcPoints(corners[i], r, 90 - 90 * i, -90 * i);
                    for (const Point& p : r > 0 ? bend : Path{corners[i]}) {
                        ring.push_back(place_(p));
                    }
                }
                return ring;
            }
            if (kind == "circle") {
                const Point c = point();
                const double r = number();
                // A radius needs no placing, since the moves only translate, rotate or mirror, and
                // arcs are drawn around the placed centre.
                Path ring = arcPoints(c, r, 0, 360);
                // The last arc point repeats the first, and rings close themselves, so it is
                // dropped.
                ring.pop_back();
                return ring;
            }
            if (kind == "poly") {
                Path ring;
                while (more()) {
                    // Takes every remaining pair of numbers; an odd count throws when a y is
                    // missing.
                    ring.push_back(point());
                }
                if (ring.size() < 3) {
                    throw SketchError("a polygon needs three points");
                }
                return ring;
            }
            throw SketchError("unknown shape \"" + kind + "\"");
        }
        void end() const {
            if (more()) {
                throw SketchError("too many arguments");
            }
        }

      private:
        const std::vector<Token>& tokens_;
        size_t next_;
        Placement place_;
    };

    Canvas& canvas() {
        if (!canvas_) {
            throw SketchError("the first command must be \"canvas\"");
        }
        return *canvas_;
    }

    // Applies the current dash pattern to each path and strokes all the pieces in one canvas call,
    // so their overlaps blend only once.
    void stroke(const std::vector<Path>& paths) {
        std::vector<Path> pieces;
        for (const auto& path : paths) {
            for (auto& piece : dash_.empty() ? std::vector<Path>{path} : dashed(path, dash_)) {
                pieces.push_back(std::move(piece));
            }
        }
        canvas().stroke(pieces, width_, colour_);
    }

    void arrowHead(Point tip, Point towards) {
        // The direction is normalised with a floor on its length, so a zero vector cannot divide
        // by zero.
        const Point d = mul(towards, 1 / std::max(norm(towards), 1e-9));
        const Point n{-d.y, d.x};
        const Point base = sub(tip, mul(d, kArrowLength));
        canvas().fill(
            {{tip, add(base, mul(n, kArrowHalfWidth)), sub(base, mul(n, kArrowHalfWidth))}},
            colour_);
    }

    // The font's invalid_argument becomes a SketchError, so render adds the line number to it.
    Lettering typeset(const std::string& text, double size) const {
        try {
            return letter(text, size, weight_);
        } catch (const std::invalid_argument& e) {
            throw SketchError(e.what());
        }
    }

    // A text whose box has its centre at `centre`; `size` is the capitals' height.
    void label(const std::string& text, Point centre, double size, char align = 'c') {
        // 'l' puts the left edge at centre.x and 'r' the right edge; every stroke is shifted by
        // that left edge and by centre.y - size / 2.
        Lettering lettering = typeset(text, size);
        const double left = align == 'l'   ? centre.x
                            : align == 'r' ? centre.x - lettering.width
                                           : centre.x - lettering.width / 2;
        for (auto& stroke : lettering.strokes) {
            for (Point& p : stroke) {
                p = add(p, {left, centre.y - size / 2});
            }
        }
        // The halo is stroked first and wider in its own colour, so the text sits on a band of it.
        if (halo_) {
            canvas().stroke(lettering.strokes, lettering.strokeWidth + 2 * kHaloWidth, *halo_);
        }
        canvas().stroke(lettering.strokes, lettering.strokeWidth, colour_);
    }

    // Where a text of this size goes beside `anchor`, on the side `outward` points to.
    Point besides(const std::string& text, double size, Point anchor, Point outward) {
        const double width = typeset(text, size).width;
        // This is half the text box measured along outward. Pointing up, (0, -1), the centre goes
        // kTextGap + size / 2 above the anchor; pointing right, it goes kTextGap + width / 2 to
        // the right.
        const double extent = std::abs(outward.x) * width / 2 + std::abs(outward.y) * size / 2;
        return add(anchor, mul(outward, kTextGap + extent));
    }

    void dimension(Point a, Point b, double offset, const std::string& text, double shift) {
        const Point along = sub(b, a);
        const double length = norm(along);
        if (length <= 0) {
            throw SketchError("a dimension of two equal points");
        }
        const Point d = mul(along, 1 / length);
        // For a to b running right, n is (0, -1): up on the screen, so a positive offset puts the
        // dimension line above.
        const Point n{d.y, -d.x};  // left of the way from a to b, as seen
        const Point side = mul(n, offset < 0 ? -1 : 1);
        const Point da = add(a, mul(n, offset)), db = add(b, mul(n, offset));
        // Extension lines start kExtensionGap from each measured point and run kExtensionPast
        // beyond the dimension line, and they are left out when the offset is no larger than that
        // gap.
        if (std::abs(offset) > kExtensionGap) {
            stroke({{add(a, mul(side, kExtensionGap)), add(da, mul(side, kExtensionPast))},
                    {add(b, mul(side, kExtensionGap)), add(db, mul(side, kExtensionPast))}});
        }
        // The threshold is 2 * 5 + 2 = 12 points: room for both heads with a little line between
        // them.
        if (length >= 2 * kArrowLength + 2) {
            stroke({{da, db}});
            arrowHead(da, mul(d, -1));
            arrowHead(db, d);
        } else {  // too short for the heads inside: they point in from outside
            // The line runs 9 points past each end, and the heads point inward at the measured
            // points.
            stroke({{sub(da, mul(d, kArrowLength + 4)), add(db, mul(d, kArrowLength + 4))}});
            arrowHead(da, d);
            arrowHead(db, mul(d, -1));
        }
        // The text sits at the midpoint, moved along the line by shift, on the side away from the
        // measured points.
        const Point middle = add(mul(add(da, db), 0.5), mul(d, shift));
        label(text, besides(text, kDimensionText, middle, side), kDimensionText);
    }

    void angular(Point c, double r, double from, double to, const std::string& text) {
        stroke({arcPoints(c, r, from, to)});
        // sense lets an arc run either way, so both heads still point out past the arc's ends.
        const double sense = to > from ? 1 : -1;
        auto tangent = [&](double a, double s) {
            const Point radial = direction(a);
            // For angle 0 this gives (0, -1): the direction in which the angle grows on the
            // screen.
            return Point{radial.y * s, -radial.x * s};  // anticlockwise as seen, times s
        };
        arrowHead(add(c, mul(direction(from), r)), mul(tangent(from, sense), -1));
        arrowHead(add(c, mul(direction(to), r)), tangent(to, sense));
        const Point out = direction((from + to) / 2);
        label(text, besides(text, kDimensionText, add(c, mul(out, r)), out), kDimensionText);
    }

    // Lines run along u and are spaced along v. Starting at a multiple of spacing puts them on one
    // grid, so neighbouring rings hatched alike line up. Each line pairs sorted crossings, which
    // means even-odd filling.
    std::vector<Path> hatching(const Path& ring, double spacing, double degrees) {
        if (spacing < 0.5) {
            throw SketchError("hatch lines at least half a point apart");
        }
        const Point u = direction(degrees);
        const Point v{-u.y, u.x};
        double low = INFINITY, high = -INFINITY;
        for (const Point& p : ring) {
            low = std::min(low, dot(p, v));
            high = std::max(high, dot(p, v));
        }
        std::vector<Path> lines;
        for (double s = std::ceil(low / spacing) * spacing; s <= high; s += spacing) {
            std::vector<double> cuts;
            for (size_t i = 0; i < ring.size(); ++i) {
                const Point p = ring[i], q = ring[(i + 1) % ring.size()];
                const double dp = dot(p, v) - s, dq = dot(q, v) - s;
                // A point exactly on a line counts as not below it. So a 0-to-10 square with
                // spacing 4 at 0 degrees gets no line at 0, and lines at 4 and 8.
                if ((dp < 0) != (dq < 0)) {
                    cuts.push_back(dot(add(p, mul(sub(q, p), dp / (dp - dq))), u));
                }
            }
            std::sort(cuts.begin(), cuts.end());
            for (size_t i = 0; i + 1 < cuts.size(); i += 2) {
                lines.push_back(
                    {add(mul(v, s), mul(u, cuts[i])), add(mul(v, s), mul(u, cuts[i + 1]))});
            }
        }
        return lines;
    }

    // Prefix commands read their fixed arguments and then run the rest of the line again, starting
    // at the token after those arguments, so prefixes nest.
    void run(const std::vector<Token>& tokens, size_t first, const Placement& place) {
        const std::string& command = tokens[first].text;
        Args args(tokens, first + 1, place);
        if (command == "repeat") {
            const double count = args.number();
            const double dx = args.number(), dy = args.number();
            // The count must be a whole number from 1 to 1000, and a command must follow.
            if (count < 1 || count > 1000 || count != std::floor(count) || !args.more()) {
                throw SketchError("repeat wants a count from 1 to 1000 and a command");
            }
            for (int i = 0; i < count; ++i) {
                run(tokens, first + 4, place.after(Placement::translation(dx * i, dy * i)));
            }
            return;
        }
        if (command == "mirror") {
            const double axis = args.number();
            if (!args.more()) {
                throw SketchError("mirror wants a command");
            }
            // Draws the command as written, then its copy mirrored about y = axis.
            run(tokens, first + 2, place);
            run(tokens, first + 2, place.after(Placement::mirror(axis)));
            return;
        }
        if (command == "rotate" || command == "turn") {
            const double cx = args.number(), cy = args.number();
            const double degrees = args.number();
            if (!args.more()) {
                throw SketchError(command + " wants a command");
            }
            // Frame 0 does not turn; frame n turns by n times degrees.
            const double by = command == "turn" ? degrees * frame_ : degrees;
            run(tokens, first + 4, place.after(Placement::rotation({cx, cy}, by)));
            return;
        }
        if (command == "frames") {
            // This only checks the line; the count itself is read by frameCount.
            const double count = args.number();
            args.end();
            if (count < 1 || count > 1000 || count != std::floor(count)) {
                throw SketchError("frames wants a count from 1 to 1000");
            }
            return;
        }
        if (command == "canvas") {
            const double w = args.number(), h = args.number();
            Colour background{1, 1, 1, 1};
            if (args.take("clear")) {
                background.a = 0;
            } else if (args.more()) {
                background = args.colour();
            }
            args.end();
            // A second canvas is an error; the 4096 limit applies to pixels after scaling.
            if (canvas_ || w <= 0 || h <= 0 || w * scale_ > 4096 || h * scale_ > 4096) {
                throw SketchError("one canvas, at most 4096 pixels a side");
            }
            canvas_.emplace(w, h, scale_, background);
        } else if (command == "pen") {
            colour_ = args.colour();
            width_ = args.number();
            // Each pen starts undashed; a single dash entry, or entries that are all zero, also
            // draw solid in dashed().
            dash_.clear();
            while (args.more()) {
                dash_.push_back(args.number());
            }
            if (width_ <= 0 ||
                std::any_of(dash_.begin(), dash_.end(), [](double d) { return d < 0; })) {
                throw SketchError("a pen's width and dashes are positive");
            }
        } else if (command == "weight") {
            // Handed to letter for every later text.
            weight_ = args.number();
            args.end();
        } else if (command == "halo") {
            if (args.take("none")) {
                halo_.reset();
            } else {
                halo_ = args.colour();
            }
            args.end();
        } else if (command == "line") {
            Path path;
            while (args.more()) {
                path.push_back(args.point());
            }
            if (path.size() < 2) {
                throw SketchError("a line needs two points");
            }
            stroke({path});
        } else if (command == "outline") {
            Path ring = args.shape();
            args.end();
            // Stroking draws open polylines, so the ring is closed by repeating its first point.
            ring.push_back(ring.front());
            stroke({ring});
        } else if (command == "fill") {
            const Colour colour = args.colour();
            const Path ring = args.shape();
            args.end();
            // Fills take their own colour and ignore the pen's width and dashes.
            canvas().fill({ring}, colour);
        } else if (command == "hatch") {
            const double spacing = args.number();
            const double degrees = args.number();  // a part's section keeps one direction
            const Path ring = args.shape();
            args.end();
            stroke(hatching(ring, spacing, degrees));
        } else if (command == "arc") {
            const Point c = args.point();
            const double r = args.number();
            // The angles pass through the placement, so mirrors and turns move the arc along with
            // its centre.
            const double from = args.angle(args.number()), to = args.angle(args.number());
            args.end();
            stroke({arcPoints(c, r, from, to)});
        } else if (command == "arrow" || command == "leader") {
            const Point tip = args.point(), tail = args.point();
            if (norm(sub(tip, tail)) <= 0) {
                throw SketchError("an arrow of two equal points");
            }
            stroke({{tail, tip}});
            arrowHead(tip, sub(tip, tail));
            if (command == "leader") {
                const std::string text = args.text();
                const Point away = sub(tail, tip);
                // The text goes beside the tail, on the side away from the tip.
                label(text, besides(text, kDimensionText, tail, mul(away, 1 / norm(away))),
                      kDimensionText);
            }
            args.end();
        } else if (command == "dim") {
            const Point a = args.point(), b = args.point();
            // A mirror swaps left and right of a to b, so the offset changes sign to keep the
            // dimension on the mirrored side of the shape.
            const double offset = args.number() * args.flip();
            const std::string text = args.text();
            // The optional shift moves the text along the dimension line, in points, and is not
            // placed.
            const double shift = args.more() ? args.number() : 0;
            args.end();
            dimension(a, b, offset, text, shift);
        } else if (command == "angle") {
            const Point c = args.point();
            const double r = args.number();
            const double from = args.angle(args.number()), to = args.angle(args.number());
            const std::string text = args.text();
            args.end();
            angular(c, r, from, to, text);
        } else if (command == "text") {
            const Point at = args.point();
            const double size = args.number();
            const std::string align = args.word();
            const std::string text = args.text();
            args.end();
            if (align != "l" && align != "c" && align != "r") {
                throw SketchError("align a text with l, c or r");
            }
            label(text, at, size, align[0]);
        } else {
            throw SketchError("unknown command \"" + command + "\"");
        }
    }

    double scale_;
    int frame_;
    std::optional<Canvas> canvas_;
    // Default pen: a dark grey, 1.2 points wide, solid; no halo until "halo" sets one.
    Colour colour_{0x26 / 255.0, 0x32 / 255.0, 0x38 / 255.0, 1};
    double width_ = 1.2;
    std::vector<double> dash_;
    double weight_ = 0.12;
    std::optional<Colour> halo_;
};

}  // namespace

// Counts only lines that are exactly "frames N" with a whole N from 1 to 1000; a later such line
// wins. A source without one has 1 frame, and lines that render would reject are passed over here.
int frameCount(std::istream& source) {
    int frames = 1;
    std::string line;
    while (std::getline(source, line)) {
        const auto tokens = tokenize(line);
        if (tokens.size() == 2 && tokens[0].text == "frames" && !tokens[1].quoted) {
            const std::string& n = tokens[1].text;
            int value = 0;
            const auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), value);
            if (error == std::errc{} && end == n.data() + n.size() && value >= 1 && value <= 1000) {
                frames = value;
            }
        }
    }
    return frames;
}

// Line numbers count from 1 and include blank and comment lines, so each error names its source
// line.
Canvas render(std::istream& source, double scale, int frame) {
    Sketcher sketcher(scale, frame);
    std::string line;
    int number = 0;
    while (std::getline(source, line)) {
        ++number;
        try {
            sketcher.line(line);
        } catch (const SketchError& e) {
            throw SketchError("line " + std::to_string(number) + ": " + e.what());
        }
    }
    return sketcher.finish();
}

}  // namespace drawings
