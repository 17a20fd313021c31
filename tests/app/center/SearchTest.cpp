// The search over posts or videos, with the server's history and the local history table.
#include "app/center/CentreScreens.h"
#include "center/SearchHistoryInfo.h"
#include "center/SearchViewController.h"
#include "forum/ExchangeHomeDetailViewController.h"
#include "platform/services/KeyboardManager.h"
#include "platform/ui/TextField.h"
#include "store/PYDBManage.h"
#include "video/PlayerVideoViewController.h"

namespace {

using namespace centre_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

using testing_support::Delivery;

// What the search sends for a kind of content, and what a result opens.
struct Origin {
    // name labels the trace. type is handed to the search, and path is the script all its requests
    // use. history, save, search and clear are the type numbers of those requests on that script.
    // otherPath is the script this origin must never reach.
    const char* name;
    VcType type;
    std::string path;
    int history, save, search, clear;
    std::string otherPath;
};
// The same number means different requests on the two scripts: 17 is the posts' clear but the
// videos' history, and 16 is the posts' history but the videos' save.
const Origin kPosts = {"posts", VcType::BBS, kArticlePhp, 16, 15, 18, 17, kVideoPhp};
const Origin kVideos = {"videos", VcType::Skill, kVideoPhp, 17, 16, 19, 18, kArticlePhp};

// The server's answer to an origin's search (one result), and to its clearing of the history.
void answerSearch(testing_support::FakeServer& server, const Origin& origin, Delivery delivery) {
    if (origin.path == kArticlePhp) {
        server.answer<protocol::article::kSearch>(
            {.searchResult = {{.artId = "9", .artTitle = "梯形螺纹怎么车"}}}, delivery);
    } else {
        server.answer<protocol::video::kSearch>(
            {.searchResult = {{.vId = "5", .vIsuId = 3, .vTitle = "车削基础"}}}, delivery);
    }
}
// An empty answer to clearing, on the origin's own script, with the same held or immediate
// delivery choice.
void answerClear(testing_support::FakeServer& server, const Origin& origin, Delivery delivery) {
    if (origin.path == kArticlePhp) {
        server.answer<protocol::article::kClearKeywords>({}, delivery);
    } else {
        server.answer<protocol::video::kClearKeywords>({}, delivery);
    }
}

// An origin's history of two keywords, and its saving.
template <const protocol::Operation& History, const protocol::Operation& Save>
void answerHistory(testing_support::FakeServer& server) {
    server.answer<History>({.history = {"梯形螺纹", "蜗杆"}});
    server.answer<Save>();
}

// Local history texts in the order findSearchHistoryList returns them, newest first as the last
// test shows.
std::vector<std::string> storedKeywords() {
    std::vector<std::string> texts;
    for (const auto& row : SearchHistoryInfo::findSearchHistoryList()) {
        texts.push_back(row.searchtext);
    }
    return texts;
}

class Search : public CentreScreens {
  protected:
    // Every history, save, search and clear request of both origins is answered up front, so a
    // test only re-answers what it wants held or refused.
    Search() {
        answerHistory<protocol::article::kKeywords, protocol::article::kSaveKeyword>(server);
        answerHistory<protocol::video::kKeywords, protocol::video::kSaveKeyword>(server);
        for (const auto& origin : {kPosts, kVideos}) {
            answerSearch(server, origin, {});
            answerClear(server, origin, {});
        }
    }

    // The search presented in its own navigation container over a screen, as the title bars do.
    std::shared_ptr<SearchViewController> presentSearch(const Origin& origin) {
        // The search is presented in its own navigation controller over a root shown in nav. Its
        // kind is set through the setPushVcSearType callback. One second lets the presentation
        // finish, and exactly one history request must have gone.
        auto root = ui::make<BasisViewController>();
        nav = showInNavigation(root);
        auto search = ui::make<SearchViewController>();
        const VcType type = origin.type;
        search->setPushVcSearType([&search, type] { search->setType(type); });
        root->presentViewController(ui::make<BasisNavigationController>(search), true);
        harness.runFor(1);
        EXPECT_TRUE(waitForSent(origin.path, origin.history, 1));
        return search;
    }
    // Results need the result table shown and the history hidden, and history needs the reverse,
    // so a state with both shown or both hidden counts as neither.
    static bool showsResults(const SearchViewController& search) {
        return !search.searLenovoTable()->isHidden() && search.searHistoryTable()->isHidden();
    }
    static bool showsHistory(const SearchViewController& search) {
        return search.searLenovoTable()->isHidden() && !search.searHistoryTable()->isHidden();
    }
};

TEST_F(Search, EachOriginSavesSearchesAndClearsOnItsOwnScript) {
    for (const auto& origin : {kPosts, kVideos}) {
        SCOPED_TRACE(origin.name);
        // Forgets the other origin's requests so the counts here start at zero.
        server.forgetRequests();
        auto search = presentSearch(origin);
        EXPECT_THAT(fieldsOf(lastSent(origin.path, origin.history)),
                    UnorderedElementsAreArray(Fields{{"type", std::to_string(origin.history)},
                                                     {"uId", "7"},
                                                     {"timeFlg", "TIME"},
                                                     {"offset", "0"}}));
        EXPECT_TRUE(showsHistory(*search));
        EXPECT_TRUE(onScreen("蜗杆")) << screenText();
        EXPECT_FALSE(overlayShown());

        // The search key: the keyword saved, and searched at once under the overlay.
        answerSearch(server, origin, testing_support::kHeld);
        ASSERT_TRUE(driver.fill(SearchViewController::kFieldTag, "M30'螺纹"));
        ASSERT_TRUE(driver.type("\n"));
        ASSERT_TRUE(server.waitForHeld(1));
        EXPECT_TRUE(overlayShown());
        EXPECT_FALSE(search->searTF()->isFirstResponder()) << "the keyboard goes";
        ASSERT_TRUE(waitForSent(origin.path, origin.save, 1));
        EXPECT_THAT(fieldsOf(lastSent(origin.path, origin.save)),
                    UnorderedElementsAreArray(Fields{{"type", std::to_string(origin.save)},
                                                     {"uId", "7"},
                                                     {"sechHKeyword", "M30'螺纹"}}));
        EXPECT_THAT(fieldsOf(lastSent(origin.path, origin.search)),
                    UnorderedElementsAreArray(Fields{{"type", std::to_string(origin.search)},
                                                     {"uId", "7"},
                                                     {"sechKeyword", "M30'螺纹"},
                                                     {"timeFlg", "TIME"},
                                                     {"offset", "0"}}));
        server.releaseHeld();
        settle();
        EXPECT_TRUE(showsResults(*search));
        EXPECT_FALSE(overlayShown());
        // Showing results does not read the history again: still one history request.
        EXPECT_EQ(sent(origin.path, origin.history).size(), 1u) << "the shown history stays";

        // A result opens on the search's own stack; coming back reloads the history.
        const std::string result = origin.type == VcType::BBS ? "梯形螺纹怎么车" : "车削基础";
        ASSERT_TRUE(driver.tap(result)) << screenText();
        harness.runFor(0.5);
        // The result is pushed on the search's own navigation stack, not on nav. Popping it back
        // sends a second history read at offset "0".
        auto stack = search->navigationController();
        ASSERT_TRUE(stack);
        const auto opened = stack->topViewController();
        if (origin.type == VcType::BBS) {
            auto detail = std::dynamic_pointer_cast<ExchangeHomeDetailViewController>(opened);
            ASSERT_TRUE(detail);
            EXPECT_EQ(detail->bbsID(), "9");
            EXPECT_EQ(detail->titlePrefix(), result);
        } else {
            auto player = std::dynamic_pointer_cast<PlayerVideoViewController>(opened);
            ASSERT_TRUE(player);
            EXPECT_EQ(player->videoID(), "5");
            EXPECT_EQ(player->isuId(), 3);
        }
        settle();
        dismissAlerts();
        stack->popViewController(false);
        ASSERT_TRUE(waitForSent(origin.path, origin.history, 2));
        EXPECT_EQ(lastSent(origin.path, origin.history).field("offset"), "0");

        // Clearing: the local table first, then the server's history.
        ASSERT_TRUE(SearchHistoryInfo::searchHistorySave("梯形螺纹"));
        answerClear(server, origin, testing_support::kHeld);
        // Back to the history: the field begins and ends editing.
        ASSERT_TRUE(search->searTF()->becomeFirstResponder());
        ASSERT_TRUE(search->searTF()->resignFirstResponder());
        ASSERT_TRUE(driver.tap("清空")) << screenText();
        ASSERT_TRUE(server.waitForHeld(1));
        EXPECT_THAT(storedKeywords(), IsEmpty());
        EXPECT_THAT(fieldsOf(lastSent(origin.path, origin.clear)),
                    UnorderedElementsAreArray(
                        Fields{{"type", std::to_string(origin.clear)}, {"uId", "7"}}));
        server.releaseHeld();
        settle();
        // The shown history empties only after the server's clear reply arrives.
        EXPECT_THAT(search->searHistoryKeyArray(), IsEmpty());

        // No request of this origin may reach the other origin's script.
        for (const auto& request : server.requests()) {
            EXPECT_NE(request.path, origin.otherPath) << request.field("type");
        }
        // Drops the test's reference and lets the dismissal run before the next origin presents a
        // new search.
        search.reset();
        harness.runFor(1);
    }
}

TEST_F(Search, BackClosesTheSearchByItsCancelAfterLeavingAnOpenedResult) {
    // Held weakly so the end of the test can show the search is freed.
    std::weak_ptr<SearchViewController> search = presentSearch(kPosts);
    const auto opener = nav->topViewController();
    ASSERT_TRUE(opener->presentedViewController());
    // The history entry searches, and its result is pushed, making two screens on the search's
    // stack.
    ASSERT_TRUE(driver.tap("蜗杆"));
    settle();
    ASSERT_TRUE(driver.tap("梯形螺纹怎么车"));
    settle();
    dismissAlerts();
    auto stack = search.lock()->navigationController();
    ASSERT_EQ(stack->viewControllers().size(), 2u);

    // The opened post goes back to the search, and the search's "取消" closes it.
    ASSERT_TRUE(driver.back());
    settle();
    EXPECT_EQ(stack->viewControllers().size(), 1u);
    ASSERT_TRUE(driver.fill(SearchViewController::kFieldTag, "蜗杆"));
    ASSERT_TRUE(driver.back());
    settle();
    EXPECT_FALSE(opener->presentedViewController());
    // Once the test drops its stack reference and the dismissal runs, nothing else keeps the
    // search alive.
    stack.reset();
    harness.runFor(1);
    EXPECT_TRUE(search.expired());
}

TEST_F(Search, AnyOtherKindSearchesVideosAndTheKeyboardManagerStaysOff) {
    // The keyboard manager is switched on first, so finding it off shows the search turned it off.
    svc::KeyboardManager::shared().setEnable(true);
    auto search =
        presentSearch({"none", static_cast<VcType>(0), kVideoPhp, 17, 16, 19, 18, kArticlePhp});
    EXPECT_FALSE(search->searchesPosts());
    EXPECT_FALSE(svc::KeyboardManager::shared().isEnabled());
}

TEST_F(Search, AHistoryEntrySearchesWithoutBeingSavedAndAnEmptyKeywordIsBoth) {
    auto search = presentSearch(kPosts);
    // A tapped history entry is searched (type 18) but not saved (no type 15), and the field stays
    // empty.
    ASSERT_TRUE(driver.tap("蜗杆"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 18, 1));
    EXPECT_EQ(lastSent(kArticlePhp, 18).field("sechKeyword"), "蜗杆");
    EXPECT_TRUE(sent(kArticlePhp, 15).empty());
    EXPECT_EQ(search->searTF()->text(), "");
    EXPECT_TRUE(showsResults(*search));
    EXPECT_TRUE(onScreen("梯形螺纹怎么车")) << screenText();

    // An empty keyword is not filtered: it is saved with sechHKeyword present but empty, and
    // searched with an empty sechKeyword.
    ASSERT_TRUE(driver.fill(SearchViewController::kFieldTag, ""));
    ASSERT_TRUE(driver.type("\n"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 18, 2));
    ASSERT_TRUE(waitForSent(kArticlePhp, 15, 1));
    EXPECT_TRUE(lastSent(kArticlePhp, 15).hasField("sechHKeyword"));
    EXPECT_EQ(lastSent(kArticlePhp, 15).field("sechHKeyword"), "");
    EXPECT_EQ(lastSent(kArticlePhp, 18).field("sechKeyword"), "");

    // A refused clear keeps the history shown.
    server.setReply<protocol::article::kClearKeywords>(FakeReply::json(refused()));
    ASSERT_TRUE(search->searTF()->becomeFirstResponder());
    ASSERT_TRUE(search->searTF()->resignFirstResponder());
    ASSERT_TRUE(driver.tap("清空"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 17, 1));
    EXPECT_THAT(alertTitles(), ElementsAre("请求参数不正确"));
    EXPECT_EQ(search->searHistoryKeyArray().size(), 2u);
}

// A keyword past the server's 50 characters is told before anything is sent (neither saved nor
// searched); the field keeps it, and 50 go.
TEST_F(Search, AKeywordPastItsLimitIsToldAndNeitherSavedNorSearched) {
    auto search = presentSearch(kVideos);
    const std::string fifty(50, 'M');
    // Fifty-one characters trip the limit: the alert shows, and neither the save (16) nor the
    // search (19) is sent. The field keeps the text, and exactly fifty then go through.
    ASSERT_TRUE(driver.fill(SearchViewController::kFieldTag, fifty + "1"));
    ASSERT_TRUE(driver.type("\n"));
    EXPECT_THAT(alertTitles(), ElementsAre("搜索内容50字以内!"));
    ASSERT_TRUE(driver.tap("确定"));
    settle();
    EXPECT_TRUE(sent(kVideoPhp, 16).empty());
    EXPECT_TRUE(sent(kVideoPhp, 19).empty());
    EXPECT_EQ(search->searTF()->text(), fifty + "1");

    ASSERT_TRUE(driver.fill(SearchViewController::kFieldTag, fifty));
    ASSERT_TRUE(driver.type("\n"));
    ASSERT_TRUE(waitForSent(kVideoPhp, 19, 1));
    ASSERT_TRUE(waitForSent(kVideoPhp, 16, 1));
    EXPECT_EQ(lastSent(kVideoPhp, 19).field("sechKeyword"), fifty);
}

TEST_F(Search, TheTablesFollowOnlyTheSearchFieldsEditing) {
    auto search = presentSearch(kVideos);
    // Beginning editing switches to results, and ending it switches back to history.
    ASSERT_TRUE(search->searTF()->becomeFirstResponder());
    EXPECT_TRUE(showsResults(*search));
    ASSERT_TRUE(search->searTF()->resignFirstResponder());
    EXPECT_TRUE(showsHistory(*search));

    // Another field of the app (a comment bar of a screen opened over the search) changes
    // nothing here.
    auto other = ui::make<ui::TextField>(ui::Rect{0, 0, 100, 30});
    auto& center = core::NotificationCenter::defaultCenter();
    center.post(ui::kTextFieldTextDidBeginEditingNotification, other.get(), other.get());
    EXPECT_TRUE(showsHistory(*search));
    ASSERT_TRUE(search->searTF()->becomeFirstResponder());
    center.post(ui::kTextFieldTextDidEndEditingNotification, other.get(), other.get());
    EXPECT_TRUE(showsResults(*search));

    // Dragging the results ends the field's editing and brings the history back.
    protocol::video::Found many;
    for (int i = 0; i < 30; ++i) {
        many.searchResult.push_back(
            {.vId = std::to_string(i), .vIsuId = 3, .vTitle = "车削 " + std::to_string(i)});
    }
    server.answer<protocol::video::kSearch>(many);
    search->searingEvents(0, "车削");
    ASSERT_TRUE(waitForSent(kVideoPhp, 19, 1));
    ASSERT_TRUE(search->searTF()->becomeFirstResponder());
    // A finger drags the results above the keyboard.
    ui::TouchDispatch::swipe({180, 380}, {180, 120});
    harness.runFor(1);
    EXPECT_FALSE(search->searTF()->isFirstResponder());
    EXPECT_TRUE(showsHistory(*search));
}

TEST_F(Search, TheLocalTableKeepsEachKeywordOnceWithItsLastTime) {
    // The saves are 1.5 seconds apart so their stored times differ and order the rows.
    ASSERT_TRUE(SearchHistoryInfo::searchHistorySave("M30'螺纹"));
    harness.runFor(1.5);
    ASSERT_TRUE(SearchHistoryInfo::searchHistorySave("蜗杆"));
    harness.runFor(1.5);
    // A keyword that would match every row if it were part of the statement's text.
    ASSERT_TRUE(SearchHistoryInfo::searchHistorySave("x' or '1'='1"));
    harness.runFor(1.5);
    EXPECT_THAT(storedKeywords(), ElementsAre("x' or '1'='1", "蜗杆", "M30'螺纹"));

    // The time of the oldest row, "M30'螺纹", before it is saved again.
    const auto before = SearchHistoryInfo::findSearchHistoryList().back().searchdata;
    // Saving an existing keyword keeps one row for it, moves it to the front and gives it a later
    // time than before.
    ASSERT_TRUE(SearchHistoryInfo::searchHistorySave("M30'螺纹"));
    const auto rows = SearchHistoryInfo::findSearchHistoryList();
    EXPECT_THAT(storedKeywords(), ElementsAre("M30'螺纹", "x' or '1'='1", "蜗杆"));
    EXPECT_GT(rows.front().searchdata, before);
    EXPECT_EQ(rows.front().searchdata.size(), 23u);

    // Clearing deletes the rows but keeps the table itself in the database.
    ASSERT_TRUE(SearchHistoryInfo::clearSearchHistory());
    EXPECT_THAT(storedKeywords(), IsEmpty());
    {
        PYDBManage::Session db;
        ASSERT_TRUE(db);
        EXPECT_TRUE(db->tableExists(SearchHistoryInfo::kTable));
    }
}

}  // namespace
