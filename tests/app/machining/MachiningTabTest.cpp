// The machining library's tab (its cards and their strip) and the thread-type list.
#include "base/BasisWebViewController.h"
#include "machining/BooksRecommendedViewController.h"
#include "machining/BooksTableCell.h"
#include "machining/MachiningViewController.h"
#include "machining/MacroCodeTableCell.h"
#include "machining/MacroCodeViewController.h"
#include "tests/app/machining/MachiningScreens.h"

namespace machining_test {
namespace {

using ::testing::HasSubstr;

// Fixture helpers for the machining tab: its root screen, the two strip buttons found by tags 101
// and 102, and the index of the card now in the middle.
class MachiningTab : public MachiningScreens {
  protected:
    std::shared_ptr<MachiningViewController> tab() const {
        return root<MachiningViewController>(*tabs_, 0);
    }
    // Looks the button up by tag in the tab's view; the cast yields null if no view has that tag
    // or it is not a button, which the caller's ASSERT_TRUE catches.
    std::shared_ptr<ui::Button> strip(int tag) const {
        return std::dynamic_pointer_cast<ui::Button>(tab()->view()->viewWithTag(tag));
    }
    // The selected button's title in black at 16 points, the other's in grey at 14.
    void expectSelected(int tag) const {
        // Both tags are checked on every call, so one call proves the selected look on one button
        // and the unselected look on the other.
        for (int t : {101, 102}) {
            SCOPED_TRACE(t);
            const auto button = strip(t);
            // An ASSERT here returns only from this helper, not from the calling test, which then
            // goes on with its next step.
            ASSERT_TRUE(button);
            EXPECT_EQ(button->isSelected(), t == tag);
            EXPECT_EQ(button->currentTitleColor(),
                      t == tag ? ui::Color::black() : Pubilc::colorWithHexString("B0BEC5"));
            EXPECT_EQ(button->titleLabel()->font(), ui::Font::system(t == tag ? 16 : 14));
        }
        // Compares pointers, so the tab's remembered button must be the very strip button, not
        // just one with the same title.
        EXPECT_EQ(tab()->befromBtn(), strip(tag));
    }
    // Page 0 is the thread-programming card and page 1 the books card, as the tests below read
    // them.
    int middleCard() const { return tab()->shufflingView()->currentPageIndex(); }
};

TEST_F(MachiningTab, TwoCardsOverAStripThatFollowsThemBothWays) {
    // The books image on both sides of the thread card shows the neighbour card repeated around
    // the middle one, which is what lets a swipe wrap round.
    EXPECT_THAT(shownText(), HasSubstr("button #101 \"螺纹编程\" [selected]\n"
                                       "button #102 \"书籍推荐\"\n"
                                       "image <BooksRecommended>\n"
                                       "image <exchange>\n"
                                       "image <BooksRecommended>\n"));
    expectSelected(101);
    EXPECT_EQ(middleCard(), 0);
    // Both buttons stand centred, 72 points apart.
    EXPECT_EQ(strip(101)->frame(), (ui::Rect{375.0 / 2 - 72, 3, 69, 40}));
    EXPECT_EQ(strip(102)->frame(), (ui::Rect{375.0 / 2, 3, 69, 40}));
    // The cards never move by themselves.
    EXPECT_FALSE(tab()->shufflingView()->isAutoScrolling());
    // Thirty seconds on the app's clock, long enough for any automatic paging to have moved the
    // cards.
    harness.runFor(30);
    EXPECT_EQ(middleCard(), 0);

    // A button brings its card; the selected one brings it again.
    run("tap 书籍推荐");
    expectSelected(102);
    EXPECT_EQ(middleCard(), 1);
    // A second tap on the already selected button must leave both the card and the selection
    // unchanged.
    run("tap 书籍推荐");
    expectSelected(102);
    EXPECT_EQ(middleCard(), 1);

    // A swipe past the last card comes round to the first and selects its button.
    run("swipe left");
    EXPECT_EQ(middleCard(), 0);
    expectSelected(101);
    run("swipe right");
    EXPECT_EQ(middleCard(), 1);
    expectSelected(102);
}

TEST_F(MachiningTab, TheThreadProgrammingCardOpensTheTypeListWithoutTheTabBar) {
    run("tap exchange");
    const auto list = top<MacroCodeViewController>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->hidesBottomBarWhenPushed());
    // The tab bar's own entry is absent from the screen text once the list is pushed.
    EXPECT_FALSE(shows("tab \"加工库\""));
    EXPECT_EQ(shownText(),
              "nav \"螺纹编程\"\n"
              "  button <backItemIcon>\n"
              "row \"矩形螺纹\"\n"
              "row \"公制梯形螺纹\"\n"
              "row \"直面圆弧螺纹\"\n"
              "row \"矩形变螺距螺纹\"\n"
              "row \"二次包络蜗杆\"\n"
              "row \"里巴斯螺纹(折线)\"\n"
              "row \"公制蜗杆\"\n");
    EXPECT_EQ(list->codeTable()->rowHeight(), 58);
    EXPECT_EQ(list->codeTable()->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
    // The colours repeat after five rows: rows 5 and 6 reuse the colours of rows 0 and 1.
    const char* const colours[] = {"5D9CF3", "65CA00", "1ECFCB", "FF6969",
                                   "FFC60A", "5D9CF3", "65CA00"};
    for (int row = 0; row < 7; ++row) {
        const auto cell = std::dynamic_pointer_cast<MacroCodeTableCell>(
            list->codeTable()->cellForRowAtIndexPath({0, row}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
        EXPECT_EQ(cell->colorView()->backgroundColor(), Pubilc::colorWithHexString(colours[row]));
    }
}

TEST_F(MachiningTab, EachTypeOpensItsGeneratorAndTheRowDoesNotStaySelected) {
    const std::pair<const char*, const char*> rows[] = {
        {"矩形螺纹", "IndexPathRowZeroViewController"},
        {"公制梯形螺纹", "IndexPathRowOneViewController"},
        {"直面圆弧螺纹", "IndexPathRowTwoViewController"},
        {"矩形变螺距螺纹", "IndexPathRowThreeViewController"},
        {"二次包络蜗杆", "IndexPathRowFourViewController"},
        {"里巴斯螺纹(折线)", "IndexPathRowFiveViewController"},
        {"公制蜗杆", "IndexPathRowSixViewController"},
    };
    run("tap exchange");
    for (const auto& [row, screenClass] : rows) {
        run(std::string("tap ") + row);
        EXPECT_EQ(top()->className(), screenClass);
        // Three screens on the stack: the tab's root, the type list and the generator.
        EXPECT_EQ(depth(), 3u);
        run("back");
        // Checked after each back, so a row left highlighted by its own tap fails on that row.
        EXPECT_FALSE(shows("[selected]")) << row;
    }
}

TEST_F(MachiningTab, TheBooksCardListsTenBooksThatOpenTheirShopPages) {
    run("tap 书籍推荐");
    run("tap BooksRecommended");  // now in the middle
    const auto books = top<BooksRecommendedViewController>();
    ASSERT_TRUE(books);
    EXPECT_TRUE(books->hidesBottomBarWhenPushed());
    EXPECT_THAT(shownText(), HasSubstr("nav \"书籍推荐\"\n"));
    EXPECT_THAT(shownText(),
                HasSubstr("row <recommended books1> \"数控车床宏程序编程与实例\" "
                          "\"作者：陈立新、王海涛、赵敏\" \"出版时间：2015年06月\"\n"));
    const auto table = books->booksTable();
    EXPECT_EQ(table->rowHeight(), 108);
    EXPECT_EQ(table->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
    EXPECT_FALSE(table->showsVerticalScrollIndicator());
    EXPECT_FALSE(table->showsHorizontalScrollIndicator());
    ASSERT_EQ(table->numberOfRowsInSection(0), 10);
    const char* const titles[] = {"数控线切割编程 100例", "数控加工编程 技巧与禁忌",
                                  "数控手工编程 100例", "数控铣宏程序编程 实例精讲",
                                  "数控铣床编程 100例"};
    // Rows 3 to 7 are compared with titles 0 to 4, so row 3 must be the first title in the array.
    for (int row = 3; row < 8; ++row) {
        EXPECT_EQ(books->dataArray()[row]["bookName"], titles[row - 3]);
    }
    // Row 9 is brought into view first, so the table has a cell for the last row to return.
    table->scrollToRowAtIndexPath({0, 9}, ui::TableViewScrollPosition::Bottom, false);
    const auto last =
        std::dynamic_pointer_cast<BooksTableCell>(table->cellForRowAtIndexPath({0, 9}));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->bookCoverImg()->imageName(), "recommended books10");
    EXPECT_EQ(last->bookNameLabel()->text(), "数控车床编程 100例");
    EXPECT_EQ(last->bookPublicationDateLabel()->text(), "出版时间：2012年01月");

    // A row opens its book's page under its title; the row does not stay selected.
    run("tap 数控车床编程 100例");
    const auto web = top<BasisWebViewController>();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->webTitle(), "数控车床编程 100例");
    EXPECT_TRUE(web->webURL().ends_with("/shop/books/10.html")) << web->webURL();
    // The page's load ends in real time (the shop is not reachable here); its overlay goes then.
    EXPECT_TRUE(harness.runUntil([&web] { return !web->basisWeb()->isLoading(); }));
    harness.runFor(1);
    run("back");
    // Same check as shows("[selected]") being false: no row stays highlighted after coming back
    // from the web page.
    EXPECT_FALSE(shownText().find("[selected]") != std::string::npos);
}

}  // namespace
}  // namespace machining_test
