/*
 * Turns the rectangular-thread form fields into lathe programs, outer and inner. Each comes either
 * as fully expanded G32 passes or as a short macro whose WHILE loops repeat the passes on the
 * controller. Each generator checks its fields in a fixed order and returns the first refusal
 * before anything is written. For the expanded programs, OuterGCode or InnerGCode counts in
 * lines() what write() will emit, and writeWithinBudget compares that count with kMaxProgramLines
 * first. The macros have a fixed length and need no such check.
 */
#include "machining/RectangularThread.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "machining/ClampedRun.h"

namespace machining {

namespace {

// A length, width, step or count that must be above zero. A field too large for single precision
// reads as infinity; it fails too, since it would make a loop endless (no start step, no last
// depth or offset) or put "inf" into the program.
bool notPositive(double value) {
    // NaN fails the first test because every comparison with it is false.
    return !(value > 0.0) || std::isinf(value);
}

// The start count as far as the line budget needs it: beyond the budget the exact count does not
// matter (each start writes at least one line), and it is not computed.
double startsForBudget(double starts) {
    // A start count of, say, 1e12 is used as it is; that count alone already exceeds the budget.
    return starts > static_cast<double>(kMaxProgramLines) ? starts
                                                          : static_cast<double>(startCount(starts));
}

// Plans the expanded outer program. A roughing phase deepens the groove toward d1. When an
// allowance is given, a finishing phase follows at d1. Each depth pass cuts a centre pass and then
// side offsets, for every start angle.
class OuterGCode {
  public:
    explicit OuterGCode(const Fields& field)
        : d1_(field[1]),
          lead_(field[2]),
          zs_(field[4]),
          ze_(field[5]),
          clear_(field[0] + 2),
          depth_((field[0] - field[1]) / 2),
          halfRoom_(field[6] / 2 - field[7] / 2),
          rough_(makePhase(field[11], field[10], field[8], depth_)),
          finish_(makePhase(0, 0, field[9], 0)),
          finishing_(field[11] > 0) {}

    // The count is kept in double so that huge counts exceed the budget instead of wrapping.
    double lines(double starts) const {
        return 2 + phaseLines(rough_, starts) + (finishing_ ? phaseLines(finish_, starts) : 0) + 1;
    }

    void write(ProgramSink& sink, const std::vector<double>& angles) const {
        ProgramWriter out(sink);
        out.line("T0707");
        out.line("S500 M3");
        writePhase(out, rough_, angles);
        if (finishing_) {
            writePhase(out, finish_, angles);
        }
        out.line("M30");
    }

  private:
    struct Phase {
        double allowance;
        ClampedRun depths;  // the remaining depth r after each depth pass
        ClampedRun plus;    // the offsets toward +Z
        ClampedRun minus;   // the offsets toward -Z
    };

    // The depths begin one cut below the full depth, floored at 0, and end at 0. The side runs
    // begin one shift from centre, capped at the room, and end at the room. Example: depth 4 and
    // cut 1.5 give 2.5 first; room 1 and shift 0.6 give ±0.6 first.
    Phase makePhase(double allowance, double depthStep, double zStep, double depth) const {
        return Phase{allowance, ClampedRun(std::max(depth - depthStep, 0.0), 0.0, depthStep),
                     ClampedRun(std::min(zStep, halfRoom_), halfRoom_, zStep),
                     ClampedRun(std::max(-zStep, -halfRoom_), -halfRoom_, zStep)};
    }

    // Mirrors writePhase. There is 1 opening G0, then per depth and start a 4-line centre pass
    // plus a G0 Z, then 4 lines per side offset, then 2 closing lines. Example: 2 depths, 1 start
    // and 2 offsets per side give 1 + 2*21 + 2 = 45.
    static double phaseLines(const Phase& phase, double starts) {
        const auto count = [](const ClampedRun& run) {
            return static_cast<double>(run.count(kMaxProgramLines));
        };
        const double perStart = 5 + 4 * count(phase.plus) + 4 * count(phase.minus);
        return 1 + count(phase.depths) * starts * perStart + 2;
    }

    void writePhase(ProgramWriter& out, const Phase& phase,
                    const std::vector<double>& angles) const {
        (out << "G0 X" << clear_ << " Z" << zs_).endLine();
        phase.depths.forEach([&](double remaining) {
            // Example: allowance 0.2, d1 32 and remaining 2.5 put the pass at X37.2.
            const double x = phase.allowance + d1_ + 2 * remaining;
            for (const double q : angles) {
                writePass(out, zs_, x, q);
                (out << "G0 Z" << zs_).endLine();
                // Offset passes start from a shifted Z but all thread to the same ze_.
                phase.plus.forEach([&](double offset) { writePass(out, zs_ + offset, x, q); });
                phase.minus.forEach([&](double offset) { writePass(out, zs_ + offset, x, q); });
            }
        });
        (out << "G0 X" << clear_).endLine();
        (out << "Z" << zs_).endLine();
    }

    // Into the groove at z, thread to the end (the start angle in thousandths of a degree), and
    // out again with G32 still in force.
    void writePass(ProgramWriter& out, double z, double x, double q) const {
        (out << "G0 Z" << z).endLine();
        (out << "X" << x).endLine();
        (out << "G32 Z").fixed3(ze_) << " F" << lead_ << " Q" << q * 1000;
        out.endLine();
        (out << "X" << clear_).endLine();
    }

    double d1_;
    double lead_;
    double zs_;
    double ze_;
    double clear_;     // Xc, the diameter clear of the part
    double depth_;     // h, the thread depth on the radius
    double halfRoom_;  // hr, how far the tool may move to either side of the centre pass
    Phase rough_;
    Phase finish_;
    bool finishing_;
};

// Plans the expanded inner program. Depths grow by one cut up to h = P/2 + 0.15. At each depth,
// every start cuts offsets toward -Z up to P/2 + 0.02 - tool. Example: major 40 and pitch 6 give h
// 3.15, bore X33.7 and retreat X31.7.
class InnerGCode {
  public:
    explicit InnerGCode(const Fields& field)
        : zs_(field[3]),
          ze_(field[4]),
          fullDepth_(field[1] / 2 + 0.15),
          bore_(field[0] - 2 * fullDepth_),
          retreat_(bore_ - 2),
          lead_(field[1] * field[2]),
          depths_(field[6], fullDepth_, field[6]),
          offsets_(0, field[1] / 2 + 0.02 - field[5], field[7]),
          cuts_(field[6] <= fullDepth_ && field[1] / 2 + 0.02 - field[5] >= 0) {}

    // Without a cut the depth and start loops write nothing, however long they would run; they
    // are not run.
    double lines(double starts) const {
        if (!cuts_) {
            return 6;
        }
        // There are 4 lines per offset for each depth and start. The 6 fixed lines are T, S, the
        // opening G0, two retreat lines and M30.
        return 6 + static_cast<double>(depths_.count(kMaxProgramLines)) * starts * 4 *
                       static_cast<double>(offsets_.count(kMaxProgramLines));
    }

    bool cuts() const { return cuts_; }

    void write(ProgramSink& sink, const std::vector<double>& angles) const {
        ProgramWriter out(sink);
        out.line("T0909");
        out.line("S500 M3");
        (out << "G0 X" << retreat_ << " Z" << zs_).endLine();
        if (cuts_) {
            depths_.forEach([&](double depth) {
                const double x = bore_ + 2 * depth;
                for (const double q : angles) {
                    offsets_.forEach([&](double offset) {
                        (out << "G0 X" << x << " Z" << zs_ - offset).endLine();
                        (out << "G32 Z" << ze_ << " F" << lead_ << " Q" << q).endLine();
                        (out << "G32 X" << retreat_).endLine();
                        (out << "G0 Z" << zs_ - offset).endLine();
                    });
                }
            });
        }
        (out << "G0 X" << retreat_).endLine();
        (out << "Z" << zs_).endLine();
        out.line("M30");
    }

  private:
    double zs_;
    double ze_;
    double fullDepth_;  // h
    double bore_;       // X0
    double retreat_;    // Xr
    double lead_;       // F
    ClampedRun depths_;
    ClampedRun offsets_;
    bool cuts_;
};

// Writes a program whose line count is known to fit, for every start angle.
template <class Program>
Refusal writeWithinBudget(const Program& program, double starts, bool perStartLines,
                          ProgramSink& sink) {
    // When the program ignores the starts, zero starts are counted and no angles are computed.
    const double startsCounted = perStartLines ? startsForBudget(starts) : 0.0;
    if (program.lines(startsCounted) > static_cast<double>(kMaxProgramLines)) {
        return std::string(kProgramTooLongMessage);
    }
    program.write(sink, perStartLines ? startAngles(starts) : std::vector<double>());
    return std::nullopt;
}

}  // namespace

Refusal generateRectangularOuterGCode(const FieldTexts& texts, ProgramSink& sink) {
    const Fields field(texts, 101);
    const double d = field[0], d1 = field[1], lead = field[2], n = field[3];
    const double zs = field[4], ze = field[5], width = field[6], tool = field[7];
    const double roughShift = field[8], finishShift = field[9], cut = field[10];
    const double allowance = field[11];

    // The pitch against the groove, before the fields themselves; 0/0 and x/0 pass.
    if (lead / n <= width) {
        return "螺距与牙槽宽度矛盾!";
    }
    if (notPositive(d)) {
        return "直径数据错误!";
    }
    if (notPositive(d1)) {
        return "底径数据错误!";
    }
    if (notPositive(lead)) {
        return "导程数据错误!";
    }
    // Starts must be at least 1 here; the inner generators accept any positive count.
    if (n < 1 || std::isinf(n)) {
        return "线数数据错误!";
    }
    if (ze == zs) {
        return "螺纹Z起点与终点数据矛盾!";
    }
    if (notPositive(width)) {
        return "牙槽底宽数据错误!";
    }
    if (notPositive(tool)) {
        return "刀具宽度错误!";
    }
    // This keeps halfRoom_ at zero or above.
    if (tool > width) {
        return "刀宽不能大于槽底宽度!";
    }
    if (roughShift > tool || roughShift <= 0) {
        return "Z向粗车借刀量数据错误!";
    }
    if (finishShift > roughShift || finishShift <= 0) {
        return "Z向精车借刀量数据错误!";
    }
    if (notPositive(cut)) {
        return "背吃刀量数据错误!";
    }
    if (allowance < 0 || std::isinf(allowance)) {
        return "精车余量数据错误!";
    }
    // This makes the groove depth positive.
    if (d <= d1) {
        return "螺纹大径与小径冲突!";
    }
    // Every depth pass writes a centre pass for every start.
    return writeWithinBudget(OuterGCode(field), n, true, sink);
}

Refusal generateRectangularInnerGCode(const FieldTexts& texts, ProgramSink& sink) {
    const Fields field(texts, 1001);
    const double diameter = field[0], pitch = field[1], n = field[2];
    const double tool = field[5], cut = field[6], shift = field[7];

    if (notPositive(diameter)) {
        return "螺纹大径错误!";
    }
    if (notPositive(pitch)) {
        return "螺距错误!";
    }
    if (notPositive(n)) {
        return "线数数据错误!";
    }
    if (notPositive(tool)) {
        return "刀具宽度数据错误!!";
    }
    if (notPositive(cut)) {
        return "背吃刀量数据错误!!";
    }
    if (notPositive(shift)) {
        return "Z向借刀数据错误!!";
    }
    if (shift >= tool) {
        return "Z借刀量必须小于刀宽!";
    }
    const InnerGCode program(field);
    // A program that cannot cut writes six lines for any start count, so the starts are neither
    // counted nor expanded.
    return writeWithinBudget(program, n, program.cuts(), sink);
}

Refusal generateRectangularOuterMacro(const FieldTexts& texts, ProgramSink& sink) {
    const Fields field(texts, 101);
    const double d = field[0], lead = field[2], n = field[3], zs = field[4], ze = field[5];
    const double tool = field[7], shift = field[8], cut = field[10];

    if (notPositive(d)) {
        return "螺纹大径错误!";
    }
    if (notPositive(lead)) {
        return "导程错误!";
    }
    if (notPositive(n)) {
        return "线数数据错误!";
    }
    if (notPositive(tool)) {
        return "刀具宽度数据错误!";
    }
    if (notPositive(cut)) {
        return "背吃刀量数据错误!";
    }
    if (notPositive(shift)) {
        return "Z向借刀数据错误!";
    }
    if (shift >= tool) {
        return "Z借刀量必须小于刀宽!";
    }

    // #50 is the clearance, #9 the angle per start, #10 the furthest Z shift, #11 the full depth
    // and #13 the current depth. Example: lead 12, 2 starts and tool 2.5 give pitch 6, #9 180, #10
    // 0.52 and #11 3.15.
    const double pitch = lead / n;
    ProgramWriter out(sink);
    (out << "#50=" << d + 2).endLine();
    (out << "#9=" << 360 / n).endLine();
    (out << "#10=" << pitch / 2 + 0.02 - tool).endLine();
    (out << "#11=" << pitch / 2 + 0.15).endLine();
    (out << "#13=" << cut).endLine();
    out.line("T0707");
    out.line("S500 M3");
    (out << "G0 X#50 Z" << zs).endLine();
    // The loops nest as depth (#13), then start angle (#12 from 0 below 360 by #9), then Z shift
    // (#14 from 0 up to #10).
    out.line("WHILE [#13 LE #11] DO1");
    out.line("#12=0");
    out.line("WHILE [#12 LT 360] DO2");
    out.line("#14=0");
    out.line("WHILE [#14 LE #10] DO3");
    (out << "#51=" << d << "-#13*2").endLine();
    (out << "#52=" << zs << "-#14").endLine();
    out.line("G0 X#51 Z#52");
    (out << "G32 Z" << ze << " F" << lead << " Q#12").endLine();
    out.line("G32 X#50");
    out.line("G0 Z#52");
    // The shift grows and is clamped to #10, so the last shift pass lands on #10 and the GOTO then
    // leaves the loop.
    out.line("IF [#14 EQ #10] GOTO1");
    (out << "#14=#14+" << shift).endLine();
    out.line("IF [#14 GT #10] THEN #14=#10");
    out.line("END3");
    out.line("N1");
    out.line("#12=#12+#9");
    out.line("END2");
    // Likewise the last depth pass is cut at exactly #11.
    out.line("IF [#13 EQ #11] GOTO2");
    (out << "#13=#13+" << cut).endLine();
    out.line("IF [#13 GT #11] THEN #13=#11");
    out.line("END1");
    out.line("N2");
    out.line("G0 X#50");
    (out << "Z" << zs).endLine();
    out.line("M30");
    return std::nullopt;
}

Refusal generateRectangularInnerMacro(const FieldTexts& texts, ProgramSink& sink) {
    const Fields field(texts, 1001);
    const double diameter = field[0], pitch = field[1], n = field[2], zs = field[3];
    const double ze = field[4], tool = field[5], cut = field[6], shift = field[7];

    if (notPositive(diameter)) {
        return "螺纹大径错误!";
    }
    if (notPositive(pitch)) {
        return "螺距错误!";
    }
    if (notPositive(n)) {
        return "线数数据错误!";
    }
    if (notPositive(tool)) {
        return "刀具宽度数据错误!";
    }
    if (notPositive(cut)) {
        return "背吃刀量数据错误!";
    }
    if (notPositive(shift)) {
        return "Z向借刀数据错误!";
    }
    if (shift >= tool) {
        return "Z借刀量必须小于刀宽!";
    }

    // The lead goes into #20 = pitch * starts. #53 is the bore, d less 2 * #11, and #50 retreats 2
    // below it.
    ProgramWriter out(sink);
    out.line("T0909");
    out.line("S500 M3");
    (out << "#9=" << 360 / n).endLine();
    (out << "#10=" << pitch / 2 + 0.02 - tool).endLine();
    (out << "#11=" << pitch / 2 + 0.15).endLine();
    (out << "#53=" << diameter << "-2*#11").endLine();
    (out << "#13=" << cut).endLine();
    (out << "#20=" << pitch * n).endLine();
    out.line("#50=#53-2");
    (out << "G0 X#50 Z" << zs).endLine();
    out.line("WHILE [#13 LE #11] DO1");
    out.line("#12=0");
    out.line("WHILE [#12 LT 360] DO2");
    out.line("#14=0");
    out.line("WHILE [#14 LE #10] DO3");
    // Inner cuts grow outward from the bore.
    out.line("#51=#53+#13*2");
    (out << "#52=" << zs << "-#14").endLine();
    out.line("G0 X#51 Z#52");
    (out << "G32 Z" << ze << " F#20 Q#12").endLine();
    out.line("G32 X#50");
    out.line("G0 Z#52");
    out.line("IF [#14 EQ #10] GOTO1");
    (out << "#14=#14+" << shift).endLine();
    out.line("IF [#14 GT #10] THEN #14=#10");
    out.line("END3");
    out.line("N1");
    out.line("#12=#12+#9");
    out.line("END2");
    out.line("IF [#13 EQ #11] GOTO2");
    (out << "#13=#13+" << cut).endLine();
    out.line("IF [#13 GT #11] THEN #13=#11");
    out.line("END1");
    out.line("N2");
    out.line("G0 X#50");
    (out << "Z" << zs).endLine();
    out.line("M30");
    return std::nullopt;
}

}  // namespace machining
