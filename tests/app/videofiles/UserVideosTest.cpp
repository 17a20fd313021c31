// A user's uploaded videos: the own list and another user's ("他的视频"), their requests, the
// delete by the video's id, the upload sheet with the camera refused, a picked movie handed to
// the upload form, a picked file that is no movie refused at once, and a video draft offered back.
#include "video/UserUploadVideoViewController.h"

#include "CacheFiles.h"
#include "app/video/VideoScreens.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/MediaTestSupport.h"
#include "store/Drafts.h"
#include "support/TempHome.h"
#include "video/PlayerVideoViewController.h"

namespace videofiles_test {
namespace {

using testing::Pair;
using testing::UnorderedElementsAre;

const media::DemoMovieParameters kUserMovie{
    .width = 96, .height = 64, .seconds = 2.0, .frameRate = 10};

// Builds one list row in which only the id and title vary. The fixed fields are what the cell
// checks read back: size "12.345" must show as "12.35", the create time gets "上传" appended, and
// vIsuId "3" is what the player receives.
protocol::video::UserVideo video(const std::string& id, const std::string& title) {
    return {.vId = id,
            .vTitle = title,
            .vIsuId = "3",
            .vURL = "/v/1.mp4",
            .vSize = "12.345",
            .vDuration = "0",
            .vCreateTime = "2027-01-15 08:00:00"};
}

// Fixture that opens the upload list inside the centre tab and reads back the rows it shows. tabs
// is kept so a test can look at tab 3's navigation stack after a tap has pushed another screen.
class UserVideos : public video_test::VideoScreens {
  protected:
    // The order of steps matters here. The tab bar comes first, and the uid is set before the push
    // so the first request already carries it. The test then waits for the type 3 request to
    // Video.php and settles, which is why every test queues its answerList before calling open. An
    // empty uid means the own list, and any other value means another user's list.
    std::shared_ptr<UserUploadVideoViewController> open(const std::string& uid = {}) {
        tabs = showCentreTab();
        auto screen = ui::make<UserUploadVideoViewController>();
        screen->setUid(uid);
        BasisViewController::hideTabbar(screen);
        stack(*tabs, 3)->pushViewController(screen, false);
        harness.runFor(0.5);
        // The second argument picks requests by their type field. EXPECT rather than ASSERT lets
        // open still return the screen when no request was seen.
        EXPECT_TRUE(waitForSent("Video.php", 3));
        settle();
        return screen;
    }
    // Queues the reply for the next user-videos request, with the given rows as its userVideo
    // list.
    void answerList(std::vector<protocol::video::UserVideo> videos) {
        server().answer<protocol::video::kUserVideos>({.userVideo = std::move(videos)});
    }
    // Collects the vIds of the data array in table order, so a test can compare the shown list
    // with an exact expected sequence.
    std::vector<std::string> ids(const UserUploadVideoViewController& screen) const {
        std::vector<std::string> shown;
        for (const auto& row : screen.tableDataSoureArray()) {
            shown.push_back(row.vId);
        }
        return shown;
    }

    // Set by open and read after taps to find what was pushed onto tab 3's stack.
    std::shared_ptr<BasisTabBarController> tabs;
};

// The own list's first page asks with type 3, uId 7, timeFlg TIME and offset 0 and no otherUId.
// Its bar holds the upload icon and "编辑".
TEST_F(UserVideos, TheOwnListAsksWithoutAnotherUserAndShowsTheRows) {
    answerList({video("21", "车削外圆"), video("22", "切断")});
    auto screen = open();
    EXPECT_EQ(screen->title(), "上传视频");
    EXPECT_EQ(screen->AnalyticsKeyWordsText(), "上传视频列表");
    EXPECT_THAT(fieldsOf(sent("Video.php", 3)[0]),
                UnorderedElementsAre(Pair("type", "3"), Pair("uId", "7"), Pair("timeFlg", "TIME"),
                                     Pair("offset", "0")));
    EXPECT_EQ(ids(*screen), (std::vector<std::string>{"21", "22"}));
    EXPECT_TRUE(person.expect("button <uploadVideoIcon>"));
    EXPECT_TRUE(person.expect("编辑"));
    // The cell comes from the table's data source, so its labels show the formatting of row 0: the
    // size rounded to two decimals, the time with the upload suffix and the loading view hidden.
    auto cell = std::dynamic_pointer_cast<UserUploadVideoTableCell>(
        screen->uploadTable()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->videoDescLabel()->text(), "车削外圆");
    EXPECT_EQ(cell->uploadTimeLabel()->text(), "2027-01-15 08:00:00上传");
    EXPECT_EQ(cell->videoSizeLabel()->text(), "12.35");
    EXPECT_TRUE(cell->videoLoadingView()->isHidden());
    // Rows of the own list can show a delete confirmation, while the other user's list refuses
    // one.
    EXPECT_TRUE(screen->uploadTable()->showDeleteConfirmation(ui::IndexPath::forRow(0, 0)));

    // A tap opens the video.
    screen->uploadTable()->hideDeleteConfirmation();
    // Tapping the second title pushes a player onto tab 3's stack, carrying that row's vId "22"
    // and vIsuId "3".
    ASSERT_TRUE(person.tap("切断"));
    harness.runFor(0.5);
    auto player =
        std::dynamic_pointer_cast<PlayerVideoViewController>(stack(*tabs, 3)->topViewController());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->videoID(), "22");
    EXPECT_EQ(player->isuId(), "3");
}

// A uid of "9" makes this the other user's list. The title becomes "他的视频", otherUId 9 joins the
// request fields, the right bar buttons are gone and no row can be deleted.
TEST_F(UserVideos, AnotherUsersListIsReadOnlyAndNamesThatUser) {
    answerList({video("31", "刃磨")});
    auto screen = open("9");
    EXPECT_EQ(screen->title(), "他的视频");
    EXPECT_THAT(fieldsOf(sent("Video.php", 3)[0]),
                UnorderedElementsAre(Pair("type", "3"), Pair("uId", "7"), Pair("otherUId", "9"),
                                     Pair("timeFlg", "TIME"), Pair("offset", "0")));
    EXPECT_TRUE(screen->navigationItem().rightBarButtonItems().empty());
    EXPECT_FALSE(screen->uploadTable()->showDeleteConfirmation(ui::IndexPath::forRow(0, 0)));
    EXPECT_EQ(ids(*screen), std::vector<std::string>{"31"});
}

// The delete reply is held back so a reload can land before it. The row that goes must then be
// found by its vId and not by the index it had when the delete was asked.
TEST_F(UserVideos, ADeleteRemovesTheVideoItNamedWhereverItsRowIsWhenTheServerAgrees) {
    answerList({video("21", "甲"), video("22", "乙"), video("23", "丙")});
    auto screen = open();
    // kHeld keeps this reply back until releaseHeld, so the test decides when the server's
    // agreement arrives.
    server().answer<protocol::video::kDeleteUploads>({}, testing_support::kHeld);
    ASSERT_TRUE(screen->uploadTable()->showDeleteConfirmation(ui::IndexPath::forRow(1, 0)));
    ASSERT_TRUE(person.tap("删除"));
    ASSERT_TRUE(server().waitForHeld(1));
    // A type 2 request names the video of row 1 in vIds, written as a pretty-printed JSON array
    // holding the single id "22".
    EXPECT_THAT(
        fieldsOf(sent("Video.php", 2)[0]),
        UnorderedElementsAre(Pair("type", "2"), Pair("uId", "7"), Pair("vIds", "[\n  \"22\"\n]")));
    // Meanwhile the list is read again and a new video comes first.
    answerList({video("24", "丁"), video("21", "甲"), video("22", "乙"), video("23", "丙")});
    // uploadVideoDone reads page 0 again, and its answer replaces the rows, which moves "22" from
    // index 1 to index 2 while the delete is still pending.
    screen->uploadVideoDone();
    settle();
    ASSERT_EQ(ids(*screen), (std::vector<std::string>{"24", "21", "22", "23"}));
    // Only now does the held delete get its answer. "22" leaves from its new place, and the
    // table's row count follows the data array down to 3.
    server().releaseHeld();
    settle();
    harness.runFor(1);
    EXPECT_EQ(ids(*screen), (std::vector<std::string>{"24", "21", "23"}));
    EXPECT_EQ(screen->uploadTable()->numberOfRowsInSection(0), 3);

    // A refused delete keeps the row.
    server().setReply<protocol::video::kDeleteUploads>(
        testing_support::FakeReply::json({{"code", 500}, {"msg", "FAIL"}}));
    ASSERT_TRUE(screen->uploadTable()->showDeleteConfirmation(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(person.tap("删除"));
    EXPECT_TRUE(person.expect("alert \"请求参数不正确\""));
    EXPECT_EQ(ids(*screen), (std::vector<std::string>{"24", "21", "23"}));
}

// The camera is available but its authorization is denied. Both upload choices stop at the same
// alert, which is dismissed before the next button is tried, and cancelling the sheet presents
// nothing.
TEST_F(UserVideos, TheUploadSheetChecksTheCameraForBothButtonsAndCancelOpensNothing) {
    answerList({});
    svc::Camera::shared().setAvailable(true);
    svc::Camera::shared().setAuthorizationStatus(svc::Camera::Authorization::Denied);
    auto screen = open();
    for (const char* button : {"拍摄新视频", "本地视频"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(person.tap("uploadVideoIcon"));
        EXPECT_TRUE(person.expect("上传视频"));
        ASSERT_TRUE(person.tap(button));
        EXPECT_TRUE(person.expect("alert \"提示\""));
        EXPECT_TRUE(person.expect("无法访问相机,请到设置->Tornivo->相机检查权限"));
        ASSERT_TRUE(person.tap("确定"));
    }
    ASSERT_TRUE(person.tap("uploadVideoIcon"));
    ASSERT_TRUE(person.tap("取消"));
    harness.runFor(1);
    EXPECT_FALSE(screen->presentedViewController());
    // The camera service is shared, so it goes back to its default state for the tests after this
    // one.
    svc::Camera::shared().reset();
}

// Picking a movie presents the fill-in form at once, inside a navigation controller. The form
// works on the picker's copy in the picker's temporary directory, the picked file stays where it
// was, and nothing is stored under "VIDEOURL".
TEST_F(UserVideos, APickedMovieGoesToTheFormDirectlyAndAFinishedUploadReadsThePageAgain) {
    answerList({video("21", "甲")});
    // The source movie lives outside the picker's directory, so the form's path can be told apart
    // from it.
    testing_support::TempDir elsewhere;
    const auto movie = elsewhere.path() / "lathe.mp4";
    std::string error;
    ASSERT_TRUE(media::writeDemoMovie(movie, kUserMovie, &error)) << error;
    auto screen = open();
    ASSERT_TRUE(person.tap("uploadVideoIcon"));
    ASSERT_TRUE(person.tap("本地视频"));
    EXPECT_TRUE(person.expect("视频"));
    // "pick <path>" chooses that file in the open picker, as a person would.
    ASSERT_TRUE(person.execute("pick " + movie.string()));
    harness.runFor(1);

    auto presented =
        std::dynamic_pointer_cast<ui::NavigationController>(screen->presentedViewController());
    ASSERT_TRUE(presented);
    auto form = std::dynamic_pointer_cast<UserFillInVideoMessageViewController>(
        presented->viewControllers().front());
    ASSERT_TRUE(form);
    // The screen's movFilePath and the form's path are one and the same copy.
    EXPECT_EQ(form->localVideoPath(), screen->movFilePath());
    EXPECT_EQ(std::filesystem::path(form->localVideoPath()).parent_path(),
              svc::ImagePickerController::temporaryDirectory())
        << "the picker's own copy";
    EXPECT_FALSE(core::UserDefaults::standard().stringForKey("VIDEOURL"));
    EXPECT_TRUE(std::filesystem::exists(movie));
    // The form's delegate is the list screen, which is how a finished upload reaches the list.
    EXPECT_EQ(form->delegate().get(), screen.get());

    // The form tells of a finished upload: page 0 again, replacing the list.
    answerList({video("25", "新"), video("21", "甲")});
    // Calling the delegate as the form would sends a second type 3 request with offset 0 again,
    // and its answer replaces the rows instead of adding to them.
    form->delegate()->uploadVideoDone();
    // The third argument waits until there are two such requests.
    ASSERT_TRUE(waitForSent("Video.php", 3, 2));
    settle();
    EXPECT_EQ(sent("Video.php", 3)[1].field("offset"), "0");
    EXPECT_EQ(ids(*screen), (std::vector<std::string>{"25", "21"}));
    ASSERT_TRUE(person.tap("返回"));
    harness.runFor(1);
}

// On a phone the movie picker offers movies only; a file that is none (a text, a still picture)
// is refused as it is picked, the picker still open for another, and its copy goes.
TEST_F(UserVideos, APickedFileThatIsNoMovieIsRefusedAtOnceAndThePickerStays) {
    answerList({});
    testing_support::TempDir elsewhere;
    const auto notes = elsewhere.path() / "notes.mp4";
    // A file with a movie extension whose content is text, so the name alone does not pass the
    // check.
    writeFile(notes, "G76 P020060 Q100 R0.05");
    const auto still = elsewhere.path() / "still.png";
    // A real PNG picture, the second kind of file that is not a movie.
    const auto png = ui::Image::filled({40, 30}, ui::Color::gray())->pngData();
    writeFile(still, std::string(png.begin(), png.end()));
    const auto movie = elsewhere.path() / "lathe.mp4";
    std::string error;
    ASSERT_TRUE(media::writeDemoMovie(movie, kUserMovie, &error)) << error;
    auto screen = open();
    ASSERT_TRUE(person.tap("uploadVideoIcon"));
    ASSERT_TRUE(person.tap("本地视频"));
    // Every refusal is checked the same way: the alert, its dismissal, the picker still waiting
    // for a file, and the picker's temporary directory left empty of the refused copy.
    for (const auto& file : {notes, still}) {
        SCOPED_TRACE(file.filename().string());
        ASSERT_TRUE(person.execute("pick " + file.string()));
        EXPECT_TRUE(person.expect("alert \"所选文件不是视频,请重新选择视频\""));
        ASSERT_TRUE(person.tap("确定"));
        EXPECT_TRUE(person.expect("pick FILE")) << "the picker is still open";
        EXPECT_TRUE(std::filesystem::is_empty(svc::ImagePickerController::temporaryDirectory()));
    }
    // After both refusals, a real movie still goes through to the form.
    ASSERT_TRUE(person.execute("pick " + movie.string()));
    EXPECT_TRUE(person.expect("完善视频信息"));
    ASSERT_TRUE(person.tap("返回"));
    harness.runFor(1);
    // Leaving the form also removes its movie copy from the picker's directory.
    EXPECT_TRUE(std::filesystem::is_empty(svc::ImagePickerController::temporaryDirectory()))
        << "the form left, its movie goes";
}

// The sheet offers "继续未完成的上传" only while a video draft exists for the user. Taking the draft up
// fills the form from it and removes the draft from the store.
TEST_F(UserVideos, TheUploadSheetOffersTheUsersVideoDraftBack) {
    answerList({});
    auto screen = open();
    ASSERT_TRUE(person.tap("uploadVideoIcon"));
    EXPECT_TRUE(person.expect("本地视频"));
    // The whole screen text is searched, so the absence of the offer can be asserted.
    EXPECT_EQ(person.screen().find("继续未完成的上传"), std::string::npos) << "no draft, no offer";
    ASSERT_TRUE(person.tap("取消"));

    // The draft is kept under kVideo for user "7". Its "movie" field names the attached entry
    // "movie.mp4", whose bytes form a demo movie of kUserMovie's shape.
    ASSERT_TRUE(drafts::keep(drafts::kVideo, "7",
                             {{"title", "车外圆"},
                              {"description", "一刀到底"},
                              {"category", "数控车床"},
                              {"categoryId", 4},
                              {"movie", "movie.mp4"}},
                             {{"movie.mp4", media_testing::demoMovieBytes(kUserMovie)}}));
    ASSERT_TRUE(person.tap("uploadVideoIcon"));
    ASSERT_TRUE(person.tap("继续未完成的上传"));
    EXPECT_TRUE(person.expect("完善视频信息"));
    // The title is checked in the field tagged #601 and the category by its text alone.
    EXPECT_TRUE(person.expect("field #601 \"车外圆\""));
    EXPECT_TRUE(person.expect("field \"数控车床\""));
    auto presented =
        std::dynamic_pointer_cast<ui::NavigationController>(screen->presentedViewController());
    ASSERT_TRUE(presented);
    auto form = std::dynamic_pointer_cast<UserFillInVideoMessageViewController>(
        presented->viewControllers().front());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->videoDescTextView()->text(), "一刀到底");
    EXPECT_EQ(form->wordNumberLabel()->text(), "36");
    EXPECT_EQ(form->delegate().get(), screen.get());
    // Once taken up, the draft is gone and find returns nothing.
    EXPECT_FALSE(drafts::find(drafts::kVideo, "7"));
}

}  // namespace
}  // namespace videofiles_test
