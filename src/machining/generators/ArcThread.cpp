#include "machining/generators/ArcThread.h"

#include <cmath>
#include <string>
#include <vector>

#include "machining/generators/ClampedRun.h"

namespace machining {

namespace {

// Fields 101 to 113.
struct ArcForm {
    double major;       // d
    double pitch;       // P
    double starts;      // n
    double toolRadius;  // r
    double arcRadius;   // R
    double firstAngle;  // a1, degrees
    double lastAngle;   // a2, degrees
    double xStep;       // the arc centre's step in X
    double roughStep;   // degrees
    double finishStep;  // degrees
    double centre;      // c, the arc centre's last X
    double zStart;      // zs
    double zEnd;        // ze

    static ArcForm read(const FieldTexts& texts) {
        const Fields f(texts, 101);
        return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12]};
    }
};

Refusal check(const ArcForm& f) {
    if (notPositive(f.major)) {
        return "直径数据错误!";
    }
    if (notPositive(f.pitch)) {
        return "螺距数据错误!";
    }
    if (f.starts < 1 || std::isinf(f.starts)) {
        return "线数数据错误!";
    }
    if (notPositive(f.toolRadius)) {
        return "刀具半径不合符实际!";
    }
    if (notPositive(f.arcRadius)) {
        return "圆弧牙形不符合实际!";
    }
    if (f.firstAngle > 0 || std::isinf(f.firstAngle)) {
        return "起始角不能大于0!";
    }
    if (f.lastAngle > f.firstAngle || f.lastAngle < -180 || f.lastAngle >= 0) {
        return "请输入负值!";
    }
    if (notPositive(f.xStep)) {
        return "X递减量数据有误!";
    }
    if (f.lastAngle == f.firstAngle) {
        return "起始角与终止角数据矛盾!";
    }
    if (notPositive(f.roughStep) || notPositive(f.finishStep)) {
        return "粗、精角度递减量请大于0!";
    }
    // d - 2R in double precision.
    if (notPositive(f.centre) || f.centre <= f.major - 2 * f.arcRadius) {
        return "圆心距离回转轴线数据错误!";
    }
    if (f.zStart == f.zEnd || !std::isfinite(f.zStart) || !std::isfinite(f.zEnd)) {
        return "螺纹Z向起点与终点矛盾!";
    }
    if (f.toolRadius >= f.arcRadius) {
        return "刀具半径必须小于圆弧牙形半径!";
    }
    return std::nullopt;
}

// Where one pass starts; every start repeats the same passes.
struct PassStart {
    double x;
    double z;
};

// One start's passes, in order: the arc centre steps from d + 2R in to c, and at each position
// the tool's start point sweeps the arc from a1 to a2; the angles whose point lies above the
// thread's top write nothing. Refuses sweeps too fine to finish; stops keeping passes past as
// many as a program may have lines, more than any program can write.
Refusal planPasses(const ArcForm& f, std::vector<PassStart>& passes) {
    const double k = f.arcRadius - f.toolRadius;
    const double outermost = f.major + 2 * f.toolRadius;  // Xs
    const double firstCentre = f.major + 2 * f.arcRadius;
    if (firstCentre < f.centre) {
        return std::nullopt;
    }
    const ClampedRun positions(firstCentre, f.centre, f.xStep);
    const ClampedRun roughAngles(f.firstAngle, f.lastAngle, f.roughStep);
    const ClampedRun finishAngles(f.firstAngle, f.lastAngle, f.finishStep);

    const long long positionCount = positions.count(kMaxSweepAngles);
    const double roughCount = static_cast<double>(roughAngles.count(kMaxSweepAngles));
    const double angleCount = positionCount == 1
                                  ? roughCount
                                  : static_cast<double>(positionCount - 1) * roughCount +
                                        static_cast<double>(finishAngles.count(kMaxSweepAngles));
    if (angleCount > static_cast<double>(kMaxSweepAngles)) {
        return std::string(kSweepTooFineMessage);
    }

    bool firstPosition = true;
    positions.forEach([&](double position) {
        // The last position, reached from an earlier one, is the finishing sweep.
        const ClampedRun& angles =
            !firstPosition && position == f.centre ? finishAngles : roughAngles;
        firstPosition = false;
        angles.forEach([&](double angle) {
            const double radians = angle * kRadiansPerDegree;
            const double x = position + 2 * k * std::sin(radians);
            if (x > outermost) {
                return;
            }
            if (static_cast<long long>(passes.size()) > kMaxProgramLines) {
                return;
            }
            passes.push_back({x, f.zStart + k * std::cos(radians)});
        });
    });
    return std::nullopt;
}

}  // namespace

Refusal generateArcThread(const FieldTexts& texts, FramedProgram& program) {
    const ArcForm f = ArcForm::read(texts);
    if (Refusal refusal = check(f)) {
        return refusal;
    }
    std::vector<PassStart> passes;
    if (Refusal refusal = planPasses(f, passes)) {
        return refusal;
    }

    const double clear = f.major + 2 * f.toolRadius + 2;  // Xr
    const double lead = f.pitch * f.starts;
    return program.write([&](ProgramWriter& out) {
        (out << "G0 X" << clear << " Z" << f.zStart).endLine();
        // Without a pass the starts are not walked, however many.
        if (!passes.empty()) {
            for (const double q : StartAngles(f.starts)) {
                for (const PassStart& pass : passes) {
                    (out << "G0 X" << pass.x << " Z" << pass.z).endLine();
                    (out << "G32 Z" << f.zEnd << " F" << lead << " ").startAngle(q);
                    out.endLine();
                    (out << "G32 X" << clear).endLine();
                    (out << "G0 Z" << pass.z).endLine();
                }
            }
        }
        (out << "G0 X" << clear).endLine();
        (out << "Z" << f.zStart).endLine();
    });
}

}  // namespace machining
