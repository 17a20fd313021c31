// A reply of any shape never stops the app. For every operation of the protocol table the fake
// server answers the screen that sends it with the real local server's reply for it, changed: the
// whole "data" and each of its keys removed, made null, a number, a text, a list, an object or a
// huge text. The screen must take it without stopping (the sanitizers watch) and stay usable: a
// person can still leave it or switch tabs.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account/RegisterAddTagViewController.h"
#include "app/AppDelegate.h"
#include "base/BasisViewController.h"
#include "platform/core/Files.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/driver/Driver.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "protocol/Operations.h"
#include "store/UserInfo.h"
#include "support/DevServerProcess.h"
#include "support/FakeServer.h"
#include "support/Harness.h"
#include "support/ReplySamples.h"
#include "support/TempHome.h"

namespace {

namespace p = protocol;
using testing_support::FakeReply;

// The real server's replies with the files the screens need: the demo account as it signs in,
// a picture and a movie of the seed. Starting the local server (it encodes its demo movies) costs
// more than all the rest, so the recording is made once: CTest records into the folder
// TORNIVO_REPLY_SAMPLES names before the program's parts run (ReplySamples.Record), and each part
// reads it; a run without it records for itself.
struct Recorded {
    testing_support::ReplySamples samples;
    core::Json demo;
    std::filesystem::path picture;
    std::filesystem::path movie;
};

const char* samplesFolder() {
    return std::getenv("TORNIVO_REPLY_SAMPLES");
}

// Records into `folder`: samples.json, avatar.png and movie.mp4.
void record(const std::filesystem::path& folder) {
    testing_support::DevServerProcess server;
    ASSERT_TRUE(server.started()) << server.output();
    const auto samples = testing_support::recordReplySamples(
        {server.baseUrl(), testing_support::kE2EQQAppKey,
         [&server](const std::string& phone) { return server.waitForSmsCode(phone); }});
    core::Json saved = core::Json::array();
    for (const auto& [operation, replies] : samples) {
        saved.push_back(
            {{"script", operation->script}, {"type", operation->type}, {"replies", replies}});
    }
    const core::Json demo = samples.at(&p::login::kSignIn).front().value("data", core::Json());
    httplib::Client client(server.baseUrl());
    const auto fetch = [&](const std::string& url, const std::string& name) {
        const auto got = client.Get(url.substr(server.baseUrl().size()));
        ASSERT_TRUE(got && got->status == 200) << url;
        ASSERT_TRUE(core::writeFileAtomically(folder / name, got->body));
    };
    fetch(demo.value("uIcon", std::string()), "avatar.png");
    fetch(samples.at(&p::video::kDetail)
              .front()
              .value(core::Json::json_pointer("/data/videoDetail/vURL"), std::string()),
          "movie.mp4");
    ASSERT_TRUE(core::writeFileAtomically(
        folder / "samples.json", core::toCompactJson({{"samples", saved}, {"demo", demo}})));
    EXPECT_EQ(server.stop(), 0) << server.output();
}

const Recorded& recorded() {
    static testing_support::TempDir ownFolder;
    static const std::unique_ptr<Recorded> kRecorded = [] {
        std::filesystem::path folder = ownFolder.path();
        if (const char* shared = samplesFolder()) {
            folder = shared;
        } else {
            record(folder);
        }
        auto made = std::make_unique<Recorded>();
        const auto text = core::readFile(folder / "samples.json");
        const auto saved = core::parseJson(text.value_or("")).value_or(core::Json::object());
        for (const auto& entry : saved.value("samples", core::Json::array())) {
            if (const auto* operation =
                    p::find(entry.value("script", std::string()), entry.value("type", 0))) {
                const auto replies = entry.value("replies", core::Json::array());
                made->samples[operation].assign(replies.begin(), replies.end());
            }
        }
        made->demo = saved.value("demo", core::Json());
        made->picture = folder / "avatar.png";
        made->movie = folder / "movie.mp4";
        EXPECT_FALSE(made->samples.empty()) << "no replies recorded in " << folder;
        return made;
    }();
    return *kRecorded;
}

// Records for the program's parts, into the folder TORNIVO_REPLY_SAMPLES names.
TEST(ReplySamples, Record) {
    const char* folder = samplesFolder();
    if (!folder) {
        GTEST_SKIP() << "TORNIVO_REPLY_SAMPLES names no folder";
    }
    std::filesystem::create_directories(folder);
    record(folder);
}

// The reply the screens get for an operation: its richest recorded one.
const core::Json& sampleOf(const p::Operation& operation) {
    static const core::Json kNone = {{"code", 200}, {"msg", "OK"}, {"data", core::Json::object()}};
    const auto found = recorded().samples.find(&operation);
    if (found == recorded().samples.end() || found->second.empty()) {
        return kNone;
    }
    const core::Json* richest = &found->second.front();
    for (const auto& reply : found->second) {
        if (reply.dump().size() > richest->dump().size()) {
            richest = &reply;
        }
    }
    return *richest;
}

// A reply changed at one place: "data" itself or one of its keys.
struct Shape {
    std::string name;
    core::Json reply;
};

std::vector<Shape> shapesOf(const core::Json& reply) {
    const std::vector<std::pair<std::string, std::optional<core::Json>>> values = {
        {"removed", std::nullopt},
        {"null", nullptr},
        {"a number", 1234567},
        {"a text", "文本"},
        {"a list", core::Json::array({nullptr, 7, "x", core::Json::array(), core::Json::object()})},
        {"an object", {{"x", 1}}},
        {"a huge text", std::string(100000, 'W')},
    };
    std::vector<std::vector<std::string>> places = {{}};
    if (const auto data = reply.value("data", core::Json()); data.is_object()) {
        for (const auto& [key, value] : data.items()) {
            places.push_back({key});
        }
    }
    std::vector<Shape> shapes;
    for (const auto& place : places) {
        for (const auto& [name, value] : values) {
            core::Json changed = reply;
            core::Json& parent = place.empty() ? changed : changed["data"];
            const std::string key = place.empty() ? "data" : place.front();
            if (value) {
                parent[key] = *value;
            } else {
                parent.erase(key);
            }
            shapes.push_back({"data" + (place.empty() ? "" : "." + key) + " " + name, changed});
        }
    }
    return shapes;
}

// How a person makes the app send an operation: signed in or not, the steps that lead there,
// the last of which sends it, and what the person waits for after it, if anything (what the
// driver's settling does not wait for): a text on screen, or the end of a transfer that goes on
// in the background (an upload, whose reply shows an alert of its own). A step names the recorded
// picture and movie as {picture} and {movie}.
struct Drive {
    const p::Operation* operation;
    bool signedIn;
    std::vector<std::string> steps;
    std::string waitFor{};
    bool inBackground = false;
};

std::string nameOf(const p::Operation& operation) {
    std::string name(operation.script.substr(0, operation.script.find('.')));
    return name + "_" + std::to_string(operation.type);
}

void PrintTo(const Drive& drive, std::ostream* out) {
    *out << nameOf(*drive.operation);
}

class ReplyShapes : public testing_support::HarnessTest,
                    public ::testing::WithParamInterface<Drive> {
  protected:
    static void SetUpTestSuite() { static_cast<void>(recorded()); }

    ReplyShapes() {
        for (const auto* operation : p::kOperations) {
            answer(*operation, sampleOf(*operation));
        }
        person.setHandler(
            "open",
            [](const std::string& className) {
                auto screen = ui::ClassRegistry::shared().create(className);
                const auto top = ui::Application::shared().topViewController();
                const auto navigation = top ? top->navigationController() : nullptr;
                if (!screen || !navigation) {
                    return driver::Result::failure("cannot open " + className);
                }
                BasisViewController::hideTabbar(screen);
                navigation->pushViewController(screen, true);
                return driver::Result::success();
            },
            "CLASS", "pushes a screen by its class name");
        // The registration's last step as its earlier steps leave it (they are driven on their
        // own), which alone sends the registration.
        person.setHandler(
            "registration-tags",
            [](const std::string&) {
                const auto top = ui::Application::shared().topViewController();
                const auto navigation = top ? top->navigationController() : nullptr;
                if (!navigation) {
                    return driver::Result::failure("no navigation stack on screen");
                }
                auto tags = ui::make<RegisterAddTagViewController>();
                tags->setUserPhoneNumber("13800001111");
                tags->setUserPwd("secret1");
                tags->setUserNickName("小张");
                tags->setUserAvatar(ui::Image::contentsOfFile(recorded().picture));
                tags->setOperationType(TagOperation::Register);
                navigation->pushViewController(tags, true);
                return driver::Result::success();
            },
            "", "the registration's tags with the earlier steps filled in");
    }
    ~ReplyShapes() override { delegate.reset(); }

    // Runs a step of a drive, the recorded files put in.
    driver::Result take(std::string step) {
        for (const auto& [name, file] :
             {std::pair{"{picture}", recorded().picture}, std::pair{"{movie}", recorded().movie}}) {
            if (const auto at = step.find(name); at != std::string::npos) {
                step.replace(at, std::string_view(name).size(), "\"" + file.string() + "\"");
            }
        }
        return person.execute(step);
    }

    void answer(const p::Operation& operation, const core::Json& reply) {
        server.setReply("/tornivoApp/api/" + std::string(operation.script),
                        std::to_string(operation.type), FakeReply::json(reply));
    }
    size_t sent(const p::Operation& operation) const {
        const std::string path = "/tornivoApp/api/" + std::string(operation.script);
        const std::string type = std::to_string(operation.type);
        return server
            .requests([&](const auto& request) {
                return request.path == path && request.field("type") == type;
            })
            .size();
    }

    // The app as a person finds it: launched, signed in with the demo account or not.
    void start(bool signedIn) {
        auto& settings = core::Settings::shared();
        settings.set("server", server.baseUrl());
        settings.set("push.appKey", "0123456789abcdef01234567");
        settings.set("share.qq.appId", "1104123456");
        settings.set("share.qq.appKey", testing_support::kE2EQQAppKey);
        settings.set("analytics.appKey", "76543210fedcba9876543210");
        if (signedIn) {
            ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate(recorded().demo, false));
            core::UserDefaults::standard().setObject(recorded().demo.value("accessCode", ""),
                                                     "accesscode");
        }
        delegate = ui::make<AppDelegate>();
        ui::Application::shared().setDelegate(delegate);
        ui::Application::shared().launch(core::Json::object());
        ASSERT_TRUE(person.settle());
    }

    // Back where a person starts: no alert, no panel, the demo account signed in or nobody, and
    // a new root for it.
    void startOver(bool signedIn) {
        ASSERT_TRUE(putAway());
        if (signedIn) {
            ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate(
                recorded().demo, !UserInfo::shareInstance().checkLogin()));
        } else if (UserInfo::shareInstance().checkLogin()) {
            UserInfo::shareInstance().userLoginOut();
        }
        delegate->checkUserLoginInfo();
        ASSERT_TRUE(person.settle());
    }

    // Takes away what covers the screen as a person does: the alerts' first button, a panel's
    // "关闭" or "取消".
    ::testing::AssertionResult putAway() {
        for (int i = 0; i < 5; ++i) {
            const auto alerts = ui::Application::shared().alerts();
            const std::string screen = person.screen();
            if (!alerts.empty()) {
                if (!person.tap(alerts.front()->actions().front()->title())) {
                    return ::testing::AssertionFailure() << "the alert stays:\n" << screen;
                }
            } else if (screen.starts_with("popup")) {
                // A confirmation goes by itself; a panel has its button.
                if (!person.tap("关闭") && !person.tap("取消") && !person.wait(3)) {
                    return ::testing::AssertionFailure() << "the panel stays:\n" << screen;
                }
            } else {
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "still covered:\n" << person.screen();
    }

    // A person can still use the screen: what covers it goes, the screen prints, and either the
    // way back or a tab works.
    ::testing::AssertionResult usable() {
        if (auto covered = putAway(); !covered) {
            return covered;
        }
        const std::string screen = person.screen();
        if (screen.empty()) {
            return ::testing::AssertionFailure() << "nothing on screen";
        }
        if (person.back()) {
            return ::testing::AssertionSuccess();
        }
        if (screen.find("tab \"我\"") != std::string::npos && person.tap("我") &&
            person.tap("加工库")) {
            return ::testing::AssertionSuccess();
        }
        if (screen.find("\"登录\"") != std::string::npos && person.tap("登录") && person.back()) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "neither back nor a tab works:\n" << screen;
    }

    testing_support::FakeServer server;
    std::shared_ptr<AppDelegate> delegate;
    driver::Driver person{[] {
        driver::Driver::Options options;
        options.expectTimeout = 1;
        return options;
    }()};
};

TEST_P(ReplyShapes, AReplyOfAnyShapeLeavesTheScreenUsable) {
    const Drive& drive = GetParam();
    const p::Operation& operation = *drive.operation;
    const std::string& last = drive.steps.back();
    start(drive.signedIn);
    // Whether the screen is where the last step sends the operation again: after a screen has
    // been left, its last step alone repeats it; otherwise the person starts over.
    bool again = false;
    for (const auto& shape : shapesOf(sampleOf(operation))) {
        SCOPED_TRACE(shape.name);
        answer(operation, shape.reply);
        const size_t before = sent(operation);
        if (!again || !take(last) || sent(operation) == before) {
            startOver(drive.signedIn);
            driver::Result done;
            for (const auto& step : drive.steps) {
                done = take(step);
                if (&step != &last) {
                    ASSERT_TRUE(done) << step << ": " << done.message << "\n" << person.screen();
                }
            }
            ASSERT_TRUE(harness.runUntil([&] { return sent(operation) > before; }))
                << "the steps did not send it (" << last << ": " << done.message << ")\n"
                << person.screen();
        }
        if (!drive.waitFor.empty()) {
            harness.runUntil(
                [&] { return person.screen().find(drive.waitFor) != std::string::npos; });
        }
        if (drive.inBackground) {
            ASSERT_TRUE(harness.runUntil([] {
                return net::HttpClient::shared().inFlightCount() == 0;
            })) << "the transfer did not end";
        }
        person.settle();
        EXPECT_TRUE(usable());
        answer(operation, sampleOf(operation));
        again = true;
    }
}

// The steps, as a person takes them on the seeded data the replies come from. The four with the
// most shapes and steps come first, so that the program's parts share them out.
const std::vector<Drive>& drives() {
    const std::string picture = "pick {picture}";
    const std::string movie = "pick {movie}";
    const std::vector<std::string> signIn = {"tap 登录", "fill #101 13912345678",
                                             "fill #102 tornivo123", "tap 立即登录"};
    const std::vector<std::string> registration = {"tap 注册",          "fill #101 13800001111",
                                                   "fill #102 secret1", "fill #103 secret1",
                                                   "fill #104 246810",  "tap 下一步"};
    const auto then = [](std::vector<std::string> steps, const std::vector<std::string>& more) {
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    const auto toTags = then(registration, {"fill #101 小张", "tap 下一步", "tap registerAvatar",
                                            "tap 从相册中选择", picture, "tap 下一步"});
    const std::vector<std::string> settings = {"tap 我", "tap 设置"};
    const std::vector<std::string> video = {"tap 技术流", "tap 车外圆的进刀与退刀"};
    const std::vector<std::string> post = {"tap 机械圈", "tap 车M24×2外螺纹，进刀方法对比"};
    const std::vector<std::string> videoSearch = {"tap 技术流", "tap searchIcon"};
    const std::vector<std::string> postSearch = {"tap 机械圈", "tap searchIcon"};
    const std::vector<std::string> uploads = {"open UserUploadVideoViewController"};
    static const std::vector<Drive> kDrives = {
        {&p::login::kRegister,
         false,
         {"tap 注册", "registration-tags", "tap 数控车床", "tap 完成"}},
        {&p::login::kSignIn, false, signIn},
        {&p::login::kQQSignIn,
         false,
         {"tap 登录", "qq ok QQOPENID0001 车工小张 http://127.0.0.1:9/a.png", "tap QQ登录"}},
        {&p::user::kChangePhone, true,
         then(settings, {"tap 更换", "fill #101 13912345678", "fill #102 tornivo123",
                         "fill #103 13600002222", "tap 获取", "fill #104 123456", "tap 确认更换"})},
        {&p::user::kChangeAvatar, true, then(settings, {"tap 头像", "tap 从相册中选择", picture})},
        {&p::user::kChangeNickName, true, then(settings, {"fill #301 车工老李", "type \\n"})},
        {&p::user::kChangeSex, true, then(settings, {"tap 女"})},
        {&p::user::kFollowUser, true, {"tap 机械圈", "tap 螺纹王师傅", "tap + 追随"}},
        {&p::user::kFollowers, true, {"tap 我", "tap 追随"}},
        {&p::user::kResetPassword,
         false,
         {"tap 登录", "tap 忘记密码?", "fill #101 13912345678", "fill #102 newpass1",
          "fill #103 135790", "tap 重  置"}},
        {&p::user::kCentreRecord, true, {"tap 我"}},
        {&p::user::kRecentViews, true, {"tap 我", "tap 最近记录"}},
        {&p::user::kSubscribedUploaders, true, {"tap 技术流", "tap 订阅"}},
        {&p::user::kVideoMessages, true, {"tap messageIcon"}},
        {&p::user::kPostMessages, true, {"tap messageIcon"}},
        {&p::user::kRegisterPush, false, signIn},
        {&p::user::kDeleteRecentViews,
         true,
         {"tap 我", "tap 最近记录", "tap 编辑", "tap 全选", "tap 删除"}},
        {&p::user::kShareProgram,
         true,
         {"tap exchange", "tap 公制蜗杆", "fill #101 1", "tap 换行",    "type 20",  "tap 换行",
          "type 0.6",     "tap 换行",     "type 5",      "tap 换行",    "type -20", "tap 换行",
          "type 1",       "tap 换行",     "type 2.2",    "tap 换行",    "type 0.5", "tap 换行",
          "swipe up",     "tap 生成代码", "tap 确定",    "tap 分享代码"}},
        {&p::video::kUpload, true,
         then(uploads,
              {"tap uploadVideoIcon", "tap 本地视频", movie, "fill #601 车外圆",
               "fill #602 一刀到底", "tap 视频分类", "tap 数控车床", "tap 完成", "tap 上传"}),
         "", true},
        {&p::video::kDeleteUploads, true, then(uploads, {"swipe left 车外圆", "tap 删除"})},
        {&p::video::kUserVideos, true, uploads},
        {&p::video::kRecommended, true, {"tap 技术流"}},
        {&p::video::kCategory, true, {"tap 技术流", "tap 更多#1"}},
        {&p::video::kToggleSubscription, true, then(video, {"tap 订阅"})},
        {&p::video::kAddFavourite, true, then(video, {"tap video_star"})},
        {&p::video::kDetail, true, video},
        {&p::video::kComment, true,
         then(video, {"tap video_comment", "fill #401 好视频", "tap 发送"})},
        {&p::video::kReply, true,
         then(video, {"tap video_comment", "tap 进刀很稳", "fill #401 谢谢", "tap 发送"})},
        {&p::video::kComments, true, then(video, {"tap video_comment"})},
        {&p::video::kFavourites, true, {"tap 我", "tap 我的收藏"}},
        {&p::video::kRemoveFavourites, true, then(video, {"tap 收藏", "tap 收藏"})},
        {&p::video::kSaveKeyword, true, then(videoSearch, {"fill #700 车", "type \\n"})},
        {&p::video::kKeywords, true, videoSearch},
        {&p::video::kClearKeywords, true, then(videoSearch, {"tap 清空"})},
        {&p::video::kSearch, true, then(videoSearch, {"fill #700 车", "type \\n"})},
        {&p::article::kPublish,
         true,
         {"tap 机械圈", "tap newBBS", "fill #1 车床导轨的保养", "fill #2 每天下班前擦净导轨并加油",
          "tap #选择分类#", "tap 数控车床", "tap 确定", "tap 发布"}},
        {&p::article::kDelete,
         true,
         {"tap 我", "tap 我的帖子", "swipe left 车床导轨的保养", "tap 删除"}},
        {&p::article::kComment, true, then(post, {"fill #900 学到了", "tap 发送"})},
        {&p::article::kReply, true,
         then(post,
              {"swipe up", "tap \"老车工 回复 车工老李:同意\"", "fill #900 好的", "tap 发送"})},
        {&p::article::kDetail, true, post},
        {&p::article::kStarPost, true, {"tap 机械圈", "tap #1001"}},
        {&p::article::kStarOrDeleteComment, true, then(post, {"swipe up", "tap commentStar"})},
        {&p::article::kRecommended, true, {"tap 机械圈"}},
        {&p::article::kFollowPost, true, {"tap 机械圈", "tap bbsConcern"}},
        {&p::article::kFollowed, true, {"tap 机械圈", "tap 关注"}},
        {&p::article::kSaveKeyword, true, then(postSearch, {"fill #700 螺纹", "type \\n"})},
        {&p::article::kKeywords, true, postSearch},
        {&p::article::kClearKeywords, true, then(postSearch, {"tap 清空"})},
        {&p::article::kSearch, true, then(postSearch, {"fill #700 螺纹", "type \\n"})},
        {&p::article::kFavourites, true, {"tap 我", "tap 我的收藏"}},
        {&p::article::kCollect, true, then(post, {"swipe up", "tap commentCollect"})},
        {&p::article::kUncollect, true,
         then(post, {"swipe up", "tap commentCollect", "tap commentCollectSelected"})},
        {&p::article::kUserPosts, true, {"tap 我", "tap 我的帖子"}},
        {&p::article::kUserComments, true, {"tap 我", "tap 我的评论"}},
        {&p::article::kReport, true, then(post, {"tap shareiMG", "tap 举报"})},
        {&p::issue::kTags, false, toTags},
        {&p::issue::kSaveUserTags, true, {"tap 我", "tap arrowImg", "tap 普通车床", "tap 确定"}},
        {&p::manage::kBanner, true, {"tap 机械圈"}},
        {&p::message_code::kSend, false, {"tap 注册", "fill #101 13800001111", "tap 获取"}},
        {&p::message_code::kCheck, false, registration},
        {&p::feedback::kSend, true,
         then(settings, {"tap 吐槽信箱", "fill #101 车床异响怎么查", "tap 提交"})},
    };
    return kDrives;
}

// The table names every operation of the protocol table, once.
TEST(ReplyShapesTable, EveryOperationIsDriven) {
    for (const auto* operation : p::kOperations) {
        size_t count = 0;
        for (const auto& drive : drives()) {
            count += drive.operation == operation;
        }
        EXPECT_EQ(count, 1u) << nameOf(*operation);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, ReplyShapes, ::testing::ValuesIn(drives()),
                         [](const ::testing::TestParamInfo<Drive>& drive) {
                             return nameOf(*drive.param.operation);
                         });

}  // namespace
