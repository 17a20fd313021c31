#include "machining/generators/BrokenLineArcThread.h"

#include <gtest/gtest.h>

#include "GeneratorRun.h"

#include <sstream>
#include <string>
#include <vector>

using namespace machining;
using machining_test::linesAt;

namespace {

// Members start empty, as the form's fields do.
struct BrokenLineForm {
    std::string d = "", h = "", R = "", P = "", theta1 = "", theta2 = "", r = "", dx = "",
                roughStep = "", finishStep = "", A = "", zs = "", t = "";
};

FieldTexts fields(const BrokenLineForm& f) {
    const std::string* values[] = {&f.d,      &f.h,  &f.R,  &f.P,         &f.theta1,
                                   &f.theta2, &f.r,  &f.dx, &f.roughStep, &f.finishStep,
                                   &f.A,      &f.zs, &f.t};
    FieldTexts texts;
    int tag = 101;
    for (const std::string* value : values) {
        texts[tag++] = *value;
    }
    return texts;
}

// The worked brokenLineExample: 7 passes of one G0, four groups of four G32 moves and two clearance
// lines.
BrokenLineForm brokenLineExample() {
    return {.d = "30",
            .h = "1",
            .R = "2",
            .P = "6",
            .theta1 = "180",
            .theta2 = "10",
            .r = "1",
            .dx = "1",
            .roughStep = "60",
            .finishStep = "45",
            .A = "0.5",
            .zs = "5",
            .t = "2"};
}

// With a decimal start, read the same under any locale.
const bool kBrokenLineExamplesRegistered =
    machining_test::registerWorkedExamples({{&kBrokenLineArcProgram, [] {
                                                 BrokenLineForm f = brokenLineExample();
                                                 f.zs = "5.5";
                                                 return fields(f);
                                             }()}});

using Output = machining_test::GeneratorRun;

Output run(const BrokenLineForm& form) {
    return machining_test::runGenerator(kBrokenLineArcProgram, fields(form));
}

std::vector<std::string> brokenLinePassStarts(const Output& r) {
    std::vector<std::string> starts;
    for (const std::string& line : r.lines) {
        if (line.starts_with("G0 X") && line.find(" Z") != std::string::npos) {
            starts.push_back(line);
        }
    }
    return starts;
}

const std::vector<std::string> kGroup = {"G32 W-3. F6.", "G32 W-0.01 F0.36", "G32 W-3. F6.",
                                         "G32 W0.01 F0.36"};

std::vector<std::string> pass(const std::string& start, const std::string& z, int groups) {
    std::vector<std::string> lines{start};
    for (int i = 0; i < groups; ++i) {
        lines.insert(lines.end(), kGroup.begin(), kGroup.end());
    }
    lines.push_back("G0 X34.");
    lines.push_back(z);
    return lines;
}

}  // namespace

TEST(BrokenLineArcThread, WorkedExample) {
    const Output r = run(brokenLineExample());
    ASSERT_FALSE(r.refusal) << *r.refusal;
    EXPECT_EQ(r.lines.size(), 138u);
    std::vector<std::string> expected{"T0303", "G0 X30.", "Z5.", "S50 M3"};
    const std::vector<std::string> first = pass("G0 X31.2679 Z6.5", "Z6.5", 4);
    expected.insert(expected.end(), first.begin(), first.end());
    EXPECT_EQ(linesAt(r.lines, 0, 23), expected);

    std::vector<std::string> last = pass("G0 X30.5858 Z5.29289", "Z5.29289", 4);
    last.push_back("M30");
    EXPECT_EQ(std::vector<std::string>(r.lines.end() - 20, r.lines.end()), last);

    // Centre 34 writes nothing; 33 and 32.5 at -60 and -120; 32 in 45-degree steps. A point
    // exactly on X = d + 2r (32) is not written.
    EXPECT_EQ(brokenLinePassStarts(r),
              (std::vector<std::string>{"G0 X31.2679 Z6.5", "G0 X31.2679 Z5.5", "G0 X30.7679 Z6.5",
                                        "G0 X30.7679 Z5.5", "G0 X30.5858 Z6.70711", "G0 X30. Z6.",
                                        "G0 X30.5858 Z5.29289"}));
}

TEST(BrokenLineArcThread, AllowanceAndTurns) {
    const struct {
        std::string A, t;
        size_t lines;
        size_t passes;
    } cases[] = {
        // With no allowance only the first centre is roughed: 34 in 60, then 33 and 32 in 45.
        {"0", "2", 119, 6},
        // Roughing past d + 2R: nothing to cut.
        {"3", "2", 5, 0},
        // A negative allowance roughs down to 31, then finishes once at 32.
        {"-1", "2", 214, 11},
        // i = -1, 0, 1, ... while i <= t: t + 2 groups, one for t -1, none below.
        {"0.5", "2.5", 138, 7},
        {"0.5", "-1", 54, 7},
        {"0.5", "-2", 26, 7},
    };
    for (const auto& c : cases) {
        BrokenLineForm f = brokenLineExample();
        f.A = c.A;
        f.t = c.t;
        const Output r = run(f);
        ASSERT_FALSE(r.refusal) << c.A << ' ' << c.t;
        EXPECT_EQ(r.lines.size(), c.lines) << c.A << ' ' << c.t;
        EXPECT_EQ(brokenLinePassStarts(r).size(), c.passes) << c.A << ' ' << c.t;
    }
    BrokenLineForm f = brokenLineExample();
    f.A = "3";
    EXPECT_EQ(run(f).text, "T0303\nG0 X30.\nZ5.\nS50 M3\nM30\n");
    f = brokenLineExample();
    f.A = "-1";
    EXPECT_EQ(brokenLinePassStarts(run(f)).back(), "G0 X30.5858 Z5.29289");
    f = brokenLineExample();
    f.t = "-2";
    const Output bare = run(f);
    EXPECT_EQ(linesAt(bare.lines, 4, 3),
              (std::vector<std::string>{"G0 X31.2679 Z6.5", "G0 X34.", "Z6.5"}));
}

// The form is checked row by row before anything is written, each field with the message the
// arc-profile thread gives its like; the fields without a range (A, zs, t) only need a number.
TEST(BrokenLineArcThread, ChecksInOrder) {
    const std::string forty = "1234567890123456789012345678901234567890";
    const std::string infeed(kBrokenLineArcInfeedMessage);
    const std::string angle(kBrokenLineArcAngleStepMessage);
    using F = BrokenLineForm;
    const struct {
        std::vector<std::pair<std::string F::*, std::string>> changes;
        std::string message;
    } cases[] = {
        // An empty form once wrote T0303 and a rapid to X0, the spindle axis.
        {{{&F::d, ""}}, "直径数据错误!"},
        {{{&F::d, "-30"}}, "直径数据错误!"},
        {{{&F::h, "0"}}, "牙型深度数据错误!"},
        {{{&F::h, "-"}}, "牙型深度数据错误!"},
        {{{&F::R, ""}}, "圆弧牙形不符合实际!"},
        {{{&F::P, "-6"}}, "螺距数据错误!"},
        // A segment angle of 0 would make its lead infinite.
        {{{&F::theta1, "0"}}, "第一条折线角度请大于0!"},
        {{{&F::theta1, "-180"}}, "第一条折线角度请大于0!"},
        {{{&F::theta2, "-0"}}, "第二条折线角度请大于0!"},
        {{{&F::theta2, ""}, {&F::dx, ""}}, "第二条折线角度请大于0!"},
        // r may be 0 but must be typed.
        {{{&F::r, ""}}, "刀具半径不合符实际!"},
        {{{&F::r, "-0.5"}}, "刀具半径不合符实际!"},
        {{{&F::r, "."}}, "刀具半径不合符实际!"},
        {{{&F::r, "2"}}, "刀具半径必须小于圆弧牙形半径!"},
        // Steps that would never end a loop.
        {{{&F::dx, "0"}}, infeed},
        {{{&F::dx, "-1"}}, infeed},
        {{{&F::dx, "-1"}, {&F::roughStep, "0"}, {&F::finishStep, "0"}}, infeed},
        {{{&F::roughStep, "0"}}, angle},
        {{{&F::finishStep, "0"}}, angle},
        {{{&F::roughStep, "-60"}}, angle},
        {{{&F::finishStep, "-45"}}, angle},
        {{{&F::A, ""}}, "X双边余量数据错误!"},
        {{{&F::zs, "-"}}, "螺纹Z起点数据错误!"},
        {{{&F::t, ""}}, "螺旋线圈数数据错误!"},
    };
    for (const auto& c : cases) {
        BrokenLineForm f = brokenLineExample();
        for (const auto& [member, text] : c.changes) {
            f.*member = text;
        }
        const Output r = run(f);
        EXPECT_EQ(r.refusal, c.message) << c.message;
        EXPECT_EQ(r.text, "") << c.message;
    }
    EXPECT_EQ(run(BrokenLineForm{}).refusal, "直径数据错误!");
    // A field past single precision reads as infinity and fails its row's check, either sign. A
    // 40-digit arc radius once wrote "G0 X-nan Zinf".
    const struct {
        std::string F::*member;
        std::string message;
    } infinite[] = {
        {&F::d, "直径数据错误!"},
        {&F::h, "牙型深度数据错误!"},
        {&F::R, "圆弧牙形不符合实际!"},
        {&F::P, "螺距数据错误!"},
        {&F::theta1, "第一条折线角度请大于0!"},
        {&F::theta2, "第二条折线角度请大于0!"},
        {&F::r, "刀具半径不合符实际!"},
        {&F::dx, infeed},
        {&F::roughStep, angle},
        {&F::finishStep, angle},
        {&F::A, "X双边余量数据错误!"},
        {&F::zs, "螺纹Z起点数据错误!"},
        {&F::t, "螺旋线圈数数据错误!"},
    };
    for (const auto& c : infinite) {
        for (const std::string& value : {forty, "-" + forty}) {
            BrokenLineForm f = brokenLineExample();
            f.*c.member = value;
            const Output r = run(f);
            EXPECT_EQ(r.refusal, c.message) << value;
            EXPECT_EQ(r.text, "");
        }
    }
    // What a person may mean stays a program: no tool radius, a zero or negative allowance, a
    // Z start of 0, turns of -1 and -2 (pinned above).
    for (const auto& [member, text] : std::vector<std::pair<std::string F::*, std::string>>{
             {&F::r, "0"}, {&F::A, "0"}, {&F::A, "-1"}, {&F::zs, "0"}, {&F::t, "-2"}}) {
        BrokenLineForm f = brokenLineExample();
        f.*member = text;
        EXPECT_FALSE(run(f).refusal) << text;
    }
}

TEST(BrokenLineArcThread, RefusesProgramsTooLongOrTooFine) {
    const std::string tooLong(kProgramTooLongMessage);
    const std::string tooFine(kBrokenLineArcTooFineMessage);
    const struct {
        const char* field;
        std::string BrokenLineForm::*member;
        std::string value;
        std::string message;
    } cases[] = {
        // Each pass of a million turns is four million lines.
        {"t", &BrokenLineForm::t, "1e6", tooLong},
        // Tiny steps: many passes, or many points that write nothing (near the first centre,
        // whose points all lie at or beyond X = d + 2r).
        {"dx", &BrokenLineForm::dx, "1e-5", tooLong},
        {"dx", &BrokenLineForm::dx, "1e-6", tooFine},
        {"roughStep", &BrokenLineForm::roughStep, "0.0001", tooFine},
        // A step too small to move the centre: it would be swept for ever.
        {"dx", &BrokenLineForm::dx, "1e-20", tooFine},
    };
    for (const auto& c : cases) {
        BrokenLineForm f = brokenLineExample();
        f.*c.member = c.value;
        const Output r = run(f);
        EXPECT_EQ(r.refusal, c.message) << c.field << ' ' << c.value;
        EXPECT_EQ(r.text, "");
    }
    // Many turns are fine while the program stays within the limit.
    BrokenLineForm f = brokenLineExample();
    f.t = "30000";
    const Output r = run(f);
    ASSERT_FALSE(r.refusal);
    EXPECT_EQ(r.lines.size(), 5u + 7 * (3 + 4 * 30002));
}
