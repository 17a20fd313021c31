// The offline cache screen on the real engine: its rows from the archive and the files, the
// progress of a download shown in its row, editing with "全选" and the delete bar, a tap that
// opens the video, and the screen going away when popped.
#include "video/UserCacheViewController.h"

#include "CacheFiles.h"
#include "app/video/VideoScreens.h"
#include "platform/ui/ClassRegistry.h"
#include "video/PlayerVideoViewController.h"
#include "video/UserCacheTableCell.h"

namespace videofiles_test {
namespace {

// Fixture that seeds the download archive and its files, opens the cache screen on the "我" tab and
// reads rows back; `tabs` is set by `open` and is needed before `stack(*tabs, 3)` can be used.
class UserCache : public video_test::VideoScreens {
  protected:
    // Records and files as an earlier run left them: `finished` complete, `unfinished` half.
    void cacheOf(const std::vector<std::string>& finished,
                 const std::vector<std::string>& unfinished) {
        // Finished entries get a 2048-byte file and a 2048-byte total. Unfinished ones get 1024
        // bytes of a 4096 total, which later shows as "1.00 KB/4.00 KB" and a progress of 0.25.
        std::vector<DownloadModel> records;
        for (const auto& title : finished) {
            const std::string url = address(title);
            writeFile(fileOf(url), pattern(2048));
            records.push_back(recordOf(url, 2048, title, "v-" + title, "4"));
        }
        for (const auto& title : unfinished) {
            const std::string url = address(title);
            writeFile(fileOf(url), pattern(1024));
            records.push_back(recordOf(url, 4096, title, "v-" + title, "5"));
        }
        // The records are saved first and the engine is reset afterwards, so the screen lists what
        // was saved rather than what the engine already held.
        ASSERT_TRUE(DownloadManager::save(records));
        DownloadManager::sharedInstance().reset();
    }
    std::string address(const std::string& title) const {
        // The same title always gives the same URL within a run, which lets tests find a row's
        // file again with `fileOf(address(title))`. Hashing keeps the non-ASCII titles out of the
        // path.
        return videoTabServer.url("/v/" + std::to_string(std::hash<std::string>()(title)) + ".mp4");
    }
    // The cache screen pushed on the "我" tab, as the personal centre's menu opens it.
    std::shared_ptr<UserCacheViewController> open() {
        tabs = showCentreTab();
        auto screen = std::dynamic_pointer_cast<UserCacheViewController>(
            ui::ClassRegistry::shared().create("UserCacheViewController"));
        EXPECT_TRUE(screen);
        // The tab bar is hidden before the push, as for a screen pushed from the personal centre.
        // Running the harness for half a second lets the push and the first load of rows finish.
        BasisViewController::hideTabbar(screen);
        stack(*tabs, 3)->pushViewController(screen, false);
        harness.runFor(0.5);
        return screen;
    }
    std::vector<std::string> titles(const UserCacheViewController& screen) const {
        std::vector<std::string> shown;
        for (const auto& record : screen.userCacheDataSoureArray()) {
            shown.push_back(record.fileTitle);
        }
        return shown;
    }
    std::shared_ptr<UserCacheTableCell> cell(const UserCacheViewController& screen, int row) {
        // Rows are all in section 0; the cell comes from the table's own data source, so it
        // reflects the layout the screen gave that record.
        return std::dynamic_pointer_cast<UserCacheTableCell>(
            screen.userCacheTable()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
    }
    static bool finishedLayout(const UserCacheTableCell& cell) {
        // A finished row shows the plain size view and hides the progress view; an unfinished row
        // is the reverse, so a false result means progress is shown.
        return !cell.downLoadView()->isHidden() && cell.downLoadingView()->isHidden();
    }

    std::shared_ptr<BasisTabBarController> tabs;
};

TEST_F(UserCache, FinishedRowsComeFirstAndARunningDownloadShowsItsProgressInItsRow) {
    cacheOf({"车外圆", "切槽"}, {"螺纹", "梯形螺纹"});
    auto screen = open();
    EXPECT_EQ(screen->title(), "我的缓存");
    EXPECT_EQ(screen->AnalyticsKeyWordsText(), "我的缓存");
    // Rows are in the order finished, then unfinished, each group in the order the records were
    // saved.
    EXPECT_EQ(titles(*screen), (std::vector<std::string>{"车外圆", "切槽", "螺纹", "梯形螺纹"}));
    EXPECT_TRUE(finishedLayout(*cell(*screen, 0)));
    EXPECT_TRUE(finishedLayout(*cell(*screen, 1)));
    EXPECT_FALSE(finishedLayout(*cell(*screen, 2)));
    EXPECT_FALSE(finishedLayout(*cell(*screen, 3)));
    EXPECT_EQ(cell(*screen, 0)->downLoadWatchFlagLabel()->text(), "未观看");
    EXPECT_EQ(cell(*screen, 0)->downLoadSizeLabel()->text(), "2.00 KB");
    EXPECT_EQ(cell(*screen, 2)->downLoadProgressSizeLabel()->text(), "1.00 KB/4.00 KB");
    EXPECT_DOUBLE_EQ(cell(*screen, 2)->downLoadingProgressView()->progress(), 0.25);
    EXPECT_TRUE(person.expect("我的缓存"));
    EXPECT_TRUE(person.expect("编辑"));

    // The last one goes on while the screen shows: the reports reach its row.
    const std::string url = address("梯形螺纹");
    const std::string bytes = pattern(4096, 2);
    // The first 1024 bytes on disk match the served bytes, so a resume from the quarter mark
    // yields exactly `bytes` at the end.
    writeFile(fileOf(url), std::string_view(bytes).substr(0, 1024));
    // The body is served in small slow pieces so that several progress reports arrive while the
    // row is on screen.
    server().serveSlowly(url.substr(server().baseUrl().size()), bytes, 256, 0.02);
    auto& engine = DownloadManager::sharedInstance();
    engine.download(url, "v-梯形螺纹", core::Json(5), "", "", {}, {});
    // Advancing the fake clock lets the engine start the queued request.
    harness.clock().advance(1);
    ASSERT_TRUE(eventually([&] {
        const auto row = cell(*screen, 3);
        return row->downLoadingProgressView()->progress() > 0.25 &&
               row->downLoadProgressSizeLabel()->text().ends_with("/4.00 KB");
    }));
    // Row 2 keeps its own 1024/4096 figures: the reports change only the row whose URL matches.
    EXPECT_EQ(cell(*screen, 2)->downLoadProgressSizeLabel()->text(), "1.00 KB/4.00 KB");
    // The reports reach the screen because it registered itself as the engine's delegate when it
    // opened.
    EXPECT_EQ(engine.delegate().get(), screen.get());

    // It completes while shown: its row moves to the end of the finished ones.
    ASSERT_TRUE(eventually([&] { return screen->loadArray().size() == 3u; }));
    EXPECT_EQ(titles(*screen), (std::vector<std::string>{"车外圆", "切槽", "梯形螺纹", "螺纹"}));
    EXPECT_TRUE(finishedLayout(*cell(*screen, 2)));
    EXPECT_EQ(cell(*screen, 2)->downLoadSizeLabel()->text(), "4.00 KB");
    EXPECT_FALSE(finishedLayout(*cell(*screen, 3)));
    // Resumed data is appended after the existing quarter, so the file equals the whole served
    // body.
    EXPECT_EQ(contents(fileOf(url)), bytes);
}

TEST_F(UserCache, UnfinishedRecordsAloneAllShowTheirProgress) {
    cacheOf({}, {"车外圆", "切槽"});
    // One whose first answer never came: nothing of it is known yet.
    auto records = *DownloadManager::getSessionModels();
    // A total of 0 and no file stand for a download whose size never arrived.
    records.push_back(recordOf(address("滚花"), 0, "滚花"));
    ASSERT_TRUE(DownloadManager::save(records));
    DownloadManager::sharedInstance().reset();
    auto screen = open();
    ASSERT_EQ(titles(*screen), (std::vector<std::string>{"车外圆", "切槽", "滚花"}));
    for (int row = 0; row < 3; ++row) {
        EXPECT_FALSE(finishedLayout(*cell(*screen, row))) << row;
    }
    // With 0 of 0 bytes the label shows zeros, and the progress is exactly 0 rather than the
    // result of a division by zero.
    EXPECT_EQ(cell(*screen, 2)->downLoadProgressSizeLabel()->text(), "0.00 B/0.00 B");
    EXPECT_EQ(cell(*screen, 2)->downLoadingProgressView()->progress(), 0.0);
}

TEST_F(UserCache, AnEmptyCacheDoesNotEnterEditing) {
    auto screen = open();
    EXPECT_TRUE(screen->userCacheDataSoureArray().empty());
    // An empty list ignores the edit tap, so the delete bar stays hidden and the table keeps its
    // full height.
    ASSERT_TRUE(person.tap("编辑"));
    EXPECT_FALSE(screen->userCacheTable()->isEditing());
    EXPECT_TRUE(screen->deleteView()->isHidden());
    EXPECT_TRUE(screen->otherBtn()->isHidden());
    EXPECT_EQ(screen->tableButtomLayoutHeight(), 0);
}

TEST_F(UserCache, SelectAllThenDeleteEmptiesTheCacheAndLeavesEditing) {
    cacheOf({"车外圆"}, {"切槽", "螺纹"});
    auto screen = open();
    ASSERT_TRUE(person.tap("编辑"));
    EXPECT_TRUE(screen->userCacheTable()->isEditing());
    EXPECT_FALSE(screen->deleteView()->isHidden());
    EXPECT_FALSE(screen->otherBtn()->isHidden());
    // Editing reserves a 60-point bar under the table, and the table's frame shrinks by the same
    // 60.
    EXPECT_EQ(screen->tableButtomLayoutHeight(), 60);
    EXPECT_EQ(screen->userCacheTable()->frame().height(), screen->view()->bounds().height() - 60);
    EXPECT_EQ(screen->editBtn()->titleForState(ui::ControlState::Normal), "编辑");
    ASSERT_TRUE(person.tap("全选"));
    // Select-all puts every row into both the delete list and the table's selection: 1 finished
    // plus 2 unfinished gives 3.
    EXPECT_EQ(screen->deleteArray().size(), 3u);
    EXPECT_EQ(screen->userCacheTable()->indexPathsForSelectedRows().size(), 3u);
    ASSERT_TRUE(person.tap("删除"));

    auto& engine = DownloadManager::sharedInstance();
    EXPECT_TRUE(screen->userCacheDataSoureArray().empty());
    // Deleting removes records from the engine, from the saved archive and from disk, so all three
    // are checked.
    EXPECT_TRUE(engine.sessionModelsArray().empty());
    EXPECT_TRUE(DownloadManager::getSessionModels()->empty());
    for (const char* title : {"车外圆", "切槽", "螺纹"}) {
        EXPECT_FALSE(std::filesystem::exists(fileOf(address(title)))) << title;
    }
    EXPECT_FALSE(screen->userCacheTable()->isEditing()) << "an empty list leaves editing";
    EXPECT_TRUE(screen->deleteView()->isHidden());
    EXPECT_TRUE(screen->otherBtn()->isHidden());
    EXPECT_TRUE(screen->deleteArray().empty());
    EXPECT_EQ(screen->tableButtomLayoutHeight(), 0);
}

TEST_F(UserCache, ASelectionMadeBeforeLeavingEditingIsForgotten) {
    cacheOf({"车外圆", "切槽"}, {"螺纹"});
    auto screen = open();
    ASSERT_TRUE(person.tap("编辑"));
    ASSERT_TRUE(person.tap("车外圆"));
    // The delete list holds URLs, not titles or row numbers.
    EXPECT_EQ(screen->deleteArray(), std::vector<std::string>{address("车外圆")});
    ASSERT_TRUE(person.tap("编辑"));
    EXPECT_FALSE(screen->userCacheTable()->isEditing());
    ASSERT_TRUE(person.tap("编辑"));
    // Leaving editing clears the selection, so after re-entering only "螺纹" is deleted and both
    // finished rows stay.
    EXPECT_TRUE(screen->deleteArray().empty());
    ASSERT_TRUE(person.tap("螺纹"));
    ASSERT_TRUE(person.tap("删除"));

    EXPECT_EQ(titles(*screen), (std::vector<std::string>{"车外圆", "切槽"}));
    EXPECT_EQ(DownloadManager::sharedInstance().sessionModelsArray().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(fileOf(address("螺纹"))));
    EXPECT_TRUE(std::filesystem::exists(fileOf(address("车外圆"))));
    EXPECT_FALSE(screen->userCacheTable()->isEditing()) << "rows remain: editing ends";
    EXPECT_TRUE(screen->deleteView()->isHidden());

    // Deleting a finished row keeps the layouts with their records.
    ASSERT_TRUE(person.tap("编辑"));
    ASSERT_TRUE(person.tap("车外圆"));
    ASSERT_TRUE(person.tap("删除"));
    EXPECT_EQ(titles(*screen), std::vector<std::string>{"切槽"});
    // After a finished row is removed, the remaining finished record still gets the finished
    // layout, so layouts follow records rather than row positions.
    EXPECT_TRUE(finishedLayout(*cell(*screen, 0)));
}

TEST_F(UserCache, ATapOpensTheVideoOfAnUnfinishedRowLikeAFinishedOne) {
    cacheOf({"车外圆"}, {"螺纹"});
    auto screen = open();
    ASSERT_TRUE(person.tap("螺纹"));
    harness.runFor(0.5);
    auto player =
        std::dynamic_pointer_cast<PlayerVideoViewController>(stack(*tabs, 3)->topViewController());
    ASSERT_TRUE(player);
    // Tapping an unfinished row opens the player with that record's video id and the last value
    // given to `recordOf`, the same way as a finished row.
    EXPECT_EQ(player->videoID(), "v-螺纹");
    EXPECT_EQ(player->isuId(), "5");
}

TEST_F(UserCache, APoppedScreenGoesAwayAndItsCallbacksReachNothing) {
    cacheOf({}, {"螺纹"});
    const std::string bytes = pattern(300'000, 3);
    // The server holds the response after 100000 bytes, so the download stays running, with
    // callbacks attached, while the screen is popped.
    server().serveStalling("/v/run.mp4", bytes, 100'000);
    const std::string url = server().url("/v/run.mp4");
    auto& engine = DownloadManager::sharedInstance();
    std::weak_ptr<UserCacheViewController> gone;
    {
        // The download starts before the screen opens, so the screen attaches to a record that is
        // already running.
        engine.download(url, "v", core::Json(1), "跑", "", {}, {});
        harness.clock().advance(1);
        auto screen = open();
        gone = screen;
        // Data came: the screen is the listener and has put its callbacks on the record.
        ASSERT_TRUE(server().waitForHeld(1));
        settle();
        ASSERT_EQ(engine.delegate().get(), screen.get());
        // The pop happens inside the block, so once the block ends the local `screen` is the last
        // strong reference that goes away.
        stack(*tabs, 3)->popViewController(false);
    }
    harness.runFor(1);
    // If the engine or the record's callbacks kept a strong reference, the weak pointer would
    // still be live here.
    EXPECT_TRUE(gone.expired()) << "neither the engine nor the callbacks hold it";
    EXPECT_EQ(engine.delegate(), nullptr);
    server().releaseHeld();
    // Once the held data is released, the download still completes with no screen listening.
    ASSERT_TRUE(eventually([&] { return engine.isCompletion(url); }));
    harness.runFor(0.5);
}

}  // namespace
}  // namespace videofiles_test
