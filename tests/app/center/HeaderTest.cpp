/*
 * Checks `UserTableHeaderView`: the static chip layout (`chipFrames` from text widths), the chip
 * titles with a "+N" count for tags left out (`chipTitles`), the chips the header builds from real
 * tags measured in their font, and the fixed frames and setters of the header's other views.
 * `header` builds one at the current screen width and `kHeight`. One test changes the screen size
 * and puts 375 x 667 back at its end, and the others expect that size.
 */
#include <gtest/gtest.h>

#include "center/UserTableHeaderView.h"
#include "platform/ui/Label.h"
#include "support/Harness.h"

namespace {

using Header = testing_support::HarnessTest;

// Builds a header spanning the screen width at its fixed height, with the given tags.
std::shared_ptr<UserTableHeaderView> header(const std::vector<std::string>& tags) {
    return ui::make<UserTableHeaderView>(
        ui::Rect{0, 0, ui::Screen::size().width, UserTableHeaderView::kHeight}, tags);
}

TEST_F(Header, ChipsWrapByTheirRunningWidth) {
    struct Case {
        const char* name;
        double screenWidth;
        std::vector<double> widths;
        std::vector<ui::Rect> frames;
    };
    // A chip is its text width plus 10 wide and 20 high, rows start at y 28 and go 25 apart, and
    // within a row the next x is the previous x plus its width plus 10, truncated: 0 + 30.5 + 10 =
    // 40.5 gives 40, then 40 + 30.5 + 10 = 80.5 gives 80.
    const Case cases[] = {
        {"a third chip wraps (area 176)",
         320,
         {40, 50, 60},
         {{0, 28, 50, 20}, {60, 28, 60, 20}, {0, 53, 70, 20}}},
        {"a first chip too wide leaves the first row empty", 320, {150}, {{0, 53, 160, 20}}},
        {"rows go on downwards",
         320,
         {150, 150, 150},
         {{0, 53, 160, 20}, {0, 78, 160, 20}, {0, 103, 160, 20}}},
        {"the wrapped chip's run counts without its 20",
         320,
         {60, 80, 60, 30},
         {{0, 28, 70, 20}, {0, 53, 90, 20}, {0, 78, 70, 20}, {80, 78, 40, 20}}},
        {"fractional widths are kept, the sums truncated",
         375,
         {20.5, 20.5, 20.5},
         {{0, 28, 30.5, 20}, {40, 28, 30.5, 20}, {80, 28, 30.5, 20}}},
        {"no tags, no chips", 320, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserTableHeaderView::chipFrames(c.widths, c.screenWidth), c.frames) << c.name;
    }
}

TEST_F(Header, ChipsStopAtTheTagAreasFourRowsAndCountTheRest) {
    const std::string tag = "数控车床";  // a chip 58 points wide, 78 of running width
    struct Case {
        const char* name;
        double screenWidth;
        size_t tags;
        size_t shown;
        std::string more;  // the last chip, when some are left out
    };
    // A 375-point screen gives a 231-point tag area and 320 gives 176; when tags are left out, the
    // count chip reads "+" and the number hidden, e.g. 34 tags with 10 shown give "+24".
    const Case cases[] = {
        {"eleven fill four rows of 231 points", 375, 11, 11, ""},
        {"the count fits after the tenth", 375, 34, 10, "+24"},
        {"tens of thousands cost no more", 375, 68'627, 10, "+68617"},
        {"on 176 points the count takes the eighth chip's room", 320, 9, 7, "+2"},
        {"no tags, no count", 375, 0, 0, ""},
    };
    for (const auto& c : cases) {
        // The expected titles are the shown tags followed by the count chip, if any.
        std::vector<std::string> expected(c.shown, tag);
        if (!c.more.empty()) {
            expected.push_back(c.more);
        }
        EXPECT_EQ(
            UserTableHeaderView::chipTitles(std::vector<std::string>(c.tags, tag), c.screenWidth),
            expected)
            << c.name;
    }

    // A header of every skill tag keeps its chips in the tag area, above the counters.
    const std::vector<std::string> every = {
        "普通车床", "数控车床", "数控铣床", "加工中心",   "G代码编程", "宏程序",   "螺纹车削",
        "梯形螺纹", "蜗杆加工", "圆弧螺纹", "变螺距螺纹", "刀具刃磨",  "刀具选用", "切削参数"};
    auto shown = header(every);
    // Fourteen tags overflow, so the last chip is the count: hidden = 14 - (chips - 1), which is
    // every.size() + 1 - chips.
    ASSERT_LT(shown->chips().size(), every.size());
    EXPECT_EQ(shown->chips().back()->currentTitle(),
              "+" + std::to_string(every.size() + 1 - shown->chips().size()));
    // The count chip takes the next tag in sequence after the shown chips.
    EXPECT_EQ(shown->chips().back()->tag(),
              UserTableHeaderView::kFirstChipTag + static_cast<int>(shown->chips().size()) - 1);
    for (const auto& chip : shown->chips()) {
        // No chip, the count included, reaches past the bottom of the tag area.
        EXPECT_LE(chip->frame().maxY(), shown->tagView()->bounds().height())
            << chip->currentTitle();
    }
}

TEST_F(Header, ChipsAreMeasuredInTheirFontAndCutToTheArea) {
    // The 320-point width gives the 176-point tag area used in the numbers below.
    ui::Screen::setSize({320, 568});
    auto shown = header({"车工", "CNC", std::string(60, 'W')});
    ASSERT_EQ(shown->chips().size(), 3u);
    // Two wide characters of 12 points, three narrow ones of 6, plus 10.
    EXPECT_EQ(shown->chips()[0]->frame(), (ui::Rect{0, 28, 34, 20}));
    EXPECT_EQ(shown->chips()[1]->frame(), (ui::Rect{44, 28, 28, 20}));
    // A name longer than the area is cut to it (the 29 letters that fit in 176) + 10, on a row
    // of its own.
    EXPECT_EQ(shown->chips()[2]->frame(), (ui::Rect{0, 53, 29 * 6 + 10, 20}));
    // Every chip gets tag 300 plus its index, is disabled, has corner radius 10 and sits in the
    // tag view.
    for (size_t i = 0; i < shown->chips().size(); ++i) {
        const auto& chip = shown->chips()[i];
        EXPECT_EQ(chip->tag(), 300 + static_cast<int>(i));
        EXPECT_FALSE(chip->isEnabled());
        EXPECT_EQ(chip->cornerRadius(), 10);
        EXPECT_EQ(chip->superview(), shown->tagView());
    }
    EXPECT_EQ(shown->chips()[1]->currentTitle(), "CNC");
    // The tag area is 176 wide and starts at x 135 on this screen; the arrow button sits at the
    // right of the header's top.
    EXPECT_EQ(shown->tagView()->frame(), (ui::Rect{135, 108, 176, 130}));
    EXPECT_EQ(shown->arrowBtn()->frame(), (ui::Rect{136, 0, 40, 40}));
    // Puts back the size the other tests expect.
    ui::Screen::setSize({375, 667});
}

TEST_F(Header, LayoutAndSettersChangeOnlyTheirOwnViews) {
    // With no tags, no chips are made, while the rest of the header lays out as usual.
    auto shown = header({});
    EXPECT_TRUE(shown->chips().empty());
    EXPECT_EQ(shown->arrowBtn()->currentImageName(), "arrowImg");
    EXPECT_EQ(shown->popBtn()->frame(), (ui::Rect{10, 20, 44, 44}));
    EXPECT_EQ(shown->userAvatarImg()->frame(), (ui::Rect{30, 68, 80, 80}));
    EXPECT_EQ(shown->userAvatarImg()->cornerRadius(), 40);

    // A long nickname is cut to the label's 80 points; the sex icon stays at x 112.
    shown->setUserNameString("一个非常非常非常长的车工昵称");
    EXPECT_EQ(shown->userNameLabel()->frame(), (ui::Rect{30, 155, 80, 20}));
    EXPECT_EQ(shown->sexImg()->frame(), (ui::Rect{112, 155, 13, 17}));
    // The text as laid out is no wider than the label's 80 points.
    EXPECT_LE(shown->userNameLabel()->layout().usedSize().width, 80);

    // The three counter buttons split a 375-point width in thirds at y 250, each 60 high.
    const double third = 375.0 / 3;
    EXPECT_EQ(shown->concernBtn()->frame(), (ui::Rect{0, 250, third, 60}));
    EXPECT_EQ(shown->starBtn()->frame(), (ui::Rect{third, 250, third, 60}));
    EXPECT_EQ(shown->zhuisBtn()->frame(), (ui::Rect{2 * third, 250, third, 60}));

    // The counter numbers are found by tags 101 to 103 and start at "0".
    const auto number = [&](int tag) {
        return std::dynamic_pointer_cast<ui::Label>(shown->viewWithTag(tag))->text();
    };
    for (const int tag : {101, 102, 103}) {
        EXPECT_EQ(number(tag), "0");
    }
    shown->setConcernNumberString("4");
    shown->setStarNumberString("12");
    shown->setZhuisNumberString("7");
    EXPECT_EQ(number(101), "4");
    EXPECT_EQ(number(102), "12");
    EXPECT_EQ(number(103), "7");
    int captions = 0;
    // The captions are the untagged labels in the first subview; after the setters all three still
    // read their own text.
    for (const auto& view : shown->subviews().front()->subviews()) {
        if (auto label = std::dynamic_pointer_cast<ui::Label>(view); label && label->tag() == 0) {
            const auto& text = label->text();
            captions += text == "订阅" || text == "关注" || text == "追随";
        }
    }
    EXPECT_EQ(captions, 3) << "the captions keep their texts";

    // Hiding and showing the back button works both ways.
    shown->setHiddenPop(true);
    EXPECT_TRUE(shown->popBtn()->isHidden());
    shown->setHiddenPop(false);
    EXPECT_FALSE(shown->popBtn()->isHidden());
}

}  // namespace
