// The one flow of tags that the pickers and the centre header lay out their tags with.
#include "base/TagFlow.h"

#include <gtest/gtest.h>

namespace {

// Rows from y 80 on a screen 375 wide: a row's run may be 345.
const TagFlow kFlow = TagFlow::picker(80, 375);

TEST(TagFlow, ARunJustPastAWholeWidthWrapsOnlyWhenTheRunIsComparedAsMeasured) {
    // The second tag's run is 200 + 135.5 + 10 = 345.5: a whole 345 stays on the row.
    const std::vector<double> widths = {190, 135.5};
    const auto whole = flowTags(widths, kFlow);
    EXPECT_EQ(whole[1], (ui::Rect{215, 80, 135.5, 36}));
    TagFlow measured = kFlow;
    measured.wholeRunWraps = false;
    const auto exact = flowTags(widths, measured);
    EXPECT_EQ(exact[1], (ui::Rect{15, 128, 135.5, 36}));
}

TEST(TagFlow, RunsAndRowSumsDropTheirFractionsAndTheWidthsKeepThem) {
    struct Case {
        const char* name;
        TagFlow flow;
        std::vector<double> widths;
        std::vector<ui::Rect> frames;
    };
    TagFlow header = kFlow;
    header.left = 0;
    header.runGap = 20;
    const Case cases[] = {
        {"fractions",
         kFlow,
         {80.6, 80.6, 80.6},
         {{15, 80, 80.6, 36}, {105, 80, 80.6, 36}, {195, 80, 80.6, 36}}},
        {"a first tag too wide leaves row 0 empty",
         kFlow,
         {340, 20},
         {{15, 128, 340, 36}, {15, 176, 20, 36}}},
        {"a run gap beyond the gap",
         header,
         {150, 150, 30},
         {{0, 80, 150, 36}, {160, 80, 150, 36}, {0, 128, 30, 36}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(flowTags(c.widths, c.flow), c.frames) << c.name;
    }
}

}  // namespace
