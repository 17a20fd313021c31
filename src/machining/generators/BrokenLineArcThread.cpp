#include "machining/generators/BrokenLineArcThread.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "machining/generators/Generator.h"

namespace machining {

namespace {

struct BrokenLineForm {
    double diameter;      // d
    double profileDepth;  // h, per side
    double arcRadius;     // R
    double pitch;         // P
    double firstAngle;    // θ1: spindle angle of a half-pitch segment
    double secondAngle;   // θ2: spindle angle of a 0.01 segment
    double toolRadius;    // r
    double infeed;        // Δx: centre step between sweeps, on the diameter
    double roughStep;     // δr
    double finishStep;    // δf
    double allowance;     // A: finishing allowance on the diameter
    double zStart;
    double turns;  // t
};

BrokenLineForm readBrokenLineForm(const FieldTexts& texts) {
    const Fields f(texts, 101);
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12]};
}

// Every arc point in program order: the centre steps in from d + 2R to the final position, each
// position swept from 0 to -180 degrees. visit(writes, X, Z) per point; a point writes a pass
// only when its X is below d + 2r. Stops early, returning false, when visit does.
template <class Visit>
bool forEachArcPoint(const BrokenLineForm& in, Visit&& visit) {
    const double k = in.arcRadius - in.toolRadius;
    const double xLimit = in.diameter + 2 * in.toolRadius;
    const double finalCentre = in.diameter - 2 * in.profileDepth + 2 * in.arcRadius;
    double target = finalCentre + in.allowance;
    double centre = in.diameter + 2 * in.arcRadius;
    if (centre < target) {
        return true;
    }
    double step = in.roughStep;
    while (true) {
        double a = 0.0;
        while (true) {
            const double radians = a * kRadiansPerDegree;
            const double x = centre + 2 * k * std::sin(radians);
            const bool writes = !(x >= xLimit);
            if (!visit(writes, x, writes ? in.pitch + k * std::cos(radians) : 0.0)) {
                return false;
            }
            if (a == -180.0) {
                break;
            }
            a = std::max(a - step, -180.0);
        }
        // Roughing ends on final + A; from then on the sweeps are finishing ones.
        if (centre == target) {
            target = finalCentre;
        }
        if (centre == target) {
            return true;
        }
        if (target == finalCentre) {
            step = in.finishStep;
        }
        centre = std::max(centre - in.infeed, target);
    }
}

// The form's checks, in row order; the first failure is the refusal. Every field must hold a
// finite number (an empty field refused rather than read as 0); the fields without a range of
// their own (A, zs, t) are refused by name.
Refusal check(const BrokenLineForm& in, const FieldTexts& texts) {
    const Fields fields(texts, 101);
    const auto noNumber = [&](int row) {
        return !holdsNumber(fields.text(row)) || std::isinf(fields[row]);
    };
    if (notPositive(in.diameter)) {
        return "直径数据错误!";
    }
    if (notPositive(in.profileDepth)) {
        return "牙型深度数据错误!";
    }
    if (notPositive(in.arcRadius)) {
        return "圆弧牙形不符合实际!";
    }
    if (notPositive(in.pitch)) {
        return "螺距数据错误!";
    }
    // A segment angle of 0 would make its lead (360 over the angle) infinite.
    if (notPositive(in.firstAngle)) {
        return "第一条折线角度请大于0!";
    }
    if (notPositive(in.secondAngle)) {
        return "第二条折线角度请大于0!";
    }
    if (noNumber(6) || in.toolRadius < 0) {
        return "刀具半径不合符实际!";
    }
    if (in.toolRadius >= in.arcRadius) {
        return "刀具半径必须小于圆弧牙形半径!";
    }
    // Steps that are not positive never bring a sweep to -180 or the centre to its target.
    if (notPositive(in.infeed)) {
        return std::string(kBrokenLineArcInfeedMessage);
    }
    if (notPositive(in.roughStep) || notPositive(in.finishStep)) {
        return std::string(kBrokenLineArcAngleStepMessage);
    }
    for (const int row : {10, 11, 12}) {
        if (noNumber(row)) {
            return fieldErrorMessage(kBrokenLineArcLabels[static_cast<size_t>(row)]);
        }
    }
    return std::nullopt;
}

}  // namespace

Refusal generateBrokenLineArcThread(const FieldTexts& fields, FramedProgram& program) {
    const BrokenLineForm in = readBrokenLineForm(fields);
    if (Refusal refusal = check(in, fields)) {
        return refusal;
    }

    // The four moves of a group are the same in every pass.
    const double halfPitch = in.pitch / 2;
    const double firstLead = halfPitch * (360 / in.firstAngle);
    const double secondLead = 0.01 * (360 / in.secondAngle);
    std::string group[4];
    bool finite = true;
    const auto groupLine = [&finite](std::string& text, const char* move, double length,
                                     double lead) {
        text = move;
        finite = appendWordValue(text, length) && finite;
        text += " F";
        finite = appendWordValue(text, lead) && finite;
    };
    groupLine(group[0], "G32 W-", halfPitch, firstLead);
    groupLine(group[1], "G32 W-", 0.01, secondLead);
    groupLine(group[2], "G32 W-", halfPitch, firstLead);
    groupLine(group[3], "G32 W", 0.01, secondLead);
    // Each pass repeats its group of four moves for i = -1, 0, 1, ... while i <= t.
    const double groups = in.turns >= -1 ? std::floor(in.turns) + 2 : 0.0;
    const double clearance = in.diameter + 4;
    const auto approach = [&](ProgramWriter& w) {
        (w << "G0 X" << in.diameter).endLine();
        (w << "Z" << in.zStart).endLine();
    };
    const auto cut = [&](ProgramWriter& w) -> Refusal {
        // Points that write nothing are not bounded by the program's lines: their own bound ends
        // steps too fine to finish.
        long long points = 0;
        const bool finished = forEachArcPoint(in, [&](bool writes, double x, double z) {
            if (++points > kBrokenLineArcMaxPoints) {
                return false;
            }
            if (writes) {
                (w << "G0 X" << x << " Z" << z).endLine();
                for (double i = 0; i < groups; ++i) {
                    for (const std::string& move : group) {
                        w.line(move);
                    }
                }
                (w << "G0 X" << clearance).endLine();
                (w << "Z" << z).endLine();
            }
            return true;
        });
        if (!finished) {
            return std::string(kBrokenLineArcTooFineMessage);
        }
        if (!finite) {
            return std::string(kNumberOutOfRangeMessage);
        }
        return std::nullopt;
    };
    return program.write(FramedProgram::noLines, approach, cut);
}

}  // namespace machining
