// The post tag picker: the server's categories in wrapping rows, toggles, at most two confirmed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/BasisNavigationController.h"
#include "app/forum/ForumScreens.h"
#include "forum/SelectTagsViewController.h"

namespace forum_test {
namespace {

using testing::ElementsAre;

// Records every delegate call, with its names and ids, so tests can count the calls and check
// their order.
struct Chosen : NewBBSSelectTagsDelegate {
    std::vector<std::pair<std::vector<std::string>, std::vector<long long>>> calls;
    void selectTags(const std::vector<std::string>& names,
                    const std::vector<long long>& ids) override {
        calls.emplace_back(names, ids);
    }
};

// The isuIds double as button tags, which is how button() finds them.
const protocol::issue::Tags kIssues = {.issues = {{.isuId = 2, .isuName = "数控车床"},
                                                  {.isuId = 6, .isuName = "宏程序"},
                                                  {.isuId = 7, .isuName = "螺纹车削"},
                                                  {.isuId = 9, .isuName = "蜗杆加工"}}};

class TagPicker : public ForumScreens {
  protected:
    // The delegate and the earlier names are set before the push. The picker sits on a navigation
    // stack so that confirming has a screen to return to. The method waits for the one type-1
    // request to Issue.php and for its reply to be handled.
    std::shared_ptr<SelectTagsViewController> open(std::vector<std::string> before = {}) {
        auto picker = ui::make<SelectTagsViewController>();
        picker->setDelegate(chosen);
        picker->setAlreadySelectTagsNameArray(std::move(before));
        auto navigation = ui::make<BasisNavigationController>(ui::make<BasisViewController>());
        show(navigation);
        navigation->pushViewController(picker, false);
        EXPECT_TRUE(waitForSent(kIssuePhp, 1, 1));
        return picker;
    }
    std::shared_ptr<ui::Button> button(SelectTagsViewController& picker, int tag) {
        // This is null when no view has that tag, as after a refused list.
        return std::dynamic_pointer_cast<ui::Button>(picker.superView()->viewWithTag(tag));
    }

    std::shared_ptr<Chosen> chosen = std::make_shared<Chosen>();
};

// Buttons start at x 15, y 156 and are 36 high, with a 10-point gap. Rows are 48 apart. A button
// wraps once its right edge would pass 375 − 30 = 345: the fourth would reach 445.
TEST(TagLayout, RowsWrapAtTheScreenWidthLessThirty) {
    const auto frames = SelectTagsViewController::layoutTags({100, 100, 100, 100}, 375);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], (ui::Rect{15, 156, 100, 36}));
    EXPECT_EQ(frames[1], (ui::Rect{125, 156, 100, 36}));
    EXPECT_EQ(frames[2], (ui::Rect{235, 156, 100, 36}));
    EXPECT_EQ(frames[3], (ui::Rect{15, 204, 100, 36}));

    // A name so wide that it alone passes the width leaves row 0 empty.
    EXPECT_EQ(SelectTagsViewController::layoutTags({340}, 375)[0], (ui::Rect{15, 204, 340, 36}));
    // Fractions are dropped from the running values, not from the widths.
    const auto fractional = SelectTagsViewController::layoutTags({80.6, 80.6, 80.6}, 375);
    // The running x adds the truncated width: 15 + 80 + 10 = 105.
    EXPECT_EQ(fractional[1].x(), 15 + 80 + 10);
    EXPECT_EQ(fractional[2].x(), 15 + 160 + 20);
    EXPECT_EQ(fractional[2].width(), 80.6);
}

// Names chosen before show as selected: a yellow background, where unselected buttons have a
// border. Confirming reports them in their earlier order with their ids, and it shows the
// navigation bar again.
TEST_F(TagPicker, AsksForTheCategoriesAndMarksThoseChosenBefore) {
    server.answer<protocol::issue::kTags>(kIssues);
    auto picker = open({"宏程序", "蜗杆加工"});
    const auto request = sent(kIssuePhp, 1).at(0);
    EXPECT_EQ(request.field("type"), "1");
    EXPECT_EQ(picker->DoneBtn()->cornerRadius(), 20);

    // Each button is its name's width in 15 points plus 20: 4 characters are 80, 3 are 65.
    EXPECT_EQ(button(*picker, 2)->frame(), (ui::Rect{15, 156, 80, 36}));
    EXPECT_EQ(button(*picker, 6)->frame(), (ui::Rect{105, 156, 65, 36}));
    EXPECT_EQ(button(*picker, 7)->frame(), (ui::Rect{180, 156, 80, 36}));
    EXPECT_EQ(button(*picker, 9)->frame(), (ui::Rect{270, 156, 80, 36}));
    EXPECT_TRUE(button(*picker, 6)->isSelected());
    EXPECT_EQ(button(*picker, 6)->backgroundColor(), ui::Color::rgb(0xFF, 0xED, 0x18));
    EXPECT_FALSE(button(*picker, 2)->isSelected());
    EXPECT_EQ(button(*picker, 2)->borderColor(), ui::Color::rgb(0xFF, 0xC2, 0x00));

    auto navigation = picker->navigationController();
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(driver.tap("确定"));
    ASSERT_EQ(chosen->calls.size(), 1u);
    EXPECT_THAT(chosen->calls[0].first, ElementsAre("宏程序", "蜗杆加工"));
    EXPECT_FALSE(navigation->isNavigationBarHidden());  // back on the screen below
    EXPECT_THAT(chosen->calls[0].second, ElementsAre(6, 9));
}

// Three toggled on makes confirming alert without calling the delegate. Tapping one again turns it
// off, and the result keeps the tap order, 7 before 6.
TEST_F(TagPicker, AtMostTwoAreConfirmedInTheOrderChosen) {
    server.answer<protocol::issue::kTags>(kIssues);
    auto picker = open();
    const auto tapped = driver.tap("螺纹车削");
    EXPECT_TRUE(tapped) << tapped.message << "\n" << screenText();
    EXPECT_TRUE(driver.tap("数控车床"));
    EXPECT_TRUE(driver.tap("宏程序"));
    EXPECT_TRUE(driver.tap("确定"));
    EXPECT_THAT(alertTitles(), ElementsAre("最多选择两个技能!"));
    EXPECT_TRUE(chosen->calls.empty());
    EXPECT_TRUE(driver.tap("确定"));  // the alert's button

    EXPECT_TRUE(driver.tap("数控车床"));  // chosen again: off
    EXPECT_EQ(button(*picker, 2)->backgroundColor(), ui::Color::white());
    EXPECT_TRUE(driver.tap("确定"));
    ASSERT_EQ(chosen->calls.size(), 1u);
    EXPECT_THAT(chosen->calls[0].first, ElementsAre("螺纹车削", "宏程序"));
    EXPECT_THAT(chosen->calls[0].second, ElementsAre(7, 6));
}

// After a refused reply there are no buttons, and the names chosen before do not carry through, so
// confirming reports empty lists.
TEST_F(TagPicker, ARefusedListLeavesTheAreaEmptyAndConfirmingReturnsNothing) {
    server.setReply<protocol::issue::kTags>(FakeReply::json(refused()));
    auto picker = open({"宏程序"});
    EXPECT_THAT(alertTitles(), ElementsAre("请求参数不正确"));
    EXPECT_FALSE(button(*picker, 6));
    EXPECT_TRUE(driver.tap("确定"));  // the alert
    EXPECT_TRUE(driver.tap("确定"));
    ASSERT_EQ(chosen->calls.size(), 1u);
    EXPECT_TRUE(chosen->calls[0].first.empty());
    EXPECT_TRUE(chosen->calls[0].second.empty());
}

}  // namespace
}  // namespace forum_test
