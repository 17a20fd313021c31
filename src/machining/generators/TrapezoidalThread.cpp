/*
 * Turns a trapezoidal-thread form page into lathe programs: two that write every threading pass as
 * G0 and G32 lines, and two macro programs whose WHILE loops run the same passes on the
 * controller. Each generator reads its page into a ThreadForm and derives the clearance, root flat
 * and depth from the pitch with trapezoidProfile. It then runs its checks, and only after they
 * pass does it call FramedProgram::write. forEachScrewPass and forEachNutPass step the radial
 * depth level by level, and at each level forEachOffset sweeps Z across the groove width left
 * beside the tool; their visitors write the lines, with lead = pitch × starts.
 */
#include "machining/generators/TrapezoidalThread.h"

#include <cmath>
#include <string>

#include "machining/generators/Generator.h"

namespace machining {

namespace {

// The flank slope: each unit of radius above the root widens the groove by 2 * kTan15 in Z. The
// macro programs leave the same to the controller as TAN[15].
constexpr double kTan15 = 0.2679491924311227;

// One page's form. Both pages hold the same quantities, in a different row order.
struct ThreadForm {
    double diameter;  // d (screw major diameter) or D (nominal diameter of the nut)
    double pitch;
    double starts;
    double zStart;
    double zEnd;
    // zStep is the Z step between side-by-side passes of one level; cutDepth is the radial step
    // between levels.
    double zStep;
    double toolWidth;
    double cutDepth;
};

ThreadForm readOuter(const FieldTexts& texts) {
    const Fields f(texts, 101);
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
}

ThreadForm readInner(const FieldTexts& texts) {
    const Fields f(texts, 1001);
    // The inner page holds the tool width, cut depth and Z step in rows 5, 6 and 7, so the fields
    // are named rather than taken in order.
    return {.diameter = f[0],
            .pitch = f[1],
            .starts = f[2],
            .zStart = f[3],
            .zEnd = f[4],
            .zStep = f[7],
            .toolWidth = f[5],
            .cutDepth = f[6]};
}

// The Z offsets of one level: 0, s, 2s, ... up to and ending at m (only 0 when m is 0). Stops
// early, returning false, when visit does.
template <class Visit>
bool forEachOffset(double m, double s, Visit&& visit) {
    // Needs s > 0 whenever m > 0, or m is never reached; every caller's checks refuse a step that
    // isn't positive. For m = 1.0 and s = 0.4 the offsets are 0, 0.4 and 0.8, then 1.2 is clamped
    // to 1.0 and the walk ends.
    double o = 0.0;
    while (true) {
        if (!visit(o)) {
            return false;
        }
        if (o == m) {
            return true;
        }
        // The == test above is exact because the last step assigns m itself.
        o = o + s >= m ? m : o + s;
    }
}

// The outer G-code program's passes, level by level from the crest (r = h3) to the root (r = 0),
// each level swept from one flank: visit(X, Z) per pass, before the start angles.
template <class Visit>
bool forEachScrewPass(const ThreadForm& in, const TrapezoidProfile& p, Visit&& visit) {
    // The first level, r = h, sits at X = d itself. For pitch 6 and d 40: h = 3.5 and the root is
    // 33, and a cut depth of 1 gives r = 3.5, 2.5, 1.5, 0.5 and 0.
    const double rootDiameter = in.diameter - 2 * p.depth;
    double r = p.depth;
    while (true) {
        const double x = rootDiameter + 2 * r;
        // Each level's sweep starts r * kTan15 below zStart and moves toward +Z by the groove
        // width at radius r less the tool width. Since toolWidth <= rootFlat, spare is never
        // negative.
        const double zFlank = in.zStart - r * kTan15;
        const double spare = p.rootFlat + 2 * r * kTan15 - in.toolWidth;
        if (!forEachOffset(spare, in.zStep, [&](double o) { return visit(x, zFlank + o); })) {
            return false;
        }
        if (r == 0) {
            return true;
        }
        r -= in.cutDepth;
        // Clamping to 0 means the root level is always cut and the walk ends on it exactly.
        if (r <= 0) {
            r = 0;
        }
    }
}

// The inner G-code program's passes: levels from one depth of cut into the nut down to its major
// diameter, then start angle, then the plus and the minus side of zs, then the offsets.
// visit(X, Z, q) per pass.
template <class Visit>
bool forEachNutPass(const ThreadForm& in, const TrapezoidProfile& p, const StartAngles& angles,
                    Visit&& visit) {
    // A first depth deeper than the whole thread gives no pass; the negated test also sends a NaN
    // depth to this exit.
    if (!(in.cutDepth <= p.depth)) {
        return true;
    }
    // For D 40, pitch 6 and t 1: the minor diameter is 41 - 7 = 34, and the levels e = 1, 2, 3,
    // 3.5 cut at X 36, 38, 40 and 41.
    const double minorDiameter = (in.diameter + 2 * p.clearance) - 2 * p.depth;
    double e = in.cutDepth;
    while (true) {
        const double x = minorDiameter + 2 * e;
        // This half of the spare width is swept to each side of zStart. Each side starts from
        // offset 0, so the pass at zStart itself is visited once per side.
        const double halfSpare = (p.rootFlat + 2 * (p.depth - e) * kTan15 - in.toolWidth) * 0.5;
        for (const double q : angles) {
            for (const double side : {1.0, -1.0}) {
                if (!forEachOffset(halfSpare, in.zStep,
                                   [&](double o) { return visit(x, in.zStart + side * o, q); })) {
                    return false;
                }
            }
        }
        if (e == p.depth) {
            return true;
        }
        e += in.cutDepth;
        if (e > p.depth) {
            e = p.depth;
        }
    }
}

// The checks shared by the inner G-code program and both macro programs. Neither checks the
// start and end Z: an infinite one is refused by name.
Refusal checkMacroStyle(const ThreadForm& in, const TrapezoidProfile& p, const FieldTexts& texts,
                        FormRows labels, int firstTag) {
    if (notPositive(in.diameter)) {
        return "螺纹大径错误!";
    }
    if (notPositive(in.pitch)) {
        return "螺距错误!";
    }
    if (notPositive(in.starts)) {
        return "线数数据错误!";
    }
    if (notPositive(in.toolWidth)) {
        return "刀具宽度数据错误!";
    }
    if (notPositive(in.cutDepth)) {
        return "背吃刀量数据错误!";
    }
    if (notPositive(in.zStep)) {
        return "Z向借刀数据错误!";
    }
    // Here the Z step must be strictly below the tool width; the outer G-code program lets the two
    // be equal.
    if (in.zStep >= in.toolWidth) {
        return "Z借刀量必须小于刀宽!";
    }
    // With toolWidth <= rootFlat, the spare width is at least 0 at every level, so neither the
    // sweeps nor the macros' #13 go negative.
    if (in.toolWidth > p.rootFlat) {
        return "刀宽不能大于牙底宽度!";
    }
    // zs and ze are rows 3 and 4 on both pages.
    return refuseInfiniteFields(texts, labels, firstTag, {3, 4});
}

}  // namespace

TrapezoidProfile trapezoidProfile(double pitch) {
    // The clearance steps with the pitch: none below 1.5, 0.25 up to 6, 0.5 up to 14, and 1 from
    // 14 up. For pitch 6: ac = 0.5, rootFlat = 2.196 - 0.268 = 1.928, depth = 3 + 0.5 = 3.5.
    const double ac = pitch < 1.5 ? 0.0 : pitch < 6 ? 0.25 : pitch < 14 ? 0.5 : 1.0;
    return {.clearance = ac, .rootFlat = 0.366 * pitch - 0.536 * ac, .depth = pitch * 0.5 + ac};
}

Refusal generateTrapezoidalOuterGCode(const FieldTexts& fields, FramedProgram& program) {
    const ThreadForm in = readOuter(fields);
    // The profile is derived from whatever pitch was read, before any check; the checks below use
    // its root flat and depth.
    const TrapezoidProfile p = trapezoidProfile(in.pitch);
    if (notPositive(in.diameter)) {
        return "直径数据错误!";
    }
    if (notPositive(in.pitch)) {
        return "螺距数据错误!";
    }
    if (in.starts < 1 || std::isinf(in.starts)) {
        return "线数数据错误!";
    }
    if (in.zStart == in.zEnd || !std::isfinite(in.zStart) || !std::isfinite(in.zEnd)) {
        return "螺纹Z向起点与终点矛盾!";
    }
    if (notPositive(in.toolWidth)) {
        return "刀宽数据错误!";
    }
    if (in.zStep > in.toolWidth) {
        return "Z向借刀量不能大于刀宽!";
    }
    if (notPositive(in.cutDepth)) {
        return "背吃刀量数据有误!";
    }
    if (in.toolWidth > p.rootFlat) {
        return "刀宽不能大于牙底宽度!";
    }
    // The root diameter d - 2h must stay positive: pitch 6 (h = 3.5) needs d above 7.
    if (in.diameter - 2 * p.depth <= 0) {
        return "直径或螺距错误!";
    }
    // A step that is not positive never carries the sweep across the groove.
    if (in.zStep <= 0) {
        return "Z向借刀数据错误!";
    }

    const double lead = in.pitch * in.starts;
    return program.write([&](ProgramWriter& w) {
        (w << "G0 X" << in.diameter).endLine();
        (w << "Z" << in.zStart).endLine();
        // The start angles are walked inside each pass, so every start is cut at one X and Z
        // before the tool moves on, with four lines per pass per start.
        const StartAngles angles(in.starts);
        forEachScrewPass(in, p, [&](double x, double z) {
            for (const double q : angles) {
                (w << "X" << x << " Z" << z).endLine();
                ((w << "G32 Z").fixed3(in.zEnd) << " F" << lead << " ").startAngle(q);
                w.endLine();
                (w << "G32 X").fixed3(in.diameter + 2) << " F" << lead;
                w.endLine();
                (w << "G0 Z" << z).endLine();
            }
            // The visitor never stops the walk; only the writer's line limit can end it.
            return true;
        });
        (w << "G0 X" << in.diameter + 3).endLine();
        (w << "Z" << in.zStart).endLine();
    });
}

Refusal generateTrapezoidalInnerGCode(const FieldTexts& fields, FramedProgram& program) {
    const ThreadForm in = readInner(fields);
    const TrapezoidProfile p = trapezoidProfile(in.pitch);
    if (Refusal refusal = checkMacroStyle(in, p, fields, kTrapezoidalInnerRows, 1001)) {
        return refusal;
    }
    const double lead = in.pitch * in.starts;
    // Two below the nut's minor diameter, inside the bore.
    const double retract = (in.diameter + 2 * p.clearance) - 2 * p.depth - 2;
    return program.write([&](ProgramWriter& w) {
        (w << "G0 X" << retract << " Z" << in.zStart).endLine();
        forEachNutPass(in, p, StartAngles(in.starts), [&](double x, double z, double q) {
            (w << "G0 X" << x << " Z" << z).endLine();
            (w << "G32 Z" << in.zEnd << " F" << lead << " ").startAngle(q);
            w.endLine();
            (w << "G32 X" << retract).endLine();
            (w << "G0 Z" << z).endLine();
            return true;
        });
        (w << "G0 X" << retract).endLine();
        (w << "Z" << in.zStart).endLine();
    });
}

Refusal generateTrapezoidalOuterMacro(const FieldTexts& fields, FramedProgram& program) {
    const ThreadForm in = readOuter(fields);
    const TrapezoidProfile p = trapezoidProfile(in.pitch);
    if (Refusal refusal = checkMacroStyle(in, p, fields, kTrapezoidalOuterRows, 101)) {
        return refusal;
    }
    // Controller variables: #50 is the clear X, #9 the start step in degrees, #10 the depth h, #11
    // the current depth from t up to h, and #16 the lead. #12 is the start angle, #13 half the
    // spare width, #14 the Z offset, and #15 the side (0 plus, 1 minus).
    return program.write([&](ProgramWriter& w) {
        (w << "#50=" << in.diameter + 2).endLine();
        (w << "G0 X#50 Z" << in.zStart).endLine();
        (w << "#9=" << 360 / in.starts).endLine();
        (w << "#10=" << p.depth).endLine();
        (w << "#11=" << in.cutDepth).endLine();
        (w << "#16=" << in.pitch * in.starts).endLine();
        w.line("WHILE [#11 LE #10] DO1");
        w.line("#12=0");
        w.line("WHILE [#12 LT 360] DO2");
        (w << "#13=[" << p.rootFlat << "+[#10-#11]*TAN[15]*2-" << in.toolWidth << "]/2").endLine();
        w.line("#14=0");
        w.line("#15=0");
        w.line("WHILE [#14 LE #13] DO3");
        w.line("IF [#15 EQ 1] GOTO1");
        (w << "#51=" << in.diameter << "-#11*2").endLine();
        (w << "#52=" << in.zStart << "+#14").endLine();
        w.line("G0 X#51 Z#52");
        w.line("GOTO2");
        w.line("N1");
        (w << "#51=" << in.diameter << "-#11*2").endLine();
        (w << "#52=" << in.zStart << "-#14").endLine();
        w.line("G0 X#51 Z#52");
        w.line("N2");
        // #12 counts degrees, Q whole thousandths of a degree.
        (w << "G32 Z" << in.zEnd << " F#16 Q[#12*1000]").endLine();
        w.line("G32 X#50");
        (w << "Z" << in.zStart).endLine();
        // When the offset reaches #13 the side advances and #14 restarts. The step below runs
        // before the next pass, so the minus side's first offset is one Z step. When #15 reaches
        // 2, the jump to N3 moves on to the next start.
        w.line("IF [#14 EQ #13] THEN #15=#15+1");
        w.line("IF [#14 EQ #13] THEN #14=0");
        w.line("IF [#15 EQ 2] GOTO3");
        (w << "#14=#14+" << in.zStep).endLine();
        w.line("IF [#14 GT #13] THEN #14=#13");
        w.line("END3");
        w.line("N3");
        w.line("#12=#12+#9");
        w.line("END2");
        // The clamp makes the last level exactly h, and this test then leaves through N4 instead
        // of adding another cut.
        w.line("IF [#11 EQ #10] GOTO4");
        (w << "#11=#11+" << in.cutDepth).endLine();
        w.line("IF [#11 GT #10] THEN #11=#10");
        w.line("END1");
        w.line("N4");
        w.line("G0 X#50");
        (w << "Z" << in.zStart).endLine();
    });
}

Refusal generateTrapezoidalInnerMacro(const FieldTexts& fields, FramedProgram& program) {
    const ThreadForm in = readInner(fields);
    const TrapezoidProfile p = trapezoidProfile(in.pitch);
    if (Refusal refusal = checkMacroStyle(in, p, fields, kTrapezoidalInnerRows, 1001)) {
        return refusal;
    }
    // One side's offset loop, from 0 up to #13 with the given sign of Z. On reaching #13 it jumps
    // to the label written just after its END3, N3 or N4.
    const auto side = [&](ProgramWriter& w, const char* sign, const char* exitLabel) {
        w.line("#14=0");
        w.line("WHILE [#14 LE #13] DO3");
        // The pass X is the minor diameter #51 plus twice the current depth #11.
        w.line("#52=#51+#11*2");
        (w << "#53=" << in.zStart << sign << "#14").endLine();
        w.line("G0 X#52 Z#53");
        (w << "G32 Z" << in.zEnd << " F#16 Q[#12*1000]").endLine();
        w.line("G32 X#50");
        w.line("G0 Z#53");
        (w << "IF [#14 EQ #13] " << exitLabel).endLine();
        (w << "#14=#14+" << in.zStep).endLine();
        w.line("IF [#14 GT #13] THEN #14=#13");
        w.line("END3");
    };
    return program.write([&](ProgramWriter& w) {
        (w << "#51=" << (in.diameter + 2 * p.clearance) - 2 * p.depth).endLine();
        w.line("#50=#51-2");
        (w << "G0 X#50 Z" << in.zStart).endLine();
        (w << "#9=" << 360 / in.starts).endLine();
        (w << "#11=" << in.cutDepth).endLine();
        (w << "#16=" << in.pitch * in.starts).endLine();
        (w << "WHILE [#11 LE " << p.depth << "] DO1").endLine();
        w.line("#12=0");
        w.line("WHILE [#12 LT 360] DO2");
        (w << "#13=[" << p.rootFlat << "+[" << p.depth << "-#11]*TAN[15]*2-" << in.toolWidth
           << "]/2")
            .endLine();
        side(w, "+", "GOTO3");
        w.line("N3");
        side(w, "-", "GOTO4");
        w.line("N4");
        w.line("#12=#12+#9");
        w.line("END2");
        w.line("N2");
        (w << "IF [#11 EQ " << p.depth << "] GOTO1").endLine();
        (w << "#11=#11+" << in.cutDepth).endLine();
        (w << "IF [#11 GT " << p.depth << "] THEN #11=" << p.depth).endLine();
        w.line("END1");
        w.line("N1");
        w.line("G0 X#50");
        (w << "Z" << in.zStart).endLine();
    });
}

}  // namespace machining
