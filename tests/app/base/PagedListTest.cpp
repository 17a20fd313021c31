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
// page requests it was asked for, which the test answers (or never does: a failed request).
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
    std::vector<Entries::Listing> requests;
};

// A server's list of rows, newest first, that it pages by offset `pageSize` rows at a time.
struct ServerRows {
    std::vector<int> rows;
    long long pageSize;

    std::vector<core::Json> page(long long page) const {
        std::vector<core::Json> out;
        for (auto i = page * pageSize; i < (page + 1) * pageSize && i < std::ssize(rows); ++i) {
            out.push_back({{"id", rows[static_cast<size_t>(i)]}});
        }
        return out;
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const int row : rows) {
            out.push_back(std::to_string(row));
        }
        return out;
    }
    void remove(int row) { std::erase(rows, row); }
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
            raw->requests.push_back(raw->list.listingFor(page));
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
    // The reply to the owner's latest request.
    static void answer(ListOwner& owner, std::initializer_list<int> page) {
        owner.list.showPage(owner.requests.back(), entries(page));
    }

    std::shared_ptr<ui::TableView> table;
    int requests = 0;
};

TEST_F(PagedListTest, PullsAskForPagesAndTheRequestedPageDecidesReplaceOrAppend) {
    auto owner = makeOwner();
    auto& list = owner->list;
    pullDown();
    answer(*owner, {1, 2});
    pullUp();
    EXPECT_EQ(owner->asked, (std::vector<long long>{0, 1}));
    EXPECT_FALSE(svc::refreshFooter(*table)->isRefreshing());
    answer(*owner, {3});
    EXPECT_EQ(ids(list), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(list.pageCount(), 1);
    // An empty later page changes nothing but the page read.
    pullUp();
    answer(*owner, {});
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.pageCount(), 2);

    pullDown();
    EXPECT_EQ(owner->asked.back(), 0);
    EXPECT_EQ(list.pageCount(), 0);
    answer(*owner, {9});
    EXPECT_EQ(ids(list), (std::vector<std::string>{"9"}));
}

TEST_F(PagedListTest, APageThatDidNotComeIsAskedForAgain) {
    auto owner = makeOwner();
    auto& list = owner->list;
    // Before any page has come, a pull-up asks for the first.
    pullUp();
    pullUp();
    answer(*owner, {1, 2});
    // Pull-ups whose requests fail (no network, a stalled server) ask for page 1 each time, and
    // so does the one after them.
    for (int i = 0; i < 4; ++i) {
        pullUp();
    }
    answer(*owner, {3});
    pullUp();
    EXPECT_EQ(owner->asked, (std::vector<long long>{0, 0, 1, 1, 1, 1, 2}));
    EXPECT_EQ(ids(list), (std::vector<std::string>{"1", "2", "3"}));

    // A page of a listing a pull-down has replaced is not read either: the new listing starts
    // again from its first page.
    const auto stale = owner->requests.back();
    pullDown();
    list.showPage(stale, entries({4}));
    EXPECT_EQ(ids(list), (std::vector<std::string>{"1", "2", "3"}));
    pullUp();
    EXPECT_EQ(owner->asked.back(), 0);
    answer(*owner, {5, 1});
    pullUp();
    EXPECT_EQ(owner->asked.back(), 1);
    EXPECT_EQ(ids(list), (std::vector<std::string>{"5", "1"}));
}

TEST_F(PagedListTest, APullUpAfterRemovalsShowsEveryRowLeftOnce) {
    struct Case {
        const char* what;
        int rows;
        long long pageSize;
        int pagesRead;
        std::vector<int> removed;
        // The removals happen while a pull-up's page is on its way, after the server sent it.
        bool removedWhileAsking;
    };
    const Case cases[] = {
        {"one row of one page", 12, 10, 1, {10}, false},
        {"rows of two pages", 25, 10, 2, {24, 17, 11}, false},
        {"over a page of rows", 30, 10, 2, {30, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11}, false},
        {"a list of shorter pages", 20, 7, 2, {19, 8}, false},
        {"a page on its way", 25, 10, 1, {22}, true},
        {"the last page read", 15, 10, 2, {3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto owner = makeOwner();
        auto& list = owner->list;
        ServerRows server{{}, c.pageSize};
        for (int row = c.rows; row > 0; --row) {
            server.rows.push_back(row);
        }
        const auto pull = [&](bool up) {
            up ? pullUp() : pullDown();
            list.showPage(owner->requests.back(), server.page(owner->asked.back()));
        };
        pull(false);
        for (int page = 1; page < c.pagesRead; ++page) {
            pull(true);
        }
        auto inFlight = server.page(0);
        if (c.removedWhileAsking) {
            pullUp();
            inFlight = server.page(owner->asked.back());
        }
        for (const int row : c.removed) {
            server.remove(row);
            ASSERT_TRUE(list.deleteRecord(std::to_string(row)));
        }
        if (c.removedWhileAsking) {
            list.showPage(owner->requests.back(), inFlight);
        }
        for (int i = 0; i < 4; ++i) {
            pull(true);
        }
        EXPECT_EQ(ids(list), server.ids());
        EXPECT_EQ(table->numberOfRowsInSection(0), std::ssize(server.rows));
    }
}

TEST_F(PagedListTest, ALaterPageAddsOnlyTheRecordsTheListDoesNotHold) {
    auto owner = makeOwner();
    auto& list = owner->list;
    list.showPage(list.listingFor(0), entries({9, 8, 7}));
    // A row written since page 0 moved page 1 back by one: 7 comes again; a page may also
    // repeat itself.
    list.showPage(list.listingFor(1), entries({7, 6, 5, 6}));
    EXPECT_EQ(ids(list), (std::vector<std::string>{"9", "8", "7", "6", "5"}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    // Records without an id are never taken for one another; page 0 replaces as it comes.
    list.showPage(list.listingFor(2), {core::Json::object(), core::Json::object()});
    EXPECT_EQ(list.size(), 7u);
    list.showPage(list.listingFor(0), entries({4, 4}));
    EXPECT_EQ(ids(list), (std::vector<std::string>{"4", "4"}));
}

TEST_F(PagedListTest, EachListsRulesAreItsOptions) {
    struct Case {
        const char* list;
        PagedListOptions options;
        bool pullUpControl;
        bool controlsWhileEditing;
    };
    const Case cases[] = {
        {"an ordinary list", {}, true, true},
        {"the history", {.refreshWhileEditing = false}, true, false},
        {"the recommended video grid", {.pullUp = false}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        auto owner = makeOwner(c.options);
        auto& list = owner->list;
        EXPECT_EQ(svc::refreshFooter(*table) != nullptr, c.pullUpControl);
        list.pullDown();
        answer(*owner, {1});
        for (const int row : {2, 3}) {
            c.pullUpControl ? pullUp() : list.pullUp();
            answer(*owner, {row});
        }
        list.reload();
        EXPECT_EQ(owner->asked.back(), 0);
        answer(*owner, {1});
        EXPECT_EQ(list.pageCount(), 0);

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
    list.showPage(list.listingFor(0), entries({1, 2, 3}));
    // A reply about record 3 comes after the list lost record 1.
    ASSERT_TRUE(list.deleteRecord("1"));
    EXPECT_EQ(list.rowOf("3"), 1);
    EXPECT_EQ((*list.find("3"))["id"], 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    // Once it is gone, nothing is found and nothing else is touched.
    list.showPage(list.listingFor(0), entries({2}));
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
    screen->list.takePage(screen->list.listingFor(0), {});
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
