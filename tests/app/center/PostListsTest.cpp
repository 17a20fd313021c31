// A user's posts and a user's comments.
#include "app/center/CentreScreens.h"
#include "center/PostLists.h"
#include "forum/ExchangeHomeDetailViewController.h"
#include "forum/UserSubjectTableCell.h"

namespace {

using namespace centre_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// Wraps entries into the reply body the server gives for a user's posts.
protocol::article::UserPosts posts(std::vector<protocol::Post> entries) {
    return {.userArticleList = std::move(entries)};
}
// Only the id and the summary vary between comments. Every comment points at the post titled
// "梯形螺纹怎么车", which its row shows after "评论了：".
protocol::article::UserComment answer(const std::string& id, const std::string& text) {
    return {.artTitle = "梯形螺纹怎么车",
            .artAnsId = id,
            .uId = "7",
            .uName = "老王",
            .artAnsSummary = text,
            .artAnsStarCount = "0",
            .artAnsComCount = "0",
            .artAnsCreateTime = "2020-01-01 08:00:00"};
}
protocol::article::UserComments answers(std::vector<protocol::article::UserComment> entries) {
    return {.userArtAnswerList = std::move(entries)};
}

// Collects artId from ExchangeModel records and artAnsId from any other record type. With if
// constexpr, each record type only needs the field its own branch reads.
template <class Record>
std::vector<std::string> idsOf(const std::vector<std::shared_ptr<Record>>& records) {
    std::vector<std::string> ids;
    for (const auto& record : records) {
        if constexpr (std::is_same_v<Record, ExchangeModel>) {
            ids.push_back(record->artId);
        } else {
            ids.push_back(record->artAnsId);
        }
    }
    return ids;
}

// Preset answers for both lists. Posts 1 and 2 belong to the signed-in user "7" and post 3 to user
// "4". The star test relies on post 1 starting at 5 stars.
class UserPosts : public CentreScreens {
  protected:
    UserPosts() {
        server.answer<protocol::article::kUserPosts>(
            posts({postEntry("1", "第一帖", "7", 5, false), postEntry("2", "第二帖", "7"),
                   postEntry("3", "别人的帖", "4", 5, false)}));
        server.answer<protocol::article::kUserComments>(
            answers({answer("51", "先车外圆"), answer("52", "再车螺纹")}));
    }

    // An empty uid leaves setUid uncalled, which opens the signed-in user's own list. The helper
    // waits for two type-22 requests because the post list asks again as it first comes on screen.
    // The comment list in answerList asks once.
    std::shared_ptr<UserSubjectViewController> postList(const std::string& uid = "") {
        auto list = ui::make<UserSubjectViewController>();
        if (!uid.empty()) {
            list->setUid(uid);
        }
        open(list);
        EXPECT_TRUE(waitForSent(kArticlePhp, 22, 2));
        return list;
    }
    std::shared_ptr<UserAnswerViewController> answerList(const std::string& uid = "") {
        auto list = ui::make<UserAnswerViewController>();
        if (!uid.empty()) {
            list->setUid(uid);
        }
        open(list);
        EXPECT_TRUE(waitForSent(kArticlePhp, 23, 1));
        return list;
    }

    // Records the names of the notifications posted. A follow is expected to post
    // "requestUserCenterData" and a post deletion "refreshTable_bbs".
    Posted posted;
};

// For each case the test opens the list, checks the title and the requests sent, and checks
// whether editing and swipe-to-delete are offered, then pops back.
TEST_F(UserPosts, OwnListsAreEditableAndAnotherUsersListsSendTheirId) {
    struct Case {
        const char* title;
        std::string uid;
        int type;
        size_t firstPages;  // the post list asks again as it first comes on screen
        bool editable;
    };
    const Case cases[] = {
        {"我的帖子", "", 22, 2, true},
        {"他的帖子", "42", 22, 2, false},
        {"我的评论", "", 23, 1, true},
        {"他的评论", "42", 23, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Clears the request log, so sent() counts only this case. Without it the second case
        // would also see the first case's two type-22 requests.
        server.forgetRequests();
        std::shared_ptr<ui::ViewController> list;
        std::shared_ptr<ui::TableView> table;
        if (c.type == 22) {
            auto posts = c.uid.empty() ? postList() : postList(c.uid);
            list = posts;
            table = posts->subjectTable();
        } else {
            auto comments = c.uid.empty() ? answerList() : answerList(c.uid);
            list = comments;
            table = comments->answerTable();
        }
        settle();
        EXPECT_EQ(list->title(), c.title);
        ASSERT_EQ(sent(kArticlePhp, c.type).size(), c.firstPages);
        // Every request carries the signed-in uId "7" and offset 0. otherUId is added only when
        // another user's list is shown, as "42" here.
        Fields expected = {
            {"type", std::to_string(c.type)}, {"uId", "7"}, {"timeFlg", "TIME"}, {"offset", "0"}};
        if (!c.uid.empty()) {
            expected.emplace_back("otherUId", c.uid);
        }
        for (const auto& request : sent(kArticlePhp, c.type)) {
            EXPECT_THAT(fieldsOf(request), UnorderedElementsAreArray(expected));
        }
        EXPECT_EQ(onScreen("编辑"), c.editable) << screenText();
        // Whether a delete confirmation can be shown on row 0 must match the editable flag. It is
        // hidden again so the edit taps start from a plain table.
        EXPECT_EQ(table->showDeleteConfirmation(ui::IndexPath::forRow(0, 0)), c.editable);
        table->hideDeleteConfirmation();
        if (c.editable) {
            ASSERT_TRUE(driver.tap("编辑"));
            EXPECT_TRUE(table->isEditing());
            ASSERT_TRUE(driver.tap("编辑"));
            EXPECT_FALSE(table->isEditing());
        }
        // Returns to the root so the next case opens its list from the same starting state.
        popAndSettle();
    }
}

TEST_F(UserPosts, PagesAppendAndTheListStartsAgainWhenItComesBack) {
    auto list = postList();
    auto& table = *list->subjectTable();
    // The answer is replaced first, so the next page holds only post 4.
    server.answer<protocol::article::kUserPosts>(posts({postEntry("4", "第四帖", "7")}));
    pullUp(table);
    ASSERT_TRUE(waitForSent(kArticlePhp, 22, 3));
    EXPECT_THAT(idsOf(list->tableDataArray()), ElementsAre("1", "2", "3", "4"));
    pullDown(table);
    ASSERT_TRUE(waitForSent(kArticlePhp, 22, 4));
    // The offset is a page index, not a row count. The two first loads and the pull-down send 0,
    // and the pull-up after three rows sends 1. A pull-down replaces the rows instead of
    // appending, which leaves only post 4.
    EXPECT_THAT(offsets(kArticlePhp, 22), ElementsAre("0", "0", "1", "0"));
    EXPECT_THAT(idsOf(list->tableDataArray()), ElementsAre("4"));

    // Back from a post opened from the list: page 0 again.
    server.answer<protocol::article::kUserPosts>(
        posts({postEntry("1", "第一帖", "7"), postEntry("4", "第四帖", "7")}));
    // Opening a post and coming back makes the list load page 0 again. The fifth request's answer
    // (posts 1 and 4) replaces the rows.
    ASSERT_TRUE(driver.tap("第四帖"));
    harness.runFor(0.5);
    auto detail =
        std::dynamic_pointer_cast<ExchangeHomeDetailViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->bbsID(), "4");
    EXPECT_EQ(detail->uid(), "7");
    settle();
    dismissAlerts();
    popAndSettle();
    ASSERT_TRUE(waitForSent(kArticlePhp, 22, 5));
    EXPECT_EQ(offsets(kArticlePhp, 22).back(), "0");
    EXPECT_THAT(idsOf(list->tableDataArray()), ElementsAre("1", "4"));

    // The comment list pages the same way, its controls installed once.
    auto comments = answerList();
    // The comment list appends its second page the same way. First load at offset 0 and pull-up at
    // offset 1 give three rows.
    server.answer<protocol::article::kUserComments>(answers({answer("53", "最后精车")}));
    pullUp(*comments->answerTable());
    ASSERT_TRUE(waitForSent(kArticlePhp, 23, 2));
    EXPECT_THAT(offsets(kArticlePhp, 23), ElementsAre("0", "1"));
    EXPECT_THAT(idsOf(comments->tableDataArray()), ElementsAre("51", "52", "53"));
    EXPECT_EQ(comments->answerTable()->numberOfRowsInSection(0), 3);
}

TEST_F(UserPosts, StarsCountInBothListsAndFollowsOnlyInAnotherUsersList) {
    auto own = postList();
    const auto row = [&](const auto& list, int r) {
        return cellAt<UserSubjectTableCell>(*list->subjectTable(), r);
    };
    // The star reply's alreadyStarred decides the direction. true turns the count string "5" into
    // "6" and sets the flag, and the next reply, false, brings it back to "5".
    server.answer<protocol::article::kStarPost>({.alreadyStarred = true});
    tap(row(own, 0)->bbsStarBtn());
    ASSERT_TRUE(waitForSent(kArticlePhp, 8, 1));
    // A star request carries only type 8, the signed-in uId and the artId of the tapped row.
    EXPECT_THAT(fieldsOf(lastSent(kArticlePhp, 8)),
                UnorderedElementsAreArray(Fields{{"type", "8"}, {"uId", "7"}, {"artId", "1"}}));
    EXPECT_EQ(own->tableDataArray()[0]->artStarCount, "6");
    EXPECT_TRUE(own->tableDataArray()[0]->alreadyStarred);
    server.answer<protocol::article::kStarPost>({.alreadyStarred = false});
    tap(row(own, 0)->bbsStarBtn());
    ASSERT_TRUE(waitForSent(kArticlePhp, 8, 2));
    EXPECT_EQ(own->tableDataArray()[0]->artStarCount, "5");
    EXPECT_FALSE(own->tableDataArray()[0]->alreadyStarred);

    // The own list's follow button does nothing.
    tap(row(own, 2)->bbsConcernBtn());
    settle();
    EXPECT_TRUE(sent(kArticlePhp, 11).empty());

    auto other = postList("42");
    server.answer<protocol::article::kFollowPost>({.artIsFocused = true});
    tap(row(other, 0)->bbsConcernBtn());  // the signed-in user's own post
    settle();
    EXPECT_TRUE(sent(kArticlePhp, 11).empty());
    // On another user's list, following post 3 sends type 11 and copies artIsFocused into the
    // model. It also selects the button and posts "requestUserCenterData" once.
    tap(row(other, 2)->bbsConcernBtn());
    ASSERT_TRUE(waitForSent(kArticlePhp, 11, 1));
    EXPECT_THAT(fieldsOf(lastSent(kArticlePhp, 11)),
                UnorderedElementsAreArray(Fields{{"type", "11"}, {"uId", "7"}, {"artId", "3"}}));
    EXPECT_TRUE(other->tableDataArray()[2]->artIsFocused);
    EXPECT_TRUE(row(other, 2)->bbsConcernBtn()->isSelected());
    EXPECT_THAT(posted.names(), ElementsAre("requestUserCenterData"));

    // A refused follow shows the server's message as an alert. The model flag stays true, and no
    // second notification is posted.
    server.setReply<protocol::article::kFollowPost>(FakeReply::json(refused()));
    tap(row(other, 2)->bbsConcernBtn());
    ASSERT_TRUE(waitForSent(kArticlePhp, 11, 2));
    EXPECT_THAT(alertTitles(), ElementsAre("请求参数不正确"));
    EXPECT_TRUE(other->tableDataArray()[2]->artIsFocused);
    EXPECT_THAT(posted.names(), ElementsAre("requestUserCenterData"));
    dismissAlerts();

    // The comment button opens the post with its comment field focused.
    tap(row(other, 2)->bbsCommentBtn());
    harness.runFor(0.5);
    auto detail =
        std::dynamic_pointer_cast<ExchangeHomeDetailViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->bbsID(), "3");
    EXPECT_EQ(detail->titlePrefix(), "别人的帖");
    // isBecomeFister is the flag read for the focused comment field.
    EXPECT_TRUE(detail->isBecomeFister());
    settle();
    dismissAlerts();
}

TEST_F(UserPosts, AnOwnPostGoesUnderTheOverlayOnlyOnceTheServerAgrees) {
    auto list = postList();
    auto& table = *list->subjectTable();
    // The table delegate labels the swipe button "删除" for any row.
    EXPECT_EQ(table.tableDelegate()->titleForDeleteConfirmationButtonForRowAtIndexPath(table, {}),
              "删除");

    // A refused delete shows an alert and leaves all three rows in place, and nothing is posted.
    server.setReply<protocol::article::kDelete>(FakeReply::json(refused()));
    swipeDelete(table, 0);
    ASSERT_TRUE(waitForSent(kArticlePhp, 3, 1));
    EXPECT_THAT(alertTitles(), ElementsAre("请求参数不正确"));
    dismissAlerts();
    EXPECT_THAT(idsOf(list->tableDataArray()), ElementsAre("1", "2", "3"));
    EXPECT_THAT(posted.names(), IsEmpty());

    // The post deleted is the one swiped, though the list was reloaded meanwhile.
    server.answer<protocol::article::kDelete>({}, kHeld);
    swipeDelete(table, 1);
    ASSERT_TRUE(server.waitForHeld(1));
    EXPECT_TRUE(overlayShown());
    // The artId "2" is taken from the swiped row when the request is sent.
    EXPECT_THAT(fieldsOf(lastSent(kArticlePhp, 3)),
                UnorderedElementsAreArray(Fields{{"type", "3"}, {"uId", "7"}, {"artId", "2"}}));
    // The reload puts post 2 first, so row 1 now holds post 1. After the release, post 2 is
    // removed by its id and post 1 stays, which row 1 would not have done.
    server.answer<protocol::article::kUserPosts>(
        posts({postEntry("2", "第二帖", "7"), postEntry("1", "第一帖", "7")}));
    pullDown(table);
    ASSERT_TRUE(waitForSent(kArticlePhp, 22, 3));
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    server.releaseHeld();
    settle();
    EXPECT_THAT(idsOf(list->tableDataArray()), ElementsAre("1"));
    EXPECT_EQ(table.numberOfRowsInSection(0), 1);
    // "refreshTable_bbs" is posted only after the server accepts a post deletion.
    EXPECT_THAT(posted.names(), ElementsAre("refreshTable_bbs"));
}

TEST_F(UserPosts, APullUpAfterADeletionShowsEveryPostLeftOnce) {
    // Twelve own posts, the newest first, paged ten at a time as the server does.
    std::vector<protocol::Post> all;
    std::vector<std::string> left;
    // Builds ids 12 down to 1, with titles padded to two digits such as "分页贴02". left skips 10,
    // which is row 2 (12, 11, 10) and the row swiped below.
    for (int n = 12; n >= 1; --n) {
        const std::string id = std::to_string(n);
        all.push_back(postEntry(id, "分页贴" + std::string(n < 10 ? "0" : "") + id, "7"));
        if (n != 10) {
            left.push_back(id);
        }
    }
    // Slices the server's list, clamping the end at its size. After the erase, page(10, 10) holds
    // only id 1, since 11 posts remain.
    const auto page = [&all](size_t from, size_t count) {
        return posts({all.begin() + static_cast<long>(from),
                      all.begin() + static_cast<long>(std::min(all.size(), from + count))});
    };
    server.answer<protocol::article::kUserPosts>(page(0, 10));
    auto list = postList();
    auto& table = *list->subjectTable();
    settle();

    server.answer<protocol::article::kDelete>();
    swipeDelete(table, 2);
    ASSERT_TRUE(waitForSent(kArticlePhp, 3, 1));
    settle();
    // Mirrors on the server side the removal of post 10 that the client just made.
    all.erase(all.begin() + 2);
    ASSERT_EQ(table.numberOfRowsInSection(0), 9);

    // Every later post moved up by one: 分页贴02 now ends the first page.
    server.answer<protocol::article::kUserPosts>(page(0, 10));
    pullUp(table);
    ASSERT_TRUE(waitForSent(kArticlePhp, 22, 3));
    settle();
    server.answer<protocol::article::kUserPosts>(page(10, 10));
    pullUp(table);
    ASSERT_TRUE(waitForSent(kArticlePhp, 22, 4));
    settle();
    // Offsets 0, 0, 0, 1: the two first loads, the first pull-up asking page 0 again after the
    // deletion, then page 1. Page 0 now runs 12 to 2 without 10, and page 1 adds post 1. That
    // makes 11 rows, each post once.
    EXPECT_THAT(offsets(kArticlePhp, 22), ElementsAre("0", "0", "0", "1"));
    EXPECT_EQ(idsOf(list->tableDataArray()), left);
    EXPECT_EQ(table.numberOfRowsInSection(0), 11);
}

TEST_F(UserPosts, AnOwnCommentGoesWithoutTheOverlayOnlyOnceTheServerAgrees) {
    auto list = answerList();
    auto& table = *list->answerTable();
    const auto row = cellAt<UserAnswerTableCell>(table, 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->summaryLabel()->text(), "先车外圆");
    EXPECT_EQ(row->postLabel()->text(), "评论了：梯形螺纹怎么车");

    // A 500 HTML reply counts as a network failure. It raises "网络连接错误!" and leaves both comments.
    server.setReply<protocol::article::kDeleteComment>(FakeReply::raw("oops", "text/html", 500));
    swipeDelete(table, 0);
    ASSERT_TRUE(waitForSent(kArticlePhp, 9, 1));
    EXPECT_THAT(alertTitles(), ElementsAre("网络连接错误!"));
    dismissAlerts();
    EXPECT_THAT(idsOf(list->tableDataArray()), ElementsAre("51", "52"));

    server.answer<protocol::article::kDeleteComment>({}, kHeld);
    swipeDelete(table, 1);
    ASSERT_TRUE(server.waitForHeld(1));
    // Unlike a post deletion, a comment deletion shows no overlay while the reply is pending.
    EXPECT_FALSE(overlayShown());
    EXPECT_THAT(fieldsOf(lastSent(kArticlePhp, 9)),
                UnorderedElementsAreArray(Fields{{"type", "9"}, {"uId", "7"}, {"artAnsId", "52"}}));
    server.releaseHeld();
    settle();
    EXPECT_THAT(idsOf(list->tableDataArray()), ElementsAre("51"));
    EXPECT_EQ(table.numberOfRowsInSection(0), 1);
    // A successful comment deletion posts no notification, unlike a post deletion.
    EXPECT_THAT(posted.names(), IsEmpty());
}

}  // namespace
