#include "machining/generators/VariablePitchThread.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace machining {

namespace {

enum class Side { outer, inner };

struct VariablePitchForm {
    double d;   // outer: minor diameter d1; inner: major diameter D
    double h;   // groove depth, radial
    double zs;  // Z of the start point, also the run-in length
    double p0;  // pitch of the first turn
    double dp;  // pitch increment per turn
    double w0;  // width of the first groove
    double p1;  // pitch of the last turn
    double b;   // tool width
    double s;   // Z shift between passes of a level
    double t;   // radial depth between levels
    double e;   // run-out beyond the last groove
};

VariablePitchForm readVariablePitchForm(const FieldTexts& texts, Side side) {
    const Fields f(texts, side == Side::outer ? 101 : 1001);
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]};
}

Refusal check(const VariablePitchForm& f, Side side) {
    const bool outer = side == Side::outer;
    if (notPositive(f.d)) {
        return outer ? "螺纹小径错误!" : "螺纹大径错误!";
    }
    if (notPositive(f.h)) {
        return "牙高错误!";
    }
    if (notPositive(f.zs)) {
        return "Z向安全起点需大于0!";
    }
    if (notPositive(f.dp)) {
        return "螺距增量需大于0!";
    }
    if (notPositive(f.w0)) {
        return "首牙槽宽数据需大于0!";
    }
    if (notPositive(f.p0) || f.p0 <= f.w0) {
        return "初始螺距有误!";
    }
    if (notPositive(f.p1) || f.p1 <= f.p0) {
        return "终止螺距有误!";
    }
    if (notPositive(f.b)) {
        return "刀宽数据错误!";
    }
    if (f.s > f.b || std::isinf(f.s)) {
        return "Z向借刀量不能大于刀宽!";
    }
    if (notPositive(f.t)) {
        return "背吃刀量有误!";
    }
    if (f.e < 0 || std::isinf(f.e)) {
        return "Z终点安全距离错误!";
    }
    if (f.w0 < f.b) {
        return "首牙槽宽与刀宽矛盾!";
    }
    if (f.d - f.h <= 0) {
        return outer ? "小径与牙高数据矛盾!" : "大径与牙高数据矛盾!";
    }
    return std::nullopt;
}

// How many Z steps a depth level takes across a width: the fewest whose step is at most s, so no
// two passes stand further apart than the tool is wide (s <= b) and no ridge is left between them.
// A width within half a thousandth of whole steps takes that many: the program writes lengths to
// the thousandth, and the fields are single precision (8.6 - 3 - 2 is 18 steps of 0.2, not 19).
double zSteps(double width, double s) {
    return std::ceil(width / s - 0.0005 / std::fabs(s));
}

// The depth levels run r = h, then max(r - t, 0), the level at 0 being the last.
double nextDepth(double r, double t) {
    return std::max(r - t, 0.0);
}

Refusal generate(const FieldTexts& texts, Side side, FramedProgram& program) {
    const VariablePitchForm f = readVariablePitchForm(texts, side);
    if (Refusal refusal = check(f, side)) {
        return refusal;
    }
    if (f.s == 0) {
        return std::string(kVariablePitchZeroShiftMessage);
    }

    const bool outer = side == Side::outer;
    const double lastGap = f.p1 - (f.p0 - f.w0) - f.b;  // last groove's width less the tool's
    const double steps = zSteps(lastGap, f.s);          // passes k = 0 .. steps per level
    const double turns = (f.p1 - f.p0) / f.dp + 1;

    return program.write([&](ProgramWriter& w) {
        // One turn: a G32 move whose length equals its lead.
        auto cut = [&](double length, double lead, bool firstTurn) {
            w << "G32 W-";
            w.fixed3(length);
            if (outer) {
                w << " F" << lead;
            } else {
                w << (firstTurn ? "F" : " F");
                w.fixed3(lead);
            }
            w.endLine();
        };

        if (outer) {
            w << "G0 X" << f.d + 2 * f.h;
            w.endLine();
        }
        w << "G0 Z" << f.zs;
        w.endLine();

        // Counts of steps, turns or levels too large to finish go on until the line limit ends
        // them.
        if (steps >= 0) {
            for (double r = f.h;; r = nextDepth(r, f.t)) {
                for (double k = 0; k <= steps; ++k) {
                    // Z offsets of pass k in the first, second and last grooves; the last pass
                    // takes the exact widths.
                    const bool last = k == steps;
                    const double o1 = last ? f.w0 - f.b : (f.w0 - f.b) / steps * k;
                    const double o2 = last ? f.dp + f.w0 - f.b : (f.dp + f.w0 - f.b) / steps * k;
                    const double o3 = last ? lastGap : lastGap / steps * k;

                    if (outer) {
                        w << "X" << f.d + 2 * r;
                    } else {
                        w << "G0 X" << f.d - 2 * r;
                    }
                    w.endLine();
                    cut(f.zs, f.zs, false);
                    double length = f.p0 - o1;
                    cut(length, length, true);
                    length = f.p0 + f.dp + o1 - o2;
                    cut(length, length, false);
                    for (long long j = 3; static_cast<double>(j) <= turns; ++j) {
                        length += f.dp;
                        cut(length, length, false);
                        if (static_cast<double>(j) == turns) {
                            cut(f.b + f.e + o3, f.p1, false);
                        }
                    }
                    if (outer) {
                        w << "G0 X" << f.d + 2 * f.h + 2;
                    } else {
                        w << "G0 X" << f.d - 2 * f.h - 1;
                    }
                    w.endLine();
                    w << "Z" << f.zs;
                    w.endLine();
                }
                if (r == 0) {
                    break;
                }
            }
        }
    });
}

}  // namespace

Refusal generateVariablePitchOuter(const FieldTexts& fields, FramedProgram& program) {
    return generate(fields, Side::outer, program);
}

Refusal generateVariablePitchInner(const FieldTexts& fields, FramedProgram& program) {
    return generate(fields, Side::inner, program);
}

}  // namespace machining
