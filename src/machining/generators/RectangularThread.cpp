#include "machining/generators/RectangularThread.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "machining/generators/ClampedRun.h"
#include "machining/generators/Generator.h"

namespace machining {

namespace {

// The outer page: fields 101 to 112.
struct OuterForm {
    double major;        // d
    double minor;        // d1
    double lead;         // L
    double starts;       // n
    double zStart;       // zs
    double zEnd;         // ze
    double grooveWidth;  // W
    double toolWidth;    // b
    double roughShift;   // zr
    double finishShift;  // zf
    double cut;          // t
    double allowance;    // a

    static OuterForm read(const FieldTexts& texts) {
        const Fields f(texts, 101);
        return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]};
    }
};

// The inner page: fields 1001 to 1008.
struct InnerForm {
    double major;      // D
    double pitch;      // P
    double starts;     // n
    double zStart;     // zs
    double zEnd;       // ze
    double toolWidth;  // b
    double cut;        // t
    double shift;      // s

    static InnerForm read(const FieldTexts& texts) {
        const Fields f(texts, 1001);
        return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
    }
};

class OuterGCode {
  public:
    explicit OuterGCode(const OuterForm& form)
        : form_(form),
          angles_(form.starts),
          clear_(form.major + 2),
          halfRoom_(form.grooveWidth / 2 - form.toolWidth / 2),
          rough_(phase(form.allowance, form.cut, form.roughShift, (form.major - form.minor) / 2)),
          finish_(phase(0, 0, form.finishShift, 0)) {}

    void write(ProgramWriter& out) const {
        writePhase(out, rough_);
        if (form_.allowance > 0) {
            writePhase(out, finish_);
        }
    }

  private:
    struct Phase {
        double allowance;
        ClampedRun depths;  // the remaining depth r after each depth pass
        ClampedRun plus;    // the offsets toward +Z
        ClampedRun minus;   // the offsets toward -Z
    };

    Phase phase(double allowance, double depthStep, double zStep, double depth) const {
        return Phase{allowance, ClampedRun(std::max(depth - depthStep, 0.0), 0.0, depthStep),
                     ClampedRun(std::min(zStep, halfRoom_), halfRoom_, zStep),
                     ClampedRun(std::max(-zStep, -halfRoom_), -halfRoom_, zStep)};
    }

    void writePhase(ProgramWriter& out, const Phase& phase) const {
        const double zs = form_.zStart;
        (out << "G0 X" << clear_ << " Z" << zs).endLine();
        phase.depths.forEach([&](double remaining) {
            const double x = phase.allowance + form_.minor + 2 * remaining;
            for (const double q : angles_) {
                writePass(out, zs, x, q);
                (out << "G0 Z" << zs).endLine();
                phase.plus.forEach([&](double offset) { writePass(out, zs + offset, x, q); });
                phase.minus.forEach([&](double offset) { writePass(out, zs + offset, x, q); });
            }
        });
        (out << "G0 X" << clear_).endLine();
        (out << "Z" << zs).endLine();
    }

    // Into the groove at z, thread to the end, and out again with G32 still in force.
    void writePass(ProgramWriter& out, double z, double x, double q) const {
        (out << "G0 Z" << z).endLine();
        (out << "X" << x).endLine();
        ((out << "G32 Z").fixed3(form_.zEnd) << " F" << form_.lead << " ").startAngle(q);
        out.endLine();
        (out << "X" << clear_).endLine();
    }

    OuterForm form_;
    StartAngles angles_;
    double clear_;     // Xc, the diameter clear of the part
    double halfRoom_;  // hr, how far the tool may move to either side of the centre pass
    Phase rough_;
    Phase finish_;
};

class InnerGCode {
  public:
    explicit InnerGCode(const InnerForm& form)
        : form_(form),
          fullDepth_(form.pitch / 2 + 0.15),
          bore_(form.major - 2 * fullDepth_),
          retreat_(bore_ - 2),
          travel_(form.pitch / 2 + 0.02 - form.toolWidth),
          depths_(form.cut, fullDepth_, form.cut),
          offsets_(0, travel_, form.shift) {}

    void write(ProgramWriter& out) const {
        const double zs = form_.zStart;
        const double lead = form_.pitch * form_.starts;
        (out << "G0 X" << retreat_ << " Z" << zs).endLine();
        // Nothing is cut when the first depth is already past the thread or the tool is wider
        // than the groove: the starts are not walked, however many.
        if (form_.cut <= fullDepth_ && travel_ >= 0) {
            const StartAngles angles(form_.starts);
            depths_.forEach([&](double depth) {
                const double x = bore_ + 2 * depth;
                for (const double q : angles) {
                    offsets_.forEach([&](double offset) {
                        (out << "G0 X" << x << " Z" << zs - offset).endLine();
                        (out << "G32 Z" << form_.zEnd << " F" << lead << " ").startAngle(q);
                        out.endLine();
                        (out << "G32 X" << retreat_).endLine();
                        (out << "G0 Z" << zs - offset).endLine();
                    });
                }
            });
        }
        (out << "G0 X" << retreat_).endLine();
        (out << "Z" << zs).endLine();
    }

  private:
    InnerForm form_;
    double fullDepth_;  // h, the thread depth on the radius
    double bore_;       // X0
    double retreat_;    // Xr, inside the bore
    double travel_;     // Wz, how far the tool moves toward -Z across the groove
    ClampedRun depths_;
    ClampedRun offsets_;
};

// The outer page's checks, in their order; the first failure is the refusal.
Refusal checkOuterGCode(const OuterForm& f) {
    // The pitch against the groove, before the fields themselves, divided in double precision;
    // 0/0 and x/0 pass.
    if (f.lead / f.starts <= f.grooveWidth) {
        return "螺距与牙槽宽度矛盾!";
    }
    if (notPositive(f.major)) {
        return "直径数据错误!";
    }
    if (notPositive(f.minor)) {
        return "底径数据错误!";
    }
    if (notPositive(f.lead)) {
        return "导程数据错误!";
    }
    if (f.starts < 1 || std::isinf(f.starts)) {
        return "线数数据错误!";
    }
    if (f.zEnd == f.zStart || !std::isfinite(f.zStart) || !std::isfinite(f.zEnd)) {
        return "螺纹Z起点与终点数据矛盾!";
    }
    if (notPositive(f.grooveWidth)) {
        return "牙槽底宽数据错误!";
    }
    if (notPositive(f.toolWidth)) {
        return "刀具宽度错误!";
    }
    if (f.toolWidth > f.grooveWidth) {
        return "刀宽不能大于槽底宽度!";
    }
    if (f.roughShift > f.toolWidth || f.roughShift <= 0) {
        return "Z向粗车借刀量数据错误!";
    }
    if (f.finishShift > f.roughShift || f.finishShift <= 0) {
        return "Z向精车借刀量数据错误!";
    }
    if (notPositive(f.cut)) {
        return "背吃刀量数据错误!";
    }
    if (f.allowance < 0 || std::isinf(f.allowance)) {
        return "精车余量数据错误!";
    }
    if (f.major <= f.minor) {
        return "螺纹大径与小径冲突!";
    }
    return std::nullopt;
}

Refusal checkInnerGCode(const InnerForm& f) {
    if (notPositive(f.major)) {
        return "螺纹大径错误!";
    }
    if (notPositive(f.pitch)) {
        return "螺距错误!";
    }
    if (notPositive(f.starts)) {
        return "线数数据错误!";
    }
    if (notPositive(f.toolWidth)) {
        return "刀具宽度数据错误!!";
    }
    if (notPositive(f.cut)) {
        return "背吃刀量数据错误!!";
    }
    if (notPositive(f.shift)) {
        return "Z向借刀数据错误!!";
    }
    if (f.shift >= f.toolWidth) {
        return "Z借刀量必须小于刀宽!";
    }
    return std::nullopt;
}

// The macro programs' checks, the same on both pages but for the second field: the outer page's
// lead, the inner page's pitch.
Refusal checkMacro(double major, double leadOrPitch, const char* leadOrPitchMessage, double starts,
                   double toolWidth, double cut, double shift) {
    if (notPositive(major)) {
        return "螺纹大径错误!";
    }
    if (notPositive(leadOrPitch)) {
        return leadOrPitchMessage;
    }
    if (notPositive(starts)) {
        return "线数数据错误!";
    }
    if (notPositive(toolWidth)) {
        return "刀具宽度数据错误!";
    }
    if (notPositive(cut)) {
        return "背吃刀量数据错误!";
    }
    if (notPositive(shift)) {
        return "Z向借刀数据错误!";
    }
    if (shift >= toolWidth) {
        return "Z借刀量必须小于刀宽!";
    }
    return std::nullopt;
}

// The three nested loops the controller runs (depth, start, offset), from the pass's X onward.
// The pass's X (passX writes its line) and the threading feed (feed writes the F word's value)
// differ between the pages.
template <class PassX, class Feed>
void writeMacroLoops(ProgramWriter& out, PassX&& passX, double zs, double ze, Feed&& feed,
                     double shift, double cut) {
    out.line("WHILE [#13 LE #11] DO1");
    out.line("#12=0");
    out.line("WHILE [#12 LT 360] DO2");
    out.line("#14=0");
    out.line("WHILE [#14 LE #10] DO3");
    passX(out);
    out.endLine();
    (out << "#52=" << zs << "-#14").endLine();
    out.line("G0 X#51 Z#52");
    feed(out << "G32 Z" << ze << " F");
    // #12 counts degrees; the Q address counts whole thousandths of a degree, and a variable's
    // value given to it is rounded to that unit.
    (out << " Q[#12*1000]").endLine();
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
}

}  // namespace

Refusal generateRectangularOuterGCode(const FieldTexts& texts, FramedProgram& program) {
    const OuterForm form = OuterForm::read(texts);
    if (Refusal refusal = checkOuterGCode(form)) {
        return refusal;
    }
    const OuterGCode cut(form);
    return program.write([&](ProgramWriter& out) { cut.write(out); });
}

Refusal generateRectangularInnerGCode(const FieldTexts& texts, FramedProgram& program) {
    const InnerForm form = InnerForm::read(texts);
    if (Refusal refusal = checkInnerGCode(form)) {
        return refusal;
    }
    if (Refusal refusal = refuseInfiniteFields(texts, kRectangularInnerRows, 1001, {3, 4})) {
        return refusal;
    }
    const InnerGCode cut(form);
    return program.write([&](ProgramWriter& out) { cut.write(out); });
}

// Reads only d, L, n, zs, ze, b, zr and t; the pitch is L / n.
Refusal generateRectangularOuterMacro(const FieldTexts& texts, FramedProgram& program) {
    const OuterForm f = OuterForm::read(texts);
    if (Refusal refusal =
            checkMacro(f.major, f.lead, "导程错误!", f.starts, f.toolWidth, f.cut, f.roughShift)) {
        return refusal;
    }
    if (Refusal refusal = refuseInfiniteFields(texts, kRectangularOuterRows, 101, {4, 5})) {
        return refusal;
    }
    const double pitch = f.lead / f.starts;
    return program.write(
        [&](ProgramWriter& out) {
            (out << "#50=" << f.major + 2).endLine();
            (out << "#9=" << 360 / f.starts).endLine();
            (out << "#10=" << pitch / 2 + 0.02 - f.toolWidth).endLine();
            (out << "#11=" << pitch / 2 + 0.15).endLine();
            (out << "#13=" << f.cut).endLine();
        },
        FramedProgram::noLines,
        [&](ProgramWriter& out) {
            (out << "G0 X#50 Z" << f.zStart).endLine();
            writeMacroLoops(
                out, [&](ProgramWriter& w) { w << "#51=" << f.major << "-#13*2"; }, f.zStart,
                f.zEnd, [&](ProgramWriter& w) { w << f.lead; }, f.roughShift, f.cut);
        });
}

Refusal generateRectangularInnerMacro(const FieldTexts& texts, FramedProgram& program) {
    const InnerForm f = InnerForm::read(texts);
    if (Refusal refusal =
            checkMacro(f.major, f.pitch, "螺距错误!", f.starts, f.toolWidth, f.cut, f.shift)) {
        return refusal;
    }
    if (Refusal refusal = refuseInfiniteFields(texts, kRectangularInnerRows, 1001, {3, 4})) {
        return refusal;
    }
    return program.write([&](ProgramWriter& out) {
        (out << "#9=" << 360 / f.starts).endLine();
        (out << "#10=" << f.pitch / 2 + 0.02 - f.toolWidth).endLine();
        (out << "#11=" << f.pitch / 2 + 0.15).endLine();
        (out << "#53=" << f.major << "-2*#11").endLine();
        (out << "#13=" << f.cut).endLine();
        (out << "#20=" << f.pitch * f.starts).endLine();
        out.line("#50=#53-2");
        (out << "G0 X#50 Z" << f.zStart).endLine();
        writeMacroLoops(
            out, [](ProgramWriter& w) { w << "#51=#53+#13*2"; }, f.zStart, f.zEnd,
            [](ProgramWriter& w) { w << "#20"; }, f.shift, f.cut);
    });
}

}  // namespace machining
