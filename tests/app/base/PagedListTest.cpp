#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/base/ShellScreens.h"
#include "base/PagedList.h"
#include "platform/core/Settings.h"
#include "platform/services/Refresh.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "protocol/Operations.h"
#include "support/FakeServer.h"

namespace {

using Entries = PagedList<core::Json, long long>;

// A screen's part in a paged list: it owns the list, answers the table from it and records the
// pages it was asked for.
struct ListOwner : ui::TableViewDataSource {
    explicit ListOwner(PagedListOptions options) : list(options, Entries::byKey("id")) {}

    int numberOfRowsInSection(ui::TableView&, int) override {
        return static_cast<int>(list.size());
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             ui::IndexPath) override {
        return ui::make<ui::TableViewCell>();
    }

    Entries list;
    std::vector<long long> asked;
};

class PagedListTest : public shell_test::ShellScreens {
  protected:
    std::shared_ptr<ListOwner> makeOwner(PagedListOptions options = {}) {
        auto owner = std::make_shared<ListOwner>(options);
        table = ui::make<ui::TableView>(ui::Rect{0, 0, 320, 480});
        table->setDataSource(owner);
        owner->list.attach(owner, table, [this, raw = owner.get()](long long page) {
            ++requests;
            raw->asked.push_back(page);
            raw->list.requested();  // as the screens do once the request is handed over
        });
        owner->list.addRefresh();
        return owner;
    }
    // A person's pull: the control starts and, once it has opened, runs.
    void pullDown() {
        svc::refreshHeader(*table)->beginRefreshing();
        harness.runFor(1);
    }
    void pullUp() {
        svc::refreshFooter(*table)->beginRefreshing();
        harness.runFor(1);
    }

    static std::vector<core::Json> entries(std::initializer_list<int> ids) {
        std::vector<core::Json> page;
        for (const int id : ids) {
            page.push_back({{"id", id}});
        }
        return page;
    }
    static std::vector<std::string> ids(const Entries& list) {
        std::vector<std::string> out;
        for (const auto& entry : list.records()) {
            out.push_back(jsonRecordText(entry, "id"));
        }
        return out;
    }

    std::shared_ptr<ui::TableView> table;
    int requests = 0;
};

TEST_F(PagedListTest, PullsAskForPagesAndTheRequestedPageDecidesReplaceOrAppend) {
    auto owner = makeOwner();
    auto& list = owner->list;
    pullUp();
    pullUp();
    EXPECT_EQ(owner->asked, (std::vector<long long>{1, 2}));
    EXPECT_EQ(list.pageCount(), 2);
    EXPECT_FALSE(svc::refreshFooter(*table)->isRefreshing());

    list.showPage(0, entries({1, 2}));
    list.showPage(2, entries({3}));
    EXPECT_EQ(ids(list), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    // An empty later page changes nothing; the page number stays where the pull put it.
    list.showPage(3, {});
    EXPECT_EQ(list.size(), 3u);

    pullDown();
    EXPECT_EQ(owner->asked.back(), 0);
    EXPECT_EQ(list.pageCount(), 0);
    list.showPage(0, entries({9}));
    EXPECT_EQ(ids(list), (std::vector<std::string>{"9"}));
}

TEST_F(PagedListTest, ALaterPageAddsOnlyTheRecordsTheListDoesNotHold) {
    auto owner = makeOwner();
    auto& list = owner->list;
    list.showPage(0, entries({9, 8, 7}));
    // A row written since page 0 moved page 1 back by one: 7 comes again; a page may also
    // repeat itself.
    list.showPage(1, entries({7, 6, 5, 6}));
    EXPECT_EQ(ids(list), (std::vector<std::string>{"9", "8", "7", "6", "5"}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    // Records without an id are never taken for one another; page 0 replaces as it comes.
    list.showPage(2, {core::Json::object(), core::Json::object()});
    EXPECT_EQ(list.size(), 7u);
    list.showPage(0, entries({4, 4}));
    EXPECT_EQ(ids(list), (std::vector<std::string>{"4", "4"}));
}

TEST_F(PagedListTest, EachListsRulesAreItsOptions) {
    struct Case {
        const char* list;
        PagedListOptions options;
        bool pullUpControl;
        long long pageAfterReload;
        bool controlsWhileEditing;
    };
    const Case cases[] = {
        {"an ordinary list", {}, true, 0, true},
        {"the message centre", {.keepPageOnReload = true}, true, 2, true},
        {"the history", {.refreshWhileEditing = false}, true, 0, false},
        {"the recommended video grid", {.pullUp = false}, false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        auto owner = makeOwner(c.options);
        auto& list = owner->list;
        EXPECT_EQ(svc::refreshFooter(*table) != nullptr, c.pullUpControl);
        if (c.pullUpControl) {
            pullUp();
            pullUp();
        } else {
            list.pullUp();
            list.pullUp();
        }
        list.reload();
        EXPECT_EQ(owner->asked.back(), 0);
        EXPECT_EQ(list.pageCount(), c.pageAfterReload);

        list.setEditing(true);
        EXPECT_EQ(svc::refreshHeader(*table) != nullptr, c.controlsWhileEditing);
        list.setEditing(false);
        EXPECT_NE(svc::refreshHeader(*table), nullptr);
        EXPECT_EQ(svc::refreshFooter(*table) != nullptr, c.pullUpControl);
    }
}

TEST_F(PagedListTest, RecordsAreFoundByTheirIdWhereverTheyStandNow) {
    auto owner = makeOwner();
    auto& list = owner->list;
    list.showPage(0, entries({1, 2, 3}));
    // A reply about record 3 comes after the list lost record 1.
    ASSERT_TRUE(list.deleteRecord("1"));
    EXPECT_EQ(list.rowOf("3"), 1);
    EXPECT_EQ((*list.find("3"))["id"], 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    // Once it is gone, nothing is found and nothing else is touched.
    list.showPage(0, entries({2}));
    EXPECT_EQ(list.find("3"), nullptr);
    EXPECT_FALSE(list.deleteRecord("3"));
    EXPECT_EQ(ids(list), (std::vector<std::string>{"2"}));
}

TEST_F(PagedListTest, ControlsThatOutliveTheirScreenDoNothing) {
    auto owner = makeOwner();
    const auto header = svc::refreshHeader(*table);
    std::weak_ptr<ListOwner> gone = owner;
    owner.reset();
    ASSERT_TRUE(gone.expired());
    header->beginRefreshing();
    harness.runFor(1);
    EXPECT_EQ(requests, 0);
}

// A screen whose list asks the server for its pages; it keeps the ids of the records a page
// brings.
class PagingScreen : public ui::ViewController {
  public:
    PagedList<std::string> list{{}, [](const std::string& id) { return id; }};
};

std::vector<std::string> followerIds(const protocol::user::Followers& reply) {
    std::vector<std::string> ids;
    for (const auto& follower : reply.followList) {
        ids.push_back(follower.folUId);
    }
    return ids;
}

TEST_F(PagedListTest, APageRequestNamesItsOperationTheSignedInUserThePageAndWhoseListItIs) {
    testing_support::FakeServer server;
    core::Settings::shared().set("server", server.baseUrl());
    server.answer<protocol::user::kVideoMessages>({.videoPushData = {{.comInfo = {.id = "5"}}}});
    server.answer<protocol::user::kFollowers>({.followList = {{.folUId = "5"}}});
    auto screen = ui::make<PagingScreen>();
    const auto sent = [&] {
        EXPECT_TRUE(harness.runUntil([&] { return !screen->list.empty(); }));
        return server.lastRequest();
    };

    screen->list.requestPage<protocol::user::kVideoMessages>(
        screen.get(), 3, PagedListPager::pageFields(3),
        [](const protocol::user::VideoMessages& reply) {
            std::vector<std::string> ids;
            for (const auto& message : reply.videoPushData) {
                ids.push_back(message.comInfo.id);
            }
            return ids;
        });
    const auto own = sent();
    EXPECT_EQ(own.path, "/tornivoApp/api/User.php");
    EXPECT_EQ(own.field("type"), "12");
    EXPECT_EQ(own.field("uId"), "7");
    EXPECT_EQ(own.field("offset"), "3");
    EXPECT_FALSE(own.field("timeFlg").empty());
    EXPECT_FALSE(own.hasField("otherUId"));
    EXPECT_EQ(screen->list.records(), (std::vector<std::string>{"5"}));

    server.forgetRequests();
    screen->list.takePage(0, {});
    screen->list.requestPage<protocol::user::kFollowers>(
        screen.get(), 0, PagedListPager::userPageFields(0, "42"), followerIds);
    const auto other = sent();
    EXPECT_EQ(other.field("type"), "6");
    EXPECT_EQ(other.field("otherUId"), "42");
}

TEST_F(PagedListTest, RepliesOfAnEarlierListingAreDroppedWhateverOrderTheyComeIn) {
    testing_support::FakeServer server;
    core::Settings::shared().set("server", server.baseUrl());
    auto screen = ui::make<PagingScreen>();
    const auto ask = [&](long long page, std::initializer_list<int> answer, bool held) {
        protocol::user::Followers followers;
        for (const int id : answer) {
            followers.followList.push_back({.folUId = std::to_string(id)});
        }
        server.answer<protocol::user::kFollowers>(
            followers, held ? testing_support::kHeld : testing_support::Delivery{});
        screen->list.requestPage<protocol::user::kFollowers>(
            screen.get(), page, PagedListPager::userPageFields(page, ""), followerIds);
    };
    // The first listing's pages 0 and 1 are slow; a pull-down's page 0 comes at once.
    ask(0, {1, 2}, true);
    ASSERT_TRUE(server.waitForHeld(1));
    ask(1, {3}, true);
    ASSERT_TRUE(server.waitForHeld(2));
    ask(0, {7, 8}, false);
    ASSERT_TRUE(harness.runUntil([&] { return !screen->list.empty(); }));
    server.releaseHeld();
    EXPECT_TRUE(harness.runUntilIdle());
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(screen->list.records(), (std::vector<std::string>{"7", "8"}));

    // A later page of the current listing is still added.
    ask(1, {9}, false);
    ASSERT_TRUE(harness.runUntil([&] { return screen->list.size() == 3; }));
    EXPECT_EQ(screen->list.records(), (std::vector<std::string>{"7", "8", "9"}));
}

}  // namespace
