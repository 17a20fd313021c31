#include "machining/generators/EnvelopingWorm.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace machining {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

struct EnvelopingWormForm {
    double envelope;  // A, degrees
    double depth;     // t, step of the arc radius per level
    double rootR;     // Rr, from the wheel's centre
    double profile;   // alpha, degrees
    double teeth;     // z, used as entered
    double tipR;      // Rt, from the wheel's centre
    double width;     // Wb, tooth space at its bottom
    double centres;   // a, wheel axis to worm axis
    double centreZ;   // c, Z of the wheel's centre
    double tool;      // b, tool width
};

EnvelopingWormForm readEnvelopingWormForm(const FieldTexts& texts) {
    const Fields f(texts);
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]};
}

Refusal check(const EnvelopingWormForm& f) {
    if (notPositive(f.envelope)) {
        return "包络角度错误!";
    }
    // Against the double 0.2: an entry of 0.2 reads just above it and fails.
    if (f.depth <= 0 || f.depth > 0.2) {
        return "背吃刀量建议0.1~0.15!";
    }
    if (notPositive(f.rootR)) {
        return "齿根圆半径错误!";
    }
    if (notPositive(f.profile)) {
        return "齿形角错误!";
    }
    if (notPositive(f.teeth)) {
        return "蜗轮齿数错误!";
    }
    if (f.tipR <= 0 || f.tipR >= f.rootR) {
        return "齿顶圆数据错误!";
    }
    if (notPositive(f.width)) {
        return "齿根宽数据错误!";
    }
    if (notPositive(f.centres)) {
        return "中心距离有误!";
    }
    if (notPositive(f.centreZ)) {
        return "蜗杆与刀具的中心距错误!";
    }
    if (f.tool <= 0 || f.tool > f.width) {
        return "刀具宽度有误!";
    }
    return std::nullopt;
}

// The arc radius steps from the tip arc to the root arc, R = min(R + t, Rr); the level at Rr is
// the last.
double nextRadius(double r, const EnvelopingWormForm& f) {
    return std::min(r + f.depth, f.rootR);
}

// The lead of every infeed (G32 U-20.). The arc after an infeed is fed per turn, not
// synchronised: it starts at the spindle phase where the infeed ended. With each level's own p as
// the lead, that phase moved with the radius and each level cut its flank further along the worm.
// Every infeed takes the same even number of turns instead, 20 / lead = 2, 4, 10, 20, ... (half
// as many where a control reads an X-only lead on the radius), so every arc starts at the
// spindle's mark. The lead is the largest of 10, 5, 2, 1, 0.5, ... not above the smallest level's
// p, never faster than the arc it leads into, and one significant digit, written exactly; at
// least 0.0001, the finest a program writes (the arcs' own feed is then unwritable too).
double infeedLead(double smallestPitch) {
    constexpr double kFinest = 0.0001;
    double decade = 1;
    for (;;) {
        for (const double mantissa : {10.0, 5.0, 2.0}) {
            const double lead = mantissa / decade;
            if (lead <= smallestPitch || lead <= kFinest) {
                return lead;
            }
        }
        decade *= 10;
    }
}

}  // namespace

Refusal generateEnvelopingWorm(const FieldTexts& fields, FramedProgram& program) {
    const EnvelopingWormForm f = readEnvelopingWormForm(fields);
    if (Refusal refusal = check(f)) {
        return refusal;
    }

    const double tanProfile = std::tan(f.profile * kRadiansPerDegree);
    const double halfPitchAngle = (360 / f.teeth) / 2 * kRadiansPerDegree;
    // p is 2R sin(180 / z): smallest at the first level or the last, by the sine's sign.
    const double firstPitch = 2 * nextRadius(f.tipR, f) * std::sin(halfPitchAngle);
    const double lastPitch = 2 * f.rootR * std::sin(halfPitchAngle);
    const double infeed = infeedLead(std::min(firstPitch, lastPitch));
    return program.write([&](ProgramWriter& w) {
        // One flank: from 20 outside the point at angle theta on the circle of radius r about
        // (X 2a, Z c), a threading infeed, then the clockwise arc to the mirror point.
        auto flank = [&](double r, double theta, double pitch, bool firstOfLevel) {
            const double sine = r * std::sin(theta * kRadiansPerDegree);
            const double cosine = r * std::cos(theta * kRadiansPerDegree);
            w << (firstOfLevel ? "G0 G99 Z" : "G0 Z") << f.centreZ + sine;
            w.endLine();
            w << "X" << 2 * f.centres - 2 * cosine + 20;
            w.endLine();
            (w << "G32 U-20. F" << infeed << " ").startAngle(360);
            w.endLine();
            // K is the centre's Z less the start's: -r sin(theta), negative for a positive angle.
            // Written signed, so a flank beyond the middle (negative angle) gives a valid word.
            w << "G2 Z" << f.centreZ - sine << " I" << cosine << " K" << -sine << " F" << pitch;
            w.endLine();
            w << "G0 X" << 2 * f.centres - 2 * cosine + 40;
            w.endLine();
        };

        // A step too small to move the radius never reaches the root arc: the line limit ends it.
        double r = f.tipR;
        double rem = f.rootR - f.tipR;
        do {
            r = nextRadius(r, f);
            rem = std::max(rem - f.depth, 0.0);
            const double beta =
                std::atan(((f.width - f.tool) / 2 + rem * tanProfile) / r) * kDegreesPerRadian;
            const double pitch = 2 * r * std::sin(halfPitchAngle);
            flank(r, f.envelope / 2 + beta, pitch, true);
            flank(r, f.envelope / 2 - beta, pitch, false);
        } while (r != f.rootR);
    });
}

}  // namespace machining
