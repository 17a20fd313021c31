#include "machining/ArcThread.h"

#include <cmath>
#include <vector>

#include "machining/ClampedRun.h"

namespace machining {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// Lines outside the passes: tool, spindle, the first rapid move and the three end lines.
constexpr long long kFixedLines = 6;
// More passes than this in one start cannot fit the line budget.
constexpr long long kMaxPassesPerStart = (kMaxProgramLines - kFixedLines) / 4;

// A length, step or count that must be above zero. A field too large for single precision reads
// as infinity; it fails too, since it would make a loop endless or put "inf" into the program.
bool notPositive(double value) {
    return !(value > 0.0) || std::isinf(value);
}

// Where one pass starts; every start repeats the same passes.
struct PassStart {
    double x;
    double z;
};

}  // namespace

Refusal generateArcThread(const FieldTexts& texts, ProgramSink& sink) {
    const Fields field(texts, 101);
    const double d = field[0], pitch = field[1], n = field[2], toolRadius = field[3];
    const double arcRadius = field[4], firstAngle = field[5], lastAngle = field[6];
    const double xStep = field[7], roughStep = field[8], finishStep = field[9];
    const double centre = field[10], zs = field[11], ze = field[12];

    if (notPositive(d)) {
        return "直径数据错误!";
    }
    if (notPositive(pitch)) {
        return "螺距数据错误!";
    }
    if (n < 1 || std::isinf(n)) {
        return "线数数据错误!";
    }
    if (notPositive(toolRadius)) {
        return "刀具半径不合符实际!";
    }
    if (notPositive(arcRadius)) {
        return "圆弧牙形不符合实际!";
    }
    if (firstAngle > 0) {
        return "起始角不能大于0!";
    }
    if (lastAngle > firstAngle || lastAngle < -180 || lastAngle >= 0) {
        return "请输入负值!";
    }
    if (notPositive(xStep)) {
        return "X递减量数据有误!";
    }
    if (lastAngle == firstAngle) {
        return "起始角与终止角数据矛盾!";
    }
    if (notPositive(roughStep) || notPositive(finishStep)) {
        return "粗、精角度递减量请大于0!";
    }
    if (notPositive(centre) || centre <= d - 2 * arcRadius) {
        return "圆心距离回转轴线数据错误!";
    }
    if (zs == ze) {
        return "螺纹Z向起点与终点矛盾!";
    }
    if (toolRadius >= arcRadius) {
        return "刀具半径必须小于圆弧牙形半径!";
    }

    const double k = arcRadius - toolRadius;
    const double outermost = d + 2 * toolRadius;  // Xs: no pass starts above it
    const double clear = d + 2 * toolRadius + 2;  // Xr
    const double lead = pitch * n;
    const double firstCentre = d + 2 * arcRadius;

    // One start's passes, planned before anything is written.
    std::vector<PassStart> passes;
    if (firstCentre >= centre) {
        const ClampedRun positions(firstCentre, centre, xStep);
        const ClampedRun roughAngles(firstAngle, lastAngle, roughStep);
        const ClampedRun finishAngles(firstAngle, lastAngle, finishStep);
        const long long positionCount = positions.count(kMaxSweepAngles);
        const double roughCount = static_cast<double>(roughAngles.count(kMaxSweepAngles));
        const double angleCount =
            positionCount == 1 ? roughCount
                               : static_cast<double>(positionCount - 1) * roughCount +
                                     static_cast<double>(finishAngles.count(kMaxSweepAngles));
        if (angleCount > static_cast<double>(kMaxSweepAngles)) {
            return std::string(kSweepTooFineMessage);
        }
        bool firstPosition = true;
        bool overflow = false;
        positions.forEach([&](double position) {
            // The last centre position, reached from an earlier one, is the finishing sweep.
            const ClampedRun& angles =
                !firstPosition && position == centre ? finishAngles : roughAngles;
            firstPosition = false;
            angles.forEach([&](double angle) {
                const double radians = angle * kRadiansPerDegree;
                const double x = position + 2 * k * std::sin(radians);
                if (x > outermost) {
                    return;
                }
                if (static_cast<long long>(passes.size()) == kMaxPassesPerStart) {
                    overflow = true;
                    return;
                }
                passes.push_back({x, zs + k * std::cos(radians)});
            });
        });
        if (overflow) {
            return std::string(kProgramTooLongMessage);
        }
    }

    std::vector<double> angles;
    if (!passes.empty()) {
        // Beyond the budget the exact start count does not matter and is not computed.
        const double starts =
            n > static_cast<double>(kMaxProgramLines) ? n : static_cast<double>(startCount(n));
        const double lines = kFixedLines + starts * 4 * static_cast<double>(passes.size());
        if (lines > static_cast<double>(kMaxProgramLines)) {
            return std::string(kProgramTooLongMessage);
        }
        angles = startAngles(n);
    }

    ProgramWriter out(sink);
    out.line("T0303");
    out.line("S500 M3");
    (out << "G0 X" << clear << " Z" << zs).endLine();
    for (const double q : angles) {
        for (const PassStart& pass : passes) {
            (out << "G0 X" << pass.x << " Z" << pass.z).endLine();
            (out << "G32 Z" << ze << " F" << lead << " Q" << q * 1000).endLine();
            (out << "G32 X" << clear).endLine();
            (out << "G0 Z" << pass.z).endLine();
        }
    }
    (out << "G0 X" << clear).endLine();
    (out << "Z" << zs).endLine();
    out.line("M30");
    return std::nullopt;
}

}  // namespace machining
