#include "machining/generators/MetricWorm.h"

#include <cmath>
#include <string>

namespace machining {

namespace {

constexpr double kTan20 = 0.36397023426620234;

struct MetricWormForm {
    double m;   // module
    double da;  // tip diameter
    double b;   // tool width
    double zs;  // Z where each pass starts
    double ze;  // Z where each pass ends
    double n;   // starts, fractions allowed
    double t;   // depth of cut per level, radial
    double s;   // Z step between side-by-side passes
};

MetricWormForm readMetricWormForm(const FieldTexts& texts) {
    const Fields f(texts);
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
}

double rootWidth(const MetricWormForm& f) {
    return 0.697 * f.m;
}

Refusal check(const MetricWormForm& f) {
    if (notPositive(f.m)) {
        return "模数数据错误!";
    }
    if (notPositive(f.da)) {
        return "齿顶圆直径错误!";
    }
    if (notPositive(f.b)) {
        return "刀具宽度错误!";
    }
    if (f.zs == f.ze || !std::isfinite(f.zs) || !std::isfinite(f.ze)) {
        return "起点与终点矛盾!";
    }
    if (f.n < 1 || std::isinf(f.n)) {
        return "线数错误!";
    }
    if (notPositive(f.t)) {
        return "背吃刀量错误!";
    }
    if (f.s <= 0 || f.s > f.b) {
        return "借刀量数据错误!";
    }
    // In double: b = 0.697 m typed exactly reads slightly above the product and fails.
    if (rootWidth(f) < f.b) {
        return "刀宽不能大于牙底槽宽!";
    }
    return std::nullopt;
}

// The values that the passes share, in double precision.
struct Worm {
    explicit Worm(const MetricWormForm& f)
        : form(f),
          lead(f.m * 3.1415926 * f.n),
          rootDiameter(f.da - 4.4 * f.m),
          retract(f.da + 2),
          width(rootWidth(f)) {}

    // The first level stands 2.2 m above the root, the last at the root.
    double firstHeight() const { return 2.2 * form.m; }
    double nextHeight(double d) const {
        const double next = d - form.t;
        return next < 0 ? 0 : next;
    }
    double diameter(double d) const { return rootDiameter + 2 * d; }
    // The largest Z offset at height d: half the space's width there less half the tool.
    double halfWidth(double d) const { return (width + 2 * d * kTan20 - form.b) / 2; }
    // Offsets run 0, s, 2s, ... and end exactly at the half width w.
    double nextOffset(double o, double w) const {
        const double next = o + form.s;
        return next > w ? w : next;
    }

    const MetricWormForm& form;
    double lead;
    double rootDiameter;
    double retract;
    double width;
};

}  // namespace

Refusal generateMetricWormGCode(const FieldTexts& fields, FramedProgram& program) {
    const MetricWormForm f = readMetricWormForm(fields);
    if (Refusal refusal = check(f)) {
        return refusal;
    }
    const Worm worm(f);
    return program.write([&](ProgramWriter& w) {
        w << "G0 X" << f.da << " Z" << f.zs;
        w.endLine();
        auto pass = [&](double x, double z, double q) {
            w << "G0 X" << x << " Z" << z;
            w.endLine();
            (w << "G32 Z" << f.ze << " F" << worm.lead << " ").startAngle(q);
            w.endLine();
            w << "G32 X" << worm.retract;
            w.endLine();
            w << "G0 Z" << z;
            w.endLine();
        };
        // Steps too small to move a height or an offset go on until the line limit ends them.
        const StartAngles starts(f.n);
        for (double d = worm.firstHeight();; d = worm.nextHeight(d)) {
            const double x = worm.diameter(d);
            const double half = worm.halfWidth(d);
            for (const double q : starts) {
                // The plus side, then the minus side, each from the centre line out to the flank.
                for (double o = 0;; o = worm.nextOffset(o, half)) {
                    pass(x, f.zs + o, q);
                    if (o == half) {
                        break;
                    }
                }
                for (double o = 0;; o = worm.nextOffset(o, half)) {
                    pass(x, f.zs - o, q);
                    if (o == half) {
                        break;
                    }
                }
            }
            if (d == 0) {
                break;
            }
        }
        w << "G0 X" << worm.retract;
        w.endLine();
        w << "Z" << f.zs;
        w.endLine();
    });
}

Refusal generateMetricWormMacro(const FieldTexts& fields, FramedProgram& program) {
    const MetricWormForm f = readMetricWormForm(fields);
    if (Refusal refusal = check(f)) {
        return refusal;
    }
    const Worm worm(f);
    return program.write([&](ProgramWriter& w) {
        // #14 height of the level, #15 start angle, #17 offset, #18 half width, #50 X, #51 Z.
        w << "G0 X" << f.da << " Z" << f.zs;
        w.endLine();
        w << "#14=" << worm.firstHeight();
        w.endLine();
        w.line("WHILE [#14 GE 0] DO1");
        w.line("#15=0");
        w << "#18=[" << worm.width << "+TAN[20]*#14*2-" << f.b << "]/2";
        w.endLine();
        w.line("WHILE [#15 LT 360] DO2");
        const struct {
            const char* sign;
            const char* label;
        } sides[] = {{"+", "3"}, {"-", "4"}};
        for (const auto& side : sides) {
            w.line("#17=0");
            w.line("WHILE [#17 LE #18] DO3");
            w << "#50=" << worm.rootDiameter << "+#14*2";
            w.endLine();
            w << "#51=" << f.zs << side.sign << "#17";
            w.endLine();
            w.line("G0 X#50 Z#51");
            // #15 counts degrees, Q whole thousandths of a degree.
            w << "G32 Z" << f.ze << " F" << worm.lead << " Q[#15*1000]";
            w.endLine();
            w << "G32 X" << worm.retract;
            w.endLine();
            w.line("G0 Z#51");
            w << "IF [#17 EQ #18] GOTO" << side.label;
            w.endLine();
            w << "#17=#17+" << f.s;
            w.endLine();
            w.line("IF [#17 GT #18] THEN #17=#18");
            w.line("END3");
            w << "N" << side.label;
            w.endLine();
        }
        w << "#15=#15+" << 360 / f.n;
        w.endLine();
        w.line("END2");
        w.line("IF [#14 EQ 0] GOTO1");
        w << "#14=#14-" << f.t;
        w.endLine();
        w.line("IF [#14 LT 0] THEN #14=0");
        w.line("END1");
        w.line("N1");
        w << "G0 X" << worm.retract;
        w.endLine();
        w << "Z" << f.zs;
        w.endLine();
    });
}

}  // namespace machining
