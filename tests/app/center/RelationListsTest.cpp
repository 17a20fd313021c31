// The lists the centre header's counters open: subscriptions, followed posts and followers.
#include "app/center/CentreScreens.h"
#include "base/ServerToggle.h"
#include "center/OtherUserCenterViewController.h"
#include "center/RelationLists.h"
#include "forum/ExchangeHomeDetailViewController.h"

namespace {

using namespace centre_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// Builds one subscription entry. The latest video is set only when a title is given, and its id is
// "v" plus the uploader id, so uploader("21", "小张", "车刀刃磨") carries video "v21". An empty title
// leaves latest unset, and the row then reads "暂无更新" with an empty name.
protocol::user::Uploader uploader(const std::string& id, const std::string& name,
                                  const std::string& latest) {
    protocol::user::Uploader entry{.uId = id, .uName = name};
    if (!latest.empty()) {
        entry.latest = protocol::user::LatestVideo{.vId = "v" + id, .vTitle = latest};
    }
    return entry;
}
// Wraps the entries as the reply's videoUserFollowList, in the order given, so list order in the
// tests comes from here.
protocol::user::Uploaders subscriptions(std::vector<protocol::user::Uploader> entries) {
    return {.videoUserFollowList = std::move(entries)};
}
protocol::user::Follower follower(const std::string& id, const std::string& name) {
    return {.folUId = id, .uName = name};
}

// Collects the uploader ids in list order, so ElementsAre checks both which rows remain and their
// order.
std::vector<std::string> idsOf(const std::vector<protocol::user::Uploader>& entries) {
    std::vector<std::string> ids;
    for (const auto& entry : entries) {
        ids.push_back(entry.uId);
    }
    return ids;
}
// Collects the posts' artId values in list order, for the same order-sensitive checks on the
// followed-post list.
std::vector<std::string> idsOf(const std::vector<std::shared_ptr<ExchangeModel>>& posts) {
    std::vector<std::string> ids;
    for (const auto& post : posts) {
        ids.push_back(post->artId);
    }
    return ids;
}

// The constructor answers the subscription, followed-post and follower reads with fixed pages
// before any list opens. The third post is given "7", the uId every request sends, and its follow
// button later sends nothing. Centre-record reads get a default answer so rows that open a centre
// can load.
class Relations : public CentreScreens {
  protected:
    Relations() {
        server.answer<protocol::user::kSubscribedUploaders>(
            subscriptions({uploader("21", "小张", "车刀刃磨"), uploader("22", "小刘", "")}));
        server.answer<protocol::article::kFollowed>(forum_test::postPage(
            {postEntry("1", "第一帖"), postEntry("2", "第二帖"), postEntry("3", "自己的帖", "7")}));
        server.answer<protocol::user::kFollowers>(
            {.followList = {follower("31", "老李"), follower("7", "老王")}});
        // The centres the rows open.
        server.answer<protocol::user::kCentreRecord>();
    }

    // Opens a list for a user id and waits until exactly one request of that path and type has
    // been sent, so the first page is asked for before the test goes on. An empty id means the
    // signed-in user's own list.
    template <class Screen>
    std::shared_ptr<Screen> openList(const std::string& userid, const std::string& path, int type) {
        auto list = ui::make<Screen>();
        list->setUserid(userid);
        open(list);
        EXPECT_TRUE(waitForSent(path, type, 1));
        return list;
    }
    // Own subscriptions: empty user id, first page read as type 11 on the user script.
    std::shared_ptr<UserConcernViewController> ownSubscriptions() {
        return openList<UserConcernViewController>("", kUserPhp, 11);
    }
    // Own followed posts: empty user id, first page read as type 12 on the article script.
    std::shared_ptr<UserStarViewController> ownFollowedPosts() {
        return openList<UserStarViewController>("", kArticlePhp, 12);
    }

    // Records the names of notifications posted while the test runs. The tests read them with
    // names() and reset them with clear() to tell a header redraw ("ChangeUserData") from a counts
    // reload ("requestUserCenterData").
    Posted posted;
};

// Each case opens one list kind for a user id and checks four things: the request's fields, the
// title, whether "编辑" is on screen, and whether row 0 offers a delete.
TEST_F(Relations, OwnListsAreEditableAndAnotherUsersListsAreThatUsersAndReadOnly) {
    struct Case {
        const char* title;
        std::string userid;
        std::string path;
        int type;
        bool editable;
        std::function<std::shared_ptr<ui::ViewController>(const std::string&)> make;
        std::function<std::shared_ptr<ui::TableView>(ui::ViewController&)> table;
    };
    const auto concern = [](const std::string& id) {
        auto list = ui::make<UserConcernViewController>();
        list->setUserid(id);
        return std::static_pointer_cast<ui::ViewController>(list);
    };
    const auto concernTable = [](ui::ViewController& s) {
        return dynamic_cast<UserConcernViewController&>(s).table();
    };
    const auto star = [](const std::string& id) {
        auto list = ui::make<UserStarViewController>();
        list->setUserid(id);
        return std::static_pointer_cast<ui::ViewController>(list);
    };
    const auto starTable = [](ui::ViewController& s) {
        return dynamic_cast<UserStarViewController&>(s).table();
    };
    const auto zhuis = [](const std::string& id) {
        auto list = ui::make<UserZhuisViewController>();
        list->setUserid(id);
        return std::static_pointer_cast<ui::ViewController>(list);
    };
    const auto zhuisTable = [](ui::ViewController& s) {
        return dynamic_cast<UserZhuisViewController&>(s).table();
    };
    // An empty id is the own list, and any other id adds otherUId. The own follower list is opened
    // with "7", so its request carries otherUId "7" like any other user's.
    const Case cases[] = {
        {"我的订阅", "", kUserPhp, 11, true, concern, concernTable},
        {"他的订阅", "42", kUserPhp, 11, false, concern, concernTable},
        {"我的关注", "", kArticlePhp, 12, true, star, starTable},
        {"他的关注", "42", kArticlePhp, 12, false, star, starTable},
        // The own follower list names the signed-in user, and is never edited.
        {"我的追随", "7", kUserPhp, 6, false, zhuis, zhuisTable},
        {"他的追随", "42", kUserPhp, 6, false, zhuis, zhuisTable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Forgets earlier cases' requests, so the count of 1 at the end and waitForSent measure
        // only this case.
        server.forgetRequests();
        auto list = open(c.make(c.userid));
        ASSERT_TRUE(waitForSent(c.path, c.type, 1));
        // Every list sends the signed-in uId "7", timeFlg "TIME" and offset "0" for its first
        // page. otherUId is added only for a non-empty id, and UnorderedElementsAreArray rejects
        // any extra field.
        Fields expected = {
            {"type", std::to_string(c.type)}, {"uId", "7"}, {"timeFlg", "TIME"}, {"offset", "0"}};
        if (!c.userid.empty()) {
            expected.emplace_back("otherUId", c.userid);
        }
        EXPECT_THAT(fieldsOf(lastSent(c.path, c.type)), UnorderedElementsAreArray(expected));
        EXPECT_EQ(list->title(), c.title);
        EXPECT_EQ(onScreen("编辑"), c.editable) << screenText();
        const auto table = c.table(*list);
        // At least one row is needed so the swipe at row 0 has something to test.
        ASSERT_GT(table->numberOfRowsInSection(0), 0);
        // The delete confirmation is offered only where the list is editable. It is hidden again
        // before the edit button is tried, so tapping "编辑" starts from a plain table.
        EXPECT_EQ(table->showDeleteConfirmation(ui::IndexPath::forRow(0, 0)), c.editable);
        if (c.editable) {
            table->hideDeleteConfirmation();
            // "编辑" toggles editing: the first tap turns it on, the second turns it off.
            ASSERT_TRUE(driver.tap("编辑"));
            EXPECT_TRUE(table->isEditing());
            ASSERT_TRUE(driver.tap("编辑"));
            EXPECT_FALSE(table->isEditing());
        }
        // Swipes and edit toggles send nothing, so one request, the first page, is all each case
        // may send.
        EXPECT_EQ(server.requestCount(), 1u) << "nothing but the first page";
        // Pops the list and lets the pop finish, so the next case opens on a clean stack.
        popAndSettle();
    }
}

// Each pull-up asks for the next page, and its answer is appended. The offset counts pages, not
// rows: it goes 0, 1, 2 although the first page held two rows. A pull-down sends offset 0 again
// and replaces the rows with that page, here only "24".
TEST_F(Relations, PullsPageOnAndAFailedPageKeepsTheListAndTheCounter) {
    auto list = ownSubscriptions();
    auto& table = *list->table();
    server.answer<protocol::user::kSubscribedUploaders>(
        subscriptions({uploader("23", "小赵", "")}));
    pullUp(table);
    ASSERT_TRUE(waitForSent(kUserPhp, 11, 2));
    server.answer<protocol::user::kSubscribedUploaders>(
        subscriptions({uploader("24", "小钱", "")}));
    pullUp(table);
    ASSERT_TRUE(waitForSent(kUserPhp, 11, 3));
    EXPECT_THAT(idsOf(list->dataArray()), ElementsAre("21", "22", "23", "24"));
    // The footer's refreshing ends once a page has been handed to the list.
    EXPECT_FALSE(svc::refreshFooter(table)->isRefreshing()) << "ended when handed over";

    pullDown(table);
    ASSERT_TRUE(waitForSent(kUserPhp, 11, 4));
    EXPECT_THAT(offsets(kUserPhp, 11), ElementsAre("0", "1", "2", "0"));
    EXPECT_THAT(idsOf(list->dataArray()), ElementsAre("24"));
    EXPECT_EQ(table.numberOfRowsInSection(0), 1);

    // A refused page shows the server's message and leaves the rows and the page counter as they
    // were. Worked trace: pageCount stays 0, so the next pull-up sends offset "1" again rather
    // than "2".
    server.setReply<protocol::user::kSubscribedUploaders>(FakeReply::json(refused()));
    pullUp(table);
    ASSERT_TRUE(waitForSent(kUserPhp, 11, 5));
    EXPECT_THAT(alertTitles(), ElementsAre("请求参数不正确"));
    dismissAlerts();
    EXPECT_THAT(idsOf(list->dataArray()), ElementsAre("24"));
    EXPECT_EQ(list->pageCount(), 0);
    // An empty answer still moves the offset but appends no row.
    server.answer<protocol::user::kSubscribedUploaders>();
    pullUp(table);
    ASSERT_TRUE(waitForSent(kUserPhp, 11, 6));
    EXPECT_EQ(offsets(kUserPhp, 11).back(), "1");
    EXPECT_THAT(idsOf(list->dataArray()), ElementsAre("24")) << "an empty page adds nothing";
}

// Row 0 has a latest video, so it shows "更新了" and the title. Row 1 has none, so it shows "暂无更新"
// and an empty name. The swipe button reads "取消订阅".
TEST_F(Relations, ASubscriptionEndsOnlyWhenTheServerAgreesAndByItsUploader) {
    auto list = ownSubscriptions();
    auto& table = *list->table();
    const auto row = [&](int r) { return cellAt<UserConcernTableCell>(table, r); };
    EXPECT_EQ(row(0)->actionLabel()->text(), "更新了");
    EXPECT_EQ(row(0)->actionNameLabel()->text(), "车刀刃磨");
    EXPECT_EQ(row(1)->actionLabel()->text(), "暂无更新");
    EXPECT_EQ(row(1)->actionNameLabel()->text(), "");
    EXPECT_EQ(table.tableDelegate()->titleForDeleteConfirmationButtonForRowAtIndexPath(table, {}),
              "取消订阅");

    // Refused: the row stays and nobody is told.
    server.setReply<protocol::video::kToggleSubscription>(FakeReply::json(refused()));
    // Swiping row 1 toggles the subscription of its uploader: type 7 on the video script with vUId
    // "22". A refusal alerts but keeps both rows and posts no notification.
    swipeDelete(table, 1);
    ASSERT_TRUE(waitForSent(kVideoPhp, 7, 1));
    EXPECT_THAT(fieldsOf(lastSent(kVideoPhp, 7)),
                UnorderedElementsAreArray(Fields{{"type", "7"}, {"uId", "7"}, {"vUId", "22"}}));
    EXPECT_THAT(alertTitles(), ElementsAre("请求参数不正确"));
    dismissAlerts();
    EXPECT_THAT(idsOf(list->dataArray()), ElementsAre("21", "22"));
    EXPECT_THAT(posted.names(), IsEmpty());

    // The reply comes after the list was reloaded in another order: the uploader's own row goes.
    server.answer<protocol::video::kToggleSubscription>({}, kHeld);
    swipeDelete(table, 1);
    ASSERT_TRUE(server.waitForHeld(1));
    server.answer<protocol::user::kSubscribedUploaders>(
        subscriptions({uploader("22", "小刘", ""), uploader("24", "小孙", ""),
                       uploader("21", "小张", "车刀刃磨")}));
    pullDown(table);
    ASSERT_TRUE(waitForSent(kUserPhp, 11, 2));
    EXPECT_EQ(table.numberOfRowsInSection(0), 3) << "still there until the server agrees";
    server.releaseHeld();
    settle();
    // On release the row of uploader "22" is removed by id, not by the swiped index 1. That leaves
    // "24" then "21", and the counts are reloaded once.
    EXPECT_THAT(idsOf(list->dataArray()), ElementsAre("24", "21"));
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    // Row 0 now shows the reloaded uploader "小孙", so the table was redrawn from the new data and
    // not just shortened.
    EXPECT_EQ(row(0)->uNameLabel()->text(), "小孙");
    EXPECT_THAT(posted.names(), ElementsAre("requestUserCenterData"));
}

// Ending a subscription toggles it on the server. An end whose reply never came may have been
// taken: the list is read again (and once more a moment later) and the row goes when the server
// no longer holds it; a swipe while that is in doubt reads first and toggles only while the server
// still holds it.
TEST_F(Relations, AnEndWhoseReplyNeverCameGoesByWhatTheListSaysAgain) {
    // Every toggle in this test gets a 502 HTML reply, which the app reports as a network error
    // with the outcome unknown.
    auto list = ownSubscriptions();
    auto& table = *list->table();
    server.setReply<protocol::video::kToggleSubscription>(FakeReply::raw("", "text/html", 502));

    // Taken: the list read again no longer holds the uploader. It is read page by page until
    // a page brings no uploader not seen (this server gives every page alike).
    server.answer<protocol::user::kSubscribedUploaders>(
        subscriptions({uploader("21", "小张", "车刀刃磨")}));
    // The list read after the failure holds only "21". It is read at offset 0, then offset 1
    // brings nothing unseen and reading stops: three reads in all with the initial page. Row "22"
    // goes, and the counts are reloaded once.
    swipeDelete(table, 1);
    ASSERT_TRUE(waitForSent(kUserPhp, 11, 3));
    EXPECT_THAT(alertTitles(), ElementsAre("网络连接错误!"));
    dismissAlerts();
    EXPECT_THAT(idsOf(list->dataArray()), ElementsAre("21"));
    EXPECT_THAT(posted.names(), ElementsAre("requestUserCenterData"));
    // After ServerToggle::kConfirmSeconds the list is read once more (offsets 0 and 1 again).
    // Nothing changed, so no second counts reload is posted.
    harness.runFor(ServerToggle::kConfirmSeconds);
    ASSERT_TRUE(waitForSent(kUserPhp, 11, 5));
    EXPECT_THAT(offsets(kUserPhp, 11), ElementsAre("0", "0", "1", "0", "1"));
    EXPECT_THAT(posted.names(), ElementsAre("requestUserCenterData"));
    posted.clear();

    // Not taken: the row stays, and the next swipe reads the list before it toggles.
    swipeDelete(table, 0);
    ASSERT_TRUE(waitForSent(kUserPhp, 11, 6));
    dismissAlerts();
    harness.runFor(ServerToggle::kConfirmSeconds);
    ASSERT_TRUE(waitForSent(kUserPhp, 11, 7));
    EXPECT_THAT(idsOf(list->dataArray()), ElementsAre("21"));
    // While the earlier end is in doubt, this swipe first reads the list (one read, bringing the
    // total to eight) and toggles only after it. The reply with alreadyFollow false removes the
    // last row and reloads the counts.
    server.answer<protocol::video::kToggleSubscription>({.alreadyFollow = false});
    swipeDelete(table, 0);
    ASSERT_TRUE(waitForSent(kVideoPhp, 7, 3));
    EXPECT_EQ(sent(kUserPhp, 11).size(), 8u);
    EXPECT_THAT(list->dataArray(), IsEmpty());
    EXPECT_THAT(posted.names(), ElementsAre("requestUserCenterData"));
}

// The swipe button of a followed post reads "取消关注".
TEST_F(Relations, FollowedPostsStarStopAndOwnPostsAsTheirRowsSay) {
    auto list = ownFollowedPosts();
    auto& table = *list->table();
    const auto post = [&](int r) { return cellAt<UserSubjectTableCell>(table, r); };
    EXPECT_EQ(table.tableDelegate()->titleForDeleteConfirmationButtonForRowAtIndexPath(table, {}),
              "取消关注");

    // Starring sends type 8 with the row's artId. The reply's alreadyStarred decides the
    // direction: true moves the count from "5" to "6" and selects the button, and false brings it
    // back to "5" and deselects it.
    server.answer<protocol::article::kStarPost>({.alreadyStarred = true});
    tap(post(0)->bbsStarBtn());
    ASSERT_TRUE(waitForSent(kArticlePhp, 8, 1));
    EXPECT_THAT(fieldsOf(lastSent(kArticlePhp, 8)),
                UnorderedElementsAreArray(Fields{{"artId", "1"}, {"uId", "7"}, {"type", "8"}}));
    EXPECT_EQ(list->dataArray()[0]->artStarCount, "6");
    EXPECT_TRUE(list->dataArray()[0]->alreadyStarred);
    EXPECT_TRUE(post(0)->bbsStarBtn()->isSelected());
    server.answer<protocol::article::kStarPost>({.alreadyStarred = false});
    tap(post(0)->bbsStarBtn());
    ASSERT_TRUE(waitForSent(kArticlePhp, 8, 2));
    EXPECT_EQ(list->dataArray()[0]->artStarCount, "5");
    EXPECT_FALSE(post(0)->bbsStarBtn()->isSelected());

    // The follow button of one's own post does nothing.
    tap(post(2)->bbsConcernBtn());
    settle();
    EXPECT_TRUE(sent(kArticlePhp, 11).empty());

    // A refused un-follow keeps the row.
    server.setReply<protocol::article::kFollowPost>(FakeReply::json(refused()));
    swipeDelete(table, 0);
    ASSERT_TRUE(waitForSent(kArticlePhp, 11, 1));
    dismissAlerts();
    EXPECT_THAT(idsOf(list->dataArray()), ElementsAre("1", "2", "3"));

    // A swipe un-follow: the header is redrawn, no new counts are asked for.
    server.answer<protocol::article::kFollowPost>();
    swipeDelete(table, 0);
    ASSERT_TRUE(waitForSent(kArticlePhp, 11, 2));
    EXPECT_THAT(fieldsOf(lastSent(kArticlePhp, 11)),
                UnorderedElementsAreArray(Fields{{"type", "11"}, {"uId", "7"}, {"artId", "1"}}));
    EXPECT_THAT(idsOf(list->dataArray()), ElementsAre("2", "3"));
    EXPECT_THAT(posted.names(), ElementsAre("ChangeUserData"));
    posted.clear();

    // The rows left keep answering for their own posts, wherever they stand now.
    server.answer<protocol::article::kStarPost>({.alreadyStarred = true});
    tap(post(0)->bbsStarBtn());
    ASSERT_TRUE(waitForSent(kArticlePhp, 8, 3));
    EXPECT_EQ(lastSent(kArticlePhp, 8).field("artId"), "2");
    EXPECT_EQ(list->dataArray()[0]->artStarCount, "6");
    EXPECT_EQ(list->dataArray()[1]->artStarCount, "5");

    // The row's follow button: counts again, the forum refreshed, the row gone.
    tap(post(0)->bbsConcernBtn());
    ASSERT_TRUE(waitForSent(kArticlePhp, 11, 3));
    EXPECT_EQ(lastSent(kArticlePhp, 11).field("artId"), "2");
    EXPECT_THAT(posted.names(), ElementsAre("requestUserCenterData", "refreshTable_bbs"));
    EXPECT_THAT(idsOf(list->dataArray()), ElementsAre("3"));
    EXPECT_EQ(table.numberOfRowsInSection(0), 1);
}

// Tapping a user row must push that user's centre, and tapping a post row must push its detail,
// both with the bottom bar hidden.
TEST_F(Relations, RowsOpenTheirUserOrPost) {
    struct Case {
        const char* row;
        std::function<std::shared_ptr<ui::ViewController>()> list;
        // The own-subscription and followed-post cases set no user id, so they are the signed-in
        // user's lists.
        std::string opened;  // the user's id, or the post's
    };
    const Case cases[] = {
        {"小张", [] { return ui::make<UserConcernViewController>(); }, "21"},
        {"老李",
         [] {
             auto list = ui::make<UserZhuisViewController>();
             list->setUserid("7");
             return list;
         },
         "31"},
        // A follower who is the signed-in user opens that centre too.
        {"老王",
         [] {
             auto list = ui::make<UserZhuisViewController>();
             list->setUserid("7");
             return list;
         },
         "7"},
        {"第二帖", [] { return ui::make<UserStarViewController>(); }, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        open(c.list());
        settle();
        ASSERT_TRUE(driver.tap(c.row)) << screenText();
        // Half a second lets the push finish before the top of the stack is read.
        harness.runFor(0.5);
        const auto top = nav->topViewController();
        // Users open OtherUserCenterViewController and posts open
        // ExchangeHomeDetailViewController. Any other screen fails and reports its class name.
        if (auto centre = std::dynamic_pointer_cast<OtherUserCenterViewController>(top)) {
            EXPECT_EQ(centre->useriD(), c.opened);
        } else if (auto detail = std::dynamic_pointer_cast<ExchangeHomeDetailViewController>(top)) {
            EXPECT_EQ(detail->bbsID(), c.opened);
            // The detail's title prefix is the tapped row's post title.
            EXPECT_EQ(detail->titlePrefix(), "第二帖");
        } else {
            ADD_FAILURE() << top->className();
        }
        EXPECT_TRUE(top->hidesBottomBarWhenPushed());
        // Settles and clears alerts from the opened screen so the next case starts without them.
        settle();
        dismissAlerts();
    }
}

}  // namespace
