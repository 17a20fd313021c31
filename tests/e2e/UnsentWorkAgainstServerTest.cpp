// What a person typed or picked and the server has not taken, end to end: a sign-in elsewhere
// keeps the post and the video as drafts that come back after signing in again, a refused or
// failed send keeps its form and says why, a limit is told before sending, a reply that did not
// go is retried as that reply, a picked file that is no movie is refused as it is picked, and a
// picked movie left behind goes at the next start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

#include "devserver/seed/DemoAccount.h"
#include "platform/core/Files.h"
#include "platform/media/DemoMovie.h"
#include "platform/ui/Image.h"
#include "support/SignedInApp.h"

namespace testing_support {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kSignedOutMessage = "你的账号在别处登录,你已经被迫下线";
constexpr const char* kThreadPost = "车M24×2外螺纹，进刀方法对比";

class UnsentWorkAgainstServerTest : public SignedInAppTest {
  protected:
    explicit UnsentWorkAgainstServerTest(const std::vector<std::string>& serverArguments = {})
        : SignedInAppTest(serverArguments, false) {}

    // An operation of SCRIPT as the demo user, from the test, signed in afresh: the app's own
    // sign-in ends with it, so only once the app is done.
    nlohmann::json lastly(const std::string& script, int type,
                          std::map<std::string, std::string> fields = {}) {
        TempDir elsewhere;
        const auto me = signInDemo(server, elsewhere.path());
        fields["type"] = std::to_string(type);
        fields["uId"] = me["userId"].get<std::string>();
        fields["access_code"] = me["accessCode"];
        return server.post(script, fields);
    }
    // The same account signs in on another phone: the app's access code is retired.
    void signInElsewhere() {
        TempDir otherPhone;
        ASSERT_FALSE(signInDemo(server, otherPhone.path()).is_null()) << server.output();
    }
    // What a person does on the welcome pages to come back.
    void signInAgain() {
        for (const std::string& command :
             {std::string("tap 确定"), std::string("expect button \"登录\""),
              std::string("tap 登录"), "fill #101 " + std::string(devserver::demo::kPhone),
              "fill #102 " + std::string(devserver::demo::kPassword), std::string("tap 立即登录"),
              std::string("expect tab \"技术流\"")}) {
            ASSERT_TRUE(step(command));
        }
    }
    std::filesystem::path movieFile(const std::string& name) {
        const auto path = home.path() / name;
        std::string error;
        EXPECT_TRUE(
            media::writeDemoMovie(path, {.width = 160, .height = 120, .seconds = 2.0}, &error))
            << error;
        return path;
    }
    std::filesystem::path pictureFile(const std::string& name) {
        const auto bytes = ui::Image::filled({64, 48}, ui::Color::gray())->pngData();
        const auto path = home.path() / name;
        EXPECT_TRUE(core::writeFileAtomically(path, std::string(bytes.begin(), bytes.end())));
        return path;
    }
    // The upload form on the own list with a picked movie.
    void openFormWith(const std::filesystem::path& movie) {
        ASSERT_TRUE(step("open UserUploadVideoViewController"));
        ASSERT_TRUE(step("tap uploadVideoIcon"));
        ASSERT_TRUE(step("tap 本地视频"));
        ASSERT_TRUE(step("pick " + movie.string()));
        ASSERT_TRUE(step("expect 完善视频信息"));
    }
    void fillForm(const std::string& title) {
        ASSERT_TRUE(step("fill #601 " + title));
        ASSERT_TRUE(step("fill #602 先粗后精,每层留余量"));
        ASSERT_TRUE(step("tap 视频分类"));
        ASSERT_TRUE(step("tap 数控车床"));
        ASSERT_TRUE(step("tap 完成"));
        ASSERT_TRUE(step("expect field \"数控车床\""));
    }
    std::string screen() { return app->run("screen").output; }
    // Whether no picked movie is left in the app's home (the picker's folder gone or empty).
    bool nothingPicked() const {
        std::error_code error;
        return std::filesystem::is_empty(home.path() / "tmp", error) || error;
    }
};

// The account signs in on another phone while a post is being written: 发布 is the forced
// sign-out, and after signing in again the composer starts from the post as it was, pictures and
// tags with it; published, the server has it whole.
TEST_F(UnsentWorkAgainstServerTest, APostCutOffByASignInElsewhereComesBackAsADraft) {
    ASSERT_TRUE(step("tap 机械圈"));
    ASSERT_TRUE(step("tap 发帖"));
    ASSERT_TRUE(step("fill #1 断掉的帖子"));
    ASSERT_TRUE(step("fill #2 先看图再说，刀尖磨损成这样还能用吗"));
    ASSERT_TRUE(step("tap 插入图片"));
    ASSERT_TRUE(step("tap 从相册中选择"));
    ASSERT_TRUE(step("pick " + pictureFile("wear.png").string()));
    ASSERT_TRUE(step("tap #选择分类#"));
    ASSERT_TRUE(step("tap 数控车床"));
    ASSERT_TRUE(step("tap 确定"));
    ASSERT_NO_FATAL_FAILURE(signInElsewhere());
    ASSERT_TRUE(step("tap 发布"));
    ASSERT_TRUE(step(std::string("expect ") + kSignedOutMessage));
    EXPECT_TRUE(server.waitForLog("Article.php type 1: 501")) << server.log();
    ASSERT_NO_FATAL_FAILURE(signInAgain());

    ASSERT_TRUE(step("tap 机械圈"));
    ASSERT_TRUE(step("tap 发帖"));
    ASSERT_TRUE(step("expect 断掉的帖子"));
    ASSERT_TRUE(step("expect 先看图再说，刀尖磨损成这样还能用吗"));
    ASSERT_TRUE(step("expect <图片0>"));
    ASSERT_TRUE(step("expect #数控车床#"));
    ASSERT_TRUE(step("tap 发布"));
    ASSERT_TRUE(step("expect <newBBS>"));
    EXPECT_TRUE(server.waitForLog("Article.php type 1: 200")) << server.log();
    const auto top =
        lastly("Article.php", 10,
               {{"offset", "0"}, {"timeFlg", "2100-01-01 00:00:00:000"}})["data"]["articles"][0];
    EXPECT_EQ(top["artTitle"], "断掉的帖子");
    EXPECT_EQ(nlohmann::json::parse(top["artPicURL"].get<std::string>()).size(), 1u) << top;
    EXPECT_EQ(top["artIsu"].size(), 1u) << top;
}

// A reply sent without the network is kept in the field; sent again once the network is back it
// is stored as the reply it was, to the person it answered. A comment past 500 characters is told
// first and not sent.
TEST_F(UnsentWorkAgainstServerTest, AReplyThatFailedOfflineIsStoredAsThatReply) {
    ASSERT_TRUE(step("tap 机械圈"));
    ASSERT_TRUE(step(std::string("tap ") + kThreadPost));
    ASSERT_TRUE(app->scrollTo("请问G92和G76哪个更适合这种螺距？").ok) << app->output();
    ASSERT_TRUE(step("tap 请问G92和G76哪个更适合这种螺距？"));
    ASSERT_TRUE(step("expect 回复:学徒小陈"));
    ASSERT_TRUE(step("type 螺距2用G92就够了"));
    ASSERT_TRUE(step("network none"));
    ASSERT_TRUE(step("tap 发送"));
    ASSERT_TRUE(step("expect alert \"没有网络!\""));
    ASSERT_TRUE(step("tap 确定"));
    ASSERT_TRUE(step("expect field #900 \"螺距2用G92就够了\""));
    ASSERT_TRUE(step("network wifi"));
    ASSERT_TRUE(step("tap 发送"));
    ASSERT_TRUE(
        app->scrollTo(std::string(devserver::demo::kName) + " 回复 学徒小陈:螺距2用G92就够了").ok)
        << app->output();
    ASSERT_TRUE(step("expect field #900 placeholder \"说点儿啥吧...\""));
    EXPECT_TRUE(server.waitForLog("Article.php type 6: 200")) << server.log();
    EXPECT_THAT(server.log(), Not(HasSubstr("Article.php type 5: 200")));

    const std::string postId = lastly(
        "Article.php", 10,
        {{"offset", "0"}, {"timeFlg", "2100-01-01 00:00:00:000"}})["data"]["articles"][0]["artId"];
    const auto groups =
        lastly("Article.php", 7,
               {{"artId", postId},
                {"offset", "0"},
                {"timeFlg", "2100-01-01 00:00:00:000"}})["data"]["artComReply"]["commentReply"];
    int found = 0;
    for (const auto& group : groups) {
        for (const auto& item : group) {
            if (item.value("content", "") == "螺距2用G92就够了") {
                ++found;
                EXPECT_EQ(item["to"]["uName"], "学徒小陈") << item;
                EXPECT_EQ(group[0]["content"], "请问G92和G76哪个更适合这种螺距？") << group;
            }
        }
    }
    EXPECT_EQ(found, 1) << groups;

    // A comment past its bound is told before it is sent, and stays.
    ASSERT_TRUE(step("fill #900 " + std::string(501, 'G')));
    ASSERT_TRUE(step("tap 发送"));
    ASSERT_TRUE(step("expect alert \"评论500字以内!\""));
    ASSERT_TRUE(step("tap 确定"));
    ASSERT_TRUE(step("expect field #900 \"" + std::string(501, 'G') + "\""));
}

// A search keyword past 50 characters and a nickname past 20 are told before anything is sent,
// and stay where they were typed.
TEST_F(UnsentWorkAgainstServerTest, AKeywordOrANicknamePastItsLimitIsToldBeforeSending) {
    const std::string keyword = "梯形螺纹" + std::string(47, 'M');
    ASSERT_TRUE(step("tap 技术流"));
    ASSERT_TRUE(step("tap searchIcon"));
    ASSERT_TRUE(step("fill #700 " + keyword));
    ASSERT_TRUE(step("type \\n"));
    ASSERT_TRUE(step("expect alert \"搜索内容50字以内!\""));
    ASSERT_TRUE(step("tap 确定"));
    ASSERT_TRUE(step("expect field #700 \"" + keyword + "\""));
    ASSERT_TRUE(step("tap 取消"));

    ASSERT_TRUE(step("tap 我"));
    ASSERT_TRUE(step("open UserSettingViewController"));
    ASSERT_TRUE(step("fill #301 车工老李车工老李车工老李车工老李车工老李车"));
    ASSERT_TRUE(step("type \\n"));
    ASSERT_TRUE(step("expect alert \"昵称20字以内!\""));
    ASSERT_TRUE(step("tap 确定"));
    ASSERT_TRUE(step("expect field #301 \"车工老李车工老李车工老李车工老李车工老李车\""));
    const auto log = server.log();
    EXPECT_THAT(log, Not(HasSubstr("Video.php type 16:")));
    EXPECT_THAT(log, Not(HasSubstr("Video.php type 19:")));
    EXPECT_THAT(log, Not(HasSubstr("User.php type 2:")));
}

// The account signs in on another phone while a video is being sent: the upload is the forced
// sign-out, and after signing in again the upload sheet offers the video back with its title,
// description and category; sent, the server has it. A title past 60 is told before sending.
TEST_F(UnsentWorkAgainstServerTest, AVideoCutOffByASignInElsewhereComesBackOnTheUploadSheet) {
    ASSERT_NO_FATAL_FAILURE(openFormWith(movieFile("turning.mp4")));
    ASSERT_NO_FATAL_FAILURE(fillForm(std::string(30, 'M') + std::string(31, 'x')));
    ASSERT_TRUE(step("tap 上传"));
    ASSERT_TRUE(step("expect alert \"视频名称60字以内!\""));
    ASSERT_TRUE(step("tap 确定"));
    ASSERT_TRUE(step("expect nav \"完善视频信息\""));
    ASSERT_TRUE(step("fill #601 梯形螺纹的分层车削"));
    ASSERT_NO_FATAL_FAILURE(signInElsewhere());
    ASSERT_TRUE(step("tap 上传"));
    ASSERT_TRUE(step(std::string("expect ") + kSignedOutMessage));
    EXPECT_TRUE(server.waitForLog("Video.php type 1: 501")) << server.log();
    ASSERT_NO_FATAL_FAILURE(signInAgain());

    ASSERT_TRUE(step("open UserUploadVideoViewController"));
    ASSERT_TRUE(step("tap uploadVideoIcon"));
    ASSERT_TRUE(step("tap 继续未完成的上传"));
    ASSERT_TRUE(step("expect field #601 \"梯形螺纹的分层车削\""));
    ASSERT_TRUE(step("expect 先粗后精,每层留余量"));
    ASSERT_TRUE(step("expect field \"数控车床\""));
    ASSERT_TRUE(step("tap 上传"));
    ASSERT_TRUE(step("expect alert \"上传完成\""));
    EXPECT_TRUE(server.waitForLog("Video.php type 1: 200")) << server.log();
    ASSERT_TRUE(step("tap 确定"));
    ASSERT_TRUE(step("expect 梯形螺纹的分层车削"));
    ASSERT_TRUE(step("tap uploadVideoIcon"));
    EXPECT_THAT(screen(), Not(HasSubstr("继续未完成的上传"))) << "taken, no draft is left";
    ASSERT_TRUE(step("tap 取消"));
    EXPECT_TRUE(nothingPicked());
}

// A file that is no movie is refused as it is picked, the picker still open; a picked movie whose
// form never ended (the app was killed) goes at the next start.
TEST_F(UnsentWorkAgainstServerTest, APickedFileThatIsNoMovieIsRefusedAndALeftMovieGoesAtStart) {
    const auto notes = home.path() / "notes.mp4";
    ASSERT_TRUE(core::writeFileAtomically(notes, "G76 P020060 Q100 R0.05"));
    ASSERT_TRUE(step("open UserUploadVideoViewController"));
    ASSERT_TRUE(step("tap uploadVideoIcon"));
    ASSERT_TRUE(step("tap 本地视频"));
    ASSERT_TRUE(step("pick " + notes.string()));
    ASSERT_TRUE(step("expect alert \"所选文件不是视频,请重新选择视频\""));
    ASSERT_TRUE(step("tap 确定"));
    ASSERT_TRUE(step("expect pick FILE"));
    ASSERT_TRUE(step("pick " + movieFile("turning.mp4").string()));
    ASSERT_TRUE(step("expect nav \"完善视频信息\""));
    ASSERT_FALSE(nothingPicked());
    ASSERT_EQ(app->kill(), 128 + SIGKILL);
    EXPECT_FALSE(nothingPicked());

    app = std::make_unique<AppProcess>(AppProcess::Options{
        .serverUrl = server.baseUrl(), .home = home.path(), .manualClock = false});
    ASSERT_TRUE(app->started()) << app->output();
    EXPECT_TRUE(nothingPicked());
}

// The server refuses the upload (the storage quota is full): the form says so and stays with every
// field and its movie; left, the movie goes.
class RefusedUploadAgainstServerTest : public UnsentWorkAgainstServerTest {
  protected:
    RefusedUploadAgainstServerTest() : UnsentWorkAgainstServerTest({"--storage-quota", "1"}) {}
};

TEST_F(RefusedUploadAgainstServerTest, ARefusedUploadKeepsItsFormAndSaysWhy) {
    // Shared programs fill the megabyte to within a kilobyte.
    for (std::size_t bytes = 512 * 1024; bytes >= 1024; bytes /= 2) {
        server.post("User.php", {{"type", "16"},
                                 {"uId", user["userId"].get<std::string>()},
                                 {"access_code", user["accessCode"]},
                                 {"msTitle", "填满"},
                                 {"msSource", std::string(bytes, 'G')}});
    }
    ASSERT_NO_FATAL_FAILURE(openFormWith(movieFile("turning.mp4")));
    ASSERT_NO_FATAL_FAILURE(fillForm("梯形螺纹的分层车削"));
    ASSERT_TRUE(step("tap 上传"));
    ASSERT_TRUE(step("expect alert \"存储空间已用完,请删除部分上传后再试\""));
    EXPECT_TRUE(server.waitForLog("Video.php type 1: 500")) << server.log();
    ASSERT_TRUE(step("tap 确定"));
    ASSERT_TRUE(step("expect nav \"完善视频信息\""));
    ASSERT_TRUE(step("expect field #601 \"梯形螺纹的分层车削\""));
    ASSERT_TRUE(step("expect 先粗后精,每层留余量"));
    ASSERT_TRUE(step("expect field \"数控车床\""));
    ASSERT_TRUE(step("expect button \"上传\""));
    EXPECT_FALSE(nothingPicked());
    ASSERT_TRUE(step("back"));
    ASSERT_TRUE(step("expect nav \"上传视频\""));
    EXPECT_TRUE(nothingPicked());
}

}  // namespace
}  // namespace testing_support
