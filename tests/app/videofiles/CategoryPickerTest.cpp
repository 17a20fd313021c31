// The video category picker: the flow of tag buttons, the one selection, the report on done,
// and a refused request.
#include "video/SelectVideoSkillViewController.h"

#include "app/video/VideoScreens.h"

namespace videofiles_test {
namespace {

using testing::ElementsAre;
using testing::Pair;

// Records each selectSkill call in order, so a test can check exactly what Done reported,
// including an empty name with id 0.
struct Chosen : SelectVideoSkillViewControllerDelegate {
    void selectSkill(const std::optional<std::string>& name, long long skillID) override {
        reports.emplace_back(name, skillID);
    }
    std::vector<std::pair<std::optional<std::string>, long long>> reports;
};

class CategoryPicker : public video_test::VideoScreens {
  protected:
    // Shows the 我 tab and pushes the picker onto its stack with the tab bar hidden. It returns
    // once the type-1 Issue.php reply has been drawn and the overlay has faded. Call
    // answerCategories before open if tags should appear.
    std::shared_ptr<SelectVideoSkillViewController> open() {
        tabs = showCentreTab();
        auto picker = ui::make<SelectVideoSkillViewController>();
        picker->setDelegate(chosen);
        BasisViewController::hideTabbar(picker);
        stack(*tabs, 3)->pushViewController(picker, false);
        harness.runFor(0.5);
        // The reply, then the loading overlay's fade.
        EXPECT_TRUE(waitForSent("Issue.php", 1));
        settle();
        harness.runFor(1);
        return picker;
    }
    void answerCategories() {
        server().answer<protocol::issue::kTags>({.issues = {{.isuId = 1, .isuName = "数控车床"},
                                                            {.isuId = 2, .isuName = "宏程序"},
                                                            {.isuId = 3, .isuName = "螺纹车削"}}});
    }
    // Collects the Button subviews of the picker's superview in subview order. The tests rely on
    // this order following the category order of the reply.
    std::vector<std::shared_ptr<ui::Button>> tags(const SelectVideoSkillViewController& picker) {
        std::vector<std::shared_ptr<ui::Button>> buttons;
        for (const auto& view : picker.superview()->subviews()) {
            if (auto button = std::dynamic_pointer_cast<ui::Button>(view)) {
                buttons.push_back(button);
            }
        }
        return buttons;
    }

    std::shared_ptr<BasisTabBarController> tabs;
    std::shared_ptr<Chosen> chosen = std::make_shared<Chosen>();
};

TEST(CategoryFlow, ButtonsFlowInRowsThatWrapAtTheScreensWidthLessThirty) {
    // Buttons start at x 15 on a row at y 80, are 36 high and are 10 apart. So the second starts
    // at 15 + 60 + 10 = 85, and the third at 85 + 80 + 10 = 175. A row wraps once its used width
    // would pass 375 - 30 = 345.
    const auto frames = SelectVideoSkillViewController::layoutTags({60, 80, 100}, 375);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], (ui::Rect{15, 80, 60, 36}));
    EXPECT_EQ(frames[1], (ui::Rect{85, 80, 80, 36}));
    EXPECT_EQ(frames[2], (ui::Rect{175, 80, 100, 36}));

    // The second does not fit after the first: a new row 48 lower, from x 15, and the row's
    // used width starts at its first button without the gap.
    const auto wrapped = SelectVideoSkillViewController::layoutTags({200.5, 200, 100, 40}, 375);
    // The first row's used width is 200.5, and 200.5 + 10 + 200 = 410.5 is more than 345. So 200
    // starts a row 48 lower, at y 128. The next button then sits at 15 + 200 + 10 = 225.
    EXPECT_EQ(wrapped[1], (ui::Rect{15, 128, 200, 36}));
    EXPECT_EQ(wrapped[2], (ui::Rect{225, 128, 100, 36}));
    EXPECT_EQ(wrapped[3], (ui::Rect{15, 176, 40, 36})) << "200 + 100 + 10 + 40 + 10 > 345";
}

TEST_F(CategoryPicker, OneTagIsChosenAndDoneReportsItAndGoesBack) {
    answerCategories();
    auto picker = open();
    EXPECT_EQ(sent("Issue.php", 1)[0].field("type"), "1");
    const auto buttons = tags(*picker);
    ASSERT_EQ(buttons.size(), 3u);
    // Each button's tag is its category's isuId, so 宏程序 carries 2.
    EXPECT_EQ(buttons[1]->tag(), 2);
    EXPECT_EQ(buttons[0]->frame().origin, (ui::Point{15, 80}));
    EXPECT_EQ(buttons[0]->frame().height(), 36);
    // The corner radius is half the height of 36, which makes a pill shape.
    EXPECT_EQ(buttons[0]->cornerRadius(), 18);

    // A selected button turns black. Choosing another one deselects the first and turns it back to
    // white.
    ASSERT_TRUE(person.tap("宏程序"));
    EXPECT_TRUE(buttons[1]->isSelected());
    EXPECT_EQ(buttons[1]->backgroundColor(), ui::Color::black());
    ASSERT_TRUE(person.tap("螺纹车削"));
    EXPECT_FALSE(buttons[1]->isSelected());
    EXPECT_EQ(buttons[1]->backgroundColor(), ui::Color::white());
    EXPECT_TRUE(buttons[2]->isSelected());
    ASSERT_TRUE(person.tap("螺纹车削"));
    EXPECT_TRUE(buttons[2]->isSelected()) << "a second tap keeps it";
    // skid holds the id of the tag chosen last.
    EXPECT_EQ(picker->skid(), 3);

    // Done reports the chosen name and id once, then leaves the picker. One second lets it leave
    // the stack.
    ASSERT_TRUE(person.tap(SelectVideoSkillViewController::kDoneTitle));
    EXPECT_THAT(chosen->reports, ElementsAre(Pair(std::optional<std::string>("螺纹车削"), 3)));
    harness.runFor(1);
    EXPECT_NE(stack(*tabs, 3)->topViewController(), picker);
}

// With a refused reply, no tag buttons are made, and the alert shows the app's own text.
TEST_F(CategoryPicker, ARefusedRequestLeavesNoTagsAndDoneReportsNothingChosen) {
    server().setReply<protocol::issue::kTags>(
        testing_support::FakeReply::json({{"code", 500}, {"msg", "FAIL"}}));
    auto picker = open();
    EXPECT_TRUE(person.expect("alert \"请求参数不正确\""));
    ASSERT_TRUE(person.tap("确定"));
    EXPECT_TRUE(tags(*picker).empty());
    ASSERT_TRUE(person.tap(SelectVideoSkillViewController::kDoneTitle));
    // With nothing chosen, Done reports an empty name and id 0.
    EXPECT_THAT(chosen->reports, ElementsAre(Pair(std::optional<std::string>(), 0)));
}

}  // namespace
}  // namespace videofiles_test
