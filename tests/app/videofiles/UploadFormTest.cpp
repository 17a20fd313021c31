// The upload form: the export and the cover when it opens, the checks before a send, the
// description's limit, the multipart request part by part, the reply rules (only "code" 200
// closes the form; every other end says why and keeps it), the send waiting for the export,
// network changes during an upload, which files it removes and when, and the draft a forced
// sign-out or a form left during a failed upload leaves.
#include "video/UserFillInVideoMessageViewController.h"

#include "CacheFiles.h"
#include "app/BasisNavigationController.h"
#include "app/video/VideoScreens.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/MediaTestSupport.h"
#include "platform/media/MovieInfo.h"
#include "platform/net/Reachability.h"
#include "store/Drafts.h"
#include "store/Notifications.h"
#include "support/TempHome.h"

namespace videofiles_test {
namespace {

using testing::ElementsAre;
using testing::Pair;

const media::DemoMovieParameters kUploadMovie{
    .width = 96, .height = 64, .seconds = 2.0, .frameRate = 10};
// A camera's movie that MP4 cannot take as it is: the export re-encodes it.
const media::DemoMovieParameters kCameraMovie{.width = 96,
                                              .height = 64,
                                              .seconds = 2.0,
                                              .frameRate = 10,
                                              .format = media::DemoFormat::CameraAvi};

struct FormListener : FillInVideoDelegate {
    void uploadVideoDone() override { ++done; }
    int done = 0;
};

class UploadForm : public video_test::VideoScreens {
  protected:
    UploadForm() { core::UserDefaults::standard().setObject("code-7", "accesscode"); }

    // A movie as the picker leaves it: a copy in the app's temporary folder.
    std::filesystem::path pickedMovie(const media::DemoMovieParameters& demo = kUploadMovie) {
        const auto path = svc::ImagePickerController::temporaryDirectory() / "movie-1.mp4";
        writeFile(path, media_testing::demoMovieBytes(demo));
        return path;
    }
    // The form presented over the "我" tab, as the list presents it; the export runs to its end
    // unless `waitForExport` is false.
    std::shared_ptr<UserFillInVideoMessageViewController> present(
        const std::filesystem::path& movie, bool waitForExport = true) {
        tabs = showCentreTab();
        auto form = ui::make<UserFillInVideoMessageViewController>();
        form->setDelegate(listener);
        form->setLocalVideoPath(movie.string());
        stack(*tabs, 3)->topViewController()->presentViewController(
            ui::make<BasisNavigationController>(form), false);
        if (waitForExport) {
            harness.runFor(0.5);
            EXPECT_TRUE(harness.runUntil([&] {
                return form->exportState() !=
                       UserFillInVideoMessageViewController::ExportState::Exporting;
            }));
        }
        return form;
    }
    // Title, description and category as a person enters them.
    void fillIn(UserFillInVideoMessageViewController& form) {
        ASSERT_TRUE(person.fill(UserFillInVideoMessageViewController::kTitleFieldTag, "车外圆"));
        ASSERT_TRUE(person.fill(UserFillInVideoMessageViewController::kDescriptionTag, "一刀到底"));
        form.selectSkill(std::string("数控车床"), 4);
    }
    // A filled-in form whose upload has reached the server, which holds its reply.
    std::shared_ptr<UserFillInVideoMessageViewController> uploadHeld(
        const std::filesystem::path& movie) {
        auto form = present(movie);
        server().answer<protocol::video::kUpload>({}, testing_support::kHeld);
        fillIn(*form);
        EXPECT_TRUE(person.tap("上传"));
        EXPECT_TRUE(server().waitForHeld(1));
        return form;
    }
    std::vector<testing_support::RecordedRequest> uploads() const { return sent("Video.php", 1); }
    // Whether the form is still the screen shown.
    bool formShown() const { return shows("nav \"完善视频信息\""); }
    // The form as a person left it: the title, description and category they entered.
    void expectFieldsKept(const UserFillInVideoMessageViewController& form) {
        EXPECT_EQ(form.videoTitleTF()->text(), "车外圆");
        EXPECT_EQ(form.videoDescTextView()->text(), "一刀到底");
        EXPECT_EQ(form.skillTextField()->text(), "数控车床");
        EXPECT_EQ(form.skid(), 4);
        EXPECT_TRUE(form.uploadBtn()->isEnabled());
        EXPECT_EQ(form.uploadBtn()->currentTitle(), "上传");
    }
    // Whether the screen shows the text now (without waiting for it).
    bool shows(const std::string& text) const {
        return person.screen().find(text) != std::string::npos;
    }

    testing_support::TempDir temp;
    std::shared_ptr<BasisTabBarController> tabs;
    std::shared_ptr<FormListener> listener = std::make_shared<FormListener>();
};

TEST_F(UploadForm, OpeningExportsTheMovieShowsAFrameAndKeepsThePickedFile) {
    const auto movie = pickedMovie(kCameraMovie);
    auto form = present(movie);
    EXPECT_EQ(form->title(), "完善视频信息");
    EXPECT_EQ(form->AnalyticsKeyWordsText(), "上传视频-填写视频信息");
    ASSERT_EQ(form->exportState(), UserFillInVideoMessageViewController::ExportState::Done);
    // The bytes are an MP4 of the movie, and the file they came from is gone.
    const auto copy = temp.path() / "sent.mp4";
    writeFile(copy, form->videoData());
    const auto info = media::probeMovie(copy.string());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->container.substr(0, 3), "mov");
    EXPECT_NEAR(info->duration, 2.0, 0.2);
    EXPECT_FALSE(std::filesystem::exists(UserFillInVideoMessageViewController::mp4FilePath()));
    EXPECT_TRUE(std::filesystem::exists(movie)) << "kept until an upload succeeds";
    const auto cover = form->videoFirstVideoImage()->image();
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->pixelWidth(), 96);
    EXPECT_EQ(cover->pixelHeight(), 64);
    EXPECT_TRUE(form->videoTitleTF()->isFirstResponder());
    EXPECT_EQ(form->wordNumberLabel()->text(), "40");
}

TEST_F(UploadForm, TheChecksRunInTheirOrderAndKeepTheFormOpen) {
    auto form = present(pickedMovie());
    const auto check = [&](const char* message) {
        ASSERT_TRUE(person.tap("上传"));
        EXPECT_TRUE(person.expect("alert \"" + std::string(message) + "\""));
        ASSERT_TRUE(person.tap("确定"));
        EXPECT_TRUE(form->uploadBtn()->isEnabled());
        EXPECT_TRUE(person.expect("完善视频信息"));
    };
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    check("没有网络!");
    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWiFi);
    check("请填写视频名称!");
    // 61 units (an emoji is two) is past the server's limit; 60 is within it.
    ASSERT_TRUE(person.fill(UserFillInVideoMessageViewController::kTitleFieldTag,
                            std::string(59, 'x') + "🔩"));
    check("视频名称60字以内!");
    ASSERT_TRUE(person.fill(UserFillInVideoMessageViewController::kTitleFieldTag,
                            std::string(58, 'x') + "🔩"));
    check("请填写视频描述!");
    ASSERT_TRUE(person.fill(UserFillInVideoMessageViewController::kTitleFieldTag, "车外圆"));
    ASSERT_TRUE(person.fill(UserFillInVideoMessageViewController::kDescriptionTag, "一刀到底"));
    check("请选择视频的分类!");
    EXPECT_TRUE(uploads().empty());
    EXPECT_EQ(form->videoTitleTF()->text(), "车外圆") << "what was typed stays";
}

TEST_F(UploadForm, TheDescriptionTakesFortyUnitsAndCountsWhatIsLeft) {
    auto form = present(pickedMovie());
    auto& description = *form->videoDescTextView();
    ASSERT_TRUE(person.fill(UserFillInVideoMessageViewController::kDescriptionTag, "车刀的角度"));
    EXPECT_EQ(form->wordNumberLabel()->text(), "35");
    ASSERT_TRUE(person.type(std::string(35, 'a')));
    EXPECT_EQ(form->wordNumberLabel()->text(), "0");
    EXPECT_TRUE(person.type("b"));
    EXPECT_EQ(form->wordNumberLabel()->text(), "0") << "refused at 40";
    EXPECT_EQ(ui::characterCount(description.text()), 40u);
    ASSERT_TRUE(person.type("\b\b"));
    EXPECT_EQ(form->wordNumberLabel()->text(), "2");
    // A character outside the basic plane takes two units.
    ASSERT_TRUE(person.type("🔩"));
    EXPECT_EQ(form->wordNumberLabel()->text(), "0");
    EXPECT_TRUE(person.type("a"));
    EXPECT_EQ(form->wordNumberLabel()->text(), "0");

    // A paste goes in and is cut to 40 units, never halving a character; into a full
    // description it changes nothing.
    ASSERT_TRUE(
        person.fill(UserFillInVideoMessageViewController::kDescriptionTag, std::string(37, 'p')));
    ASSERT_TRUE(person.execute("pasteboard 车🔩🔩"));
    ASSERT_TRUE(person.holdTag(UserFillInVideoMessageViewController::kDescriptionTag));
    ASSERT_TRUE(person.tap("粘贴"));
    EXPECT_EQ(description.text(), std::string(37, 'p') + "车🔩");
    EXPECT_EQ(form->wordNumberLabel()->text(), "0");
    ASSERT_TRUE(person.holdTag(UserFillInVideoMessageViewController::kDescriptionTag));
    ASSERT_TRUE(person.tap("粘贴"));
    EXPECT_EQ(description.text(), std::string(37, 'p') + "车🔩");

    // Text that got in by another way is cut to 40 units, never halving a character.
    description.setText(std::string(39, 'x') + "🔩🔩");
    form->textViewDidChange(description);
    EXPECT_EQ(description.text(), std::string(39, 'x'));
    description.setText(std::string(60, 'y'));
    form->textViewDidChange(description);
    EXPECT_EQ(description.text(), std::string(40, 'y'));
}

TEST_F(UploadForm, TheSendIsOneMultipartPostWithItsFieldsInOrderThenVideoAndCover) {
    const auto movie = pickedMovie();
    auto form = present(movie);
    // Held until the request is checked: the button stays off while the upload is under way.
    server().answer<protocol::video::kUpload>({}, testing_support::kHeld);
    fillIn(*form);
    std::weak_ptr<UserFillInVideoMessageViewController> gone = form;
    ASSERT_TRUE(person.tap("上传"));
    EXPECT_FALSE(form->uploadBtn()->isEnabled());
    EXPECT_TRUE(person.expect("button \"上传中...\" [disabled]"))
        << "the form waits with its fields";
    const std::string exported = form->videoData();
    form.reset();
    ASSERT_TRUE(waitForSent("Video.php", 1));
    const auto request = uploads()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/tornivoApp/api/Video.php");
    EXPECT_THAT(request.fields, ElementsAre(Pair("access_code", "code-7"), Pair("type", "1"),
                                            Pair("uId", "7"), Pair("vDescribe", "一刀到底"),
                                            Pair("vIsuId", "4"), Pair("vTitle", "车外圆")));
    ASSERT_EQ(request.files.size(), 2u);
    EXPECT_EQ(request.files[0].name, "video");
    EXPECT_EQ(request.files[0].fileName, "mp4");
    EXPECT_EQ(request.files[0].contentType, "mp4");
    EXPECT_TRUE(request.files[0].bytes == exported);
    EXPECT_EQ(request.files[1].name, "cover");
    EXPECT_EQ(request.files[1].fileName, "png");
    EXPECT_EQ(request.files[1].contentType, "image/png");
    const auto cover = ui::Image::decode(request.files[1].bytes);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->pixelWidth(), 96);
    ASSERT_TRUE(server().waitForHeld(1));
    server().releaseHeld();

    // "code" 200: done, the list hears of it, the picked movie goes, the form too.
    EXPECT_TRUE(person.expect("alert \"上传完成\""));
    EXPECT_EQ(listener->done, 1);
    EXPECT_FALSE(std::filesystem::exists(movie));
    ASSERT_TRUE(person.tap("确定"));
    harness.runFor(1);
    EXPECT_FALSE(formShown());
    EXPECT_TRUE(gone.expired()) << "nothing holds the form once its upload is over";
    EXPECT_EQ(core::NotificationCenter::defaultCenter().observerCount(
                  net::Reachability::kChangedNotification),
              0u);
}

// Whatever else ends the upload, the form stays with every field, its movie and its cover, says
// why where there is a text to say, and a second tap sends the same again.
TEST_F(UploadForm, OnlyCode200ClosesTheFormAndEveryOtherEndKeepsItAndSaysWhy) {
    struct Case {
        const char* name;
        testing_support::FakeReply reply;
        std::optional<std::string> alert;
    };
    Case cases[] = {
        {"refused", testing_support::FakeReply::json({{"code", 500}, {"msg", "FAIL"}}),
         "请求参数不正确"},
        {"over the quota",
         testing_support::FakeReply::json({{"code", 500}, {"msg", "QUOTA EXCEEDED"}}),
         "存储空间已用完,请删除部分上传后再试"},
        {"another code", testing_support::FakeReply::json({{"code", 503}, {"msg", "BUSY"}}),
         std::nullopt},
        {"not JSON", testing_support::FakeReply::raw("<html>", "text/html"), "连接错误!"},
        {"HTTP 500", testing_support::FakeReply::raw("", "text/html", 500), "连接错误!"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto movie = pickedMovie();
        auto form = present(movie);
        server().setReply<protocol::video::kUpload>(std::move(c.reply));
        fillIn(*form);
        const auto cover = form->videoFirstVideoImage()->image();
        const size_t before = uploads().size();
        ASSERT_TRUE(person.tap("上传"));
        ASSERT_TRUE(waitForSent("Video.php", 1, before + 1));
        ASSERT_TRUE(harness.runUntil([&] { return form->uploadBtn()->isEnabled(); }));
        if (c.alert) {
            EXPECT_TRUE(person.expect("alert \"" + *c.alert + "\""));
            ASSERT_TRUE(person.tap("确定"));
        }
        EXPECT_FALSE(shows("上传完成"));
        EXPECT_EQ(listener->done, 0);
        EXPECT_TRUE(formShown());
        expectFieldsKept(*form);
        EXPECT_EQ(form->videoFirstVideoImage()->image(), cover);
        EXPECT_TRUE(std::filesystem::exists(movie)) << "kept for another try";

        // Sent again as it was.
        server().answer<protocol::video::kUpload>();
        ASSERT_TRUE(person.tap("上传"));
        EXPECT_TRUE(person.expect("alert \"上传完成\""));
        ASSERT_EQ(uploads().size(), before + 2);
        EXPECT_EQ(uploads().back().fields, uploads()[before].fields);
        EXPECT_TRUE(uploads().back().files.at(0).bytes == uploads()[before].files.at(0).bytes);
        ASSERT_TRUE(person.tap("确定"));
        listener->done = 0;
        window.reset();
        harness.runFor(1);
    }
}

TEST_F(UploadForm, ASendBeforeTheExportEndsWaitsForIt) {
    auto form = present(pickedMovie(), false);
    ASSERT_EQ(form->exportState(), UserFillInVideoMessageViewController::ExportState::Exporting);
    server().answer<protocol::video::kUpload>();
    form->videoTitleTF()->setText("车外圆");
    form->videoDescTextView()->setText("一刀到底");
    form->selectSkill(std::string("数控车床"), 4);
    form->uploadVideoEvents();
    EXPECT_FALSE(form->isUploading()) << "not before the movie is ready";
    ASSERT_TRUE(waitForSent("Video.php", 1));
    EXPECT_FALSE(uploads()[0].files.at(0).bytes.empty());
    EXPECT_TRUE(person.expect("alert \"上传完成\""));
}

// Mobile data while the send waits for the export: the upload starts paused and sends nothing
// until Wi-Fi.
TEST_F(UploadForm, MobileDataBeforeTheUploadStartsHoldsAllOfItUntilWiFi) {
    auto form = present(pickedMovie(), false);
    server().answer<protocol::video::kUpload>();
    form->videoTitleTF()->setText("车外圆");
    form->videoDescTextView()->setText("一刀到底");
    form->selectSkill(std::string("数控车床"), 4);
    form->uploadVideoEvents();
    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWWAN);
    harness.runFor(0.5);
    ASSERT_TRUE(harness.runUntil([&] { return form->isUploading(); }));
    EXPECT_TRUE(form->isUploadSuspended());
    ASSERT_TRUE(harness.runUntilQuiet(server(), 1));  // the upload, paused
    EXPECT_EQ(uploads().size(), 0u) << "nothing over mobile data";

    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWiFi);
    EXPECT_TRUE(person.expect("alert \"上传完成\""));
    EXPECT_EQ(uploads().size(), 1u);
}

TEST_F(UploadForm, MobileDataPausesTheUploadAndWiFiResumesTheSameRequest) {
    const auto movie = pickedMovie();
    auto form = uploadHeld(movie);
    auto& network = net::Reachability::shared();
    network.setStatus(net::NetworkStatus::ReachableViaWWAN);
    EXPECT_TRUE(form->isUploadSuspended());
    EXPECT_TRUE(form->isUploading());
    server().releaseHeld();
    settle();
    EXPECT_FALSE(shows("上传完成")) << "a paused transfer takes in nothing";
    network.setStatus(net::NetworkStatus::ReachableViaWiFi);
    EXPECT_FALSE(form->isUploadSuspended());
    EXPECT_TRUE(person.expect("alert \"上传完成\""));
    EXPECT_EQ(uploads().size(), 1u) << "resumed, never sent again";
    EXPECT_EQ(listener->done, 1);
    EXPECT_FALSE(std::filesystem::exists(movie));
    ASSERT_TRUE(person.tap("确定"));
}

TEST_F(UploadForm, LosingTheNetworkWarnsAndTheUploadEndsByItself) {
    const auto movie = pickedMovie();
    auto form = uploadHeld(movie);
    std::weak_ptr<UserFillInVideoMessageViewController> gone = form;
    net::Reachability::shared().setStatus(net::NetworkStatus::NotReachable);
    EXPECT_TRUE(person.expect("alert \"没有网络!\""));
    EXPECT_TRUE(form->isUploading());
    EXPECT_FALSE(form->uploadBtn()->isEnabled());
    ASSERT_TRUE(person.tap("确定"));
    form.reset();
    server().releaseHeld();
    EXPECT_TRUE(person.expect("alert \"上传完成\""));
    EXPECT_EQ(uploads().size(), 1u);
    EXPECT_EQ(listener->done, 1);
    ASSERT_TRUE(person.tap("确定"));
    harness.runFor(1);
    EXPECT_TRUE(gone.expired());
}

TEST_F(UploadForm, AnUploadNeverResumedEndsAtItsTimeOutAndSaysSo) {
    const auto movie = pickedMovie();
    auto form = uploadHeld(movie);
    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWWAN);
    harness.runFor(UserFillInVideoMessageViewController::kUploadTimeoutSeconds - 1);
    EXPECT_FALSE(form->uploadBtn()->isEnabled()) << "a paused upload still waits for Wi-Fi";
    harness.runFor(2);
    EXPECT_TRUE(person.expect("alert \"连接错误!\""));
    ASSERT_TRUE(person.tap("确定"));
    expectFieldsKept(*form);
    EXPECT_TRUE(std::filesystem::exists(movie));
    EXPECT_EQ(listener->done, 0);
    EXPECT_EQ(uploads().size(), 1u);
}

TEST_F(UploadForm, AMovieOutsideTheAppsFoldersIsNeverRemoved) {
    testing_support::TempDir elsewhere;
    const auto movie = elsewhere.path() / "mine.mp4";
    writeFile(movie, media_testing::demoMovieBytes(kUploadMovie));
    auto form = present(movie);
    server().answer<protocol::video::kUpload>();
    fillIn(*form);
    ASSERT_TRUE(person.tap("上传"));
    EXPECT_TRUE(person.expect("alert \"上传完成\""));
    EXPECT_TRUE(std::filesystem::exists(movie));
}

TEST_F(UploadForm, TheCoverPickerChecksTheCameraForBothButtons) {
    svc::Camera::shared().setAvailable(true);
    svc::Camera::shared().setAuthorizationStatus(svc::Camera::Authorization::Denied);
    auto form = present(pickedMovie());
    for (const char* button : {"拍照上传", "从相册中选择"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(person.tap("更换封面"));
        EXPECT_TRUE(person.expect("设置头像"));
        ASSERT_TRUE(person.tap(button));
        EXPECT_TRUE(person.expect("alert \"提示\""));
        ASSERT_TRUE(person.tap("确定"));
    }
    // Allowed: a photo becomes the cover, reduced.
    svc::Camera::shared().setAuthorizationStatus(svc::Camera::Authorization::Authorized);
    const auto photo = temp.path() / "cover.png";
    const auto picture = ui::Image::filled({1200, 900}, ui::Color::rgb(200, 120, 40));
    const auto png = picture->pngData();
    writeFile(photo, std::string(png.begin(), png.end()));
    ASSERT_TRUE(person.tap("更换封面"));
    ASSERT_TRUE(person.tap("从相册中选择"));
    ASSERT_TRUE(person.execute("pick " + photo.string()));
    harness.runFor(1);
    const auto cover = form->videoFirstVideoImage()->image();
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->size().width, 480);
    svc::Camera::shared().reset();
}

// The picked movie lives as long as the form's work: leaving the form removes it, and a send
// still waiting for the export is given up with it (nothing is sent).
TEST_F(UploadForm, LeavingTheFormRemovesThePickedMovieAndASendNotYetUnderWay) {
    const auto movie = pickedMovie();
    present(movie);
    ASSERT_TRUE(person.execute("back"));
    harness.runFor(1);
    EXPECT_FALSE(formShown());
    EXPECT_FALSE(std::filesystem::exists(movie));

    const auto second = pickedMovie();
    auto form = present(second, false);
    server().answer<protocol::video::kUpload>();
    form->videoTitleTF()->setText("车外圆");
    form->videoDescTextView()->setText("一刀到底");
    form->selectSkill(std::string("数控车床"), 4);
    form->uploadVideoEvents();
    ASSERT_TRUE(form->isSending());
    form->goBack();
    form.reset();
    harness.runFor(2);
    EXPECT_TRUE(uploads().empty());
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_FALSE(drafts::find(drafts::kVideo, "7"));
}

// A form left while its upload runs hears how it ended: taken, it says so and the movie goes;
// not taken, it says why and its work becomes the user's draft, which a new form starts from.
TEST_F(UploadForm, AFormLeftDuringItsUploadKeepsItsWorkWhenTheServerDidNotTakeIt) {
    const auto taken = pickedMovie();
    auto form = uploadHeld(taken);
    ASSERT_TRUE(person.execute("back"));
    EXPECT_FALSE(formShown());
    form.reset();
    server().releaseHeld();
    EXPECT_TRUE(person.expect("alert \"上传完成\""));
    ASSERT_TRUE(person.tap("确定"));
    EXPECT_EQ(listener->done, 1);
    EXPECT_FALSE(std::filesystem::exists(taken));
    EXPECT_FALSE(UserFillInVideoMessageViewController::hasDraft());

    const auto refused = pickedMovie();
    const std::string movieBytes = *core::readFile(refused);
    server().setReply<protocol::video::kUpload>(
        testing_support::FakeReply::json({{"code", 500}, {"msg", "FAIL"}}).held());
    form = present(refused);
    fillIn(*form);
    const auto cover = form->videoFirstVideoImage()->image();
    ASSERT_TRUE(person.tap("上传"));
    ASSERT_TRUE(server().waitForHeld(1));
    ASSERT_TRUE(person.execute("back"));
    std::weak_ptr<UserFillInVideoMessageViewController> gone = form;
    form.reset();
    server().releaseHeld();
    EXPECT_TRUE(person.expect("alert \"请求参数不正确\""));
    ASSERT_TRUE(person.tap("确定"));
    harness.runFor(1);
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(std::filesystem::exists(refused)) << "moved into the draft";
    ASSERT_TRUE(UserFillInVideoMessageViewController::hasDraft());

    // The draft back in a form: every field, the cover, the movie in the picker's folder.
    form = UserFillInVideoMessageViewController::fromDraft();
    ASSERT_TRUE(form);
    EXPECT_FALSE(UserFillInVideoMessageViewController::hasDraft()) << "the form's now";
    const std::filesystem::path restored = form->localVideoPath();
    EXPECT_EQ(restored.parent_path(), svc::ImagePickerController::temporaryDirectory());
    EXPECT_TRUE(*core::readFile(restored) == movieBytes);
    form->setDelegate(listener);
    stack(*tabs, 3)->topViewController()->presentViewController(
        ui::make<BasisNavigationController>(form), false);
    ASSERT_TRUE(harness.runUntil([&] {
        return form->exportState() != UserFillInVideoMessageViewController::ExportState::Exporting;
    }));
    expectFieldsKept(*form);
    const auto shown = form->videoFirstVideoImage()->image();
    ASSERT_TRUE(shown && cover);
    EXPECT_EQ(shown->pixelWidth(), cover->pixelWidth());
    EXPECT_EQ(shown->pixelAt(10, 10), cover->pixelAt(10, 10));
    server().answer<protocol::video::kUpload>();
    ASSERT_TRUE(person.tap("上传"));
    EXPECT_TRUE(person.expect("alert \"上传完成\""));
    EXPECT_EQ(uploads().back().fields, uploads()[1].fields);
    EXPECT_FALSE(std::filesystem::exists(restored));
}

// The account signed in on another phone: the upload's 501 is the forced sign-out, and the form's
// title, description, category, cover and movie are kept as that user's draft, as they are when
// another request brings the sign-out while the form is open.
TEST_F(UploadForm, AForcedSignOutKeepsTheFormsWorkAsTheUsersDraft) {
    const auto movie = pickedMovie();
    auto form = present(movie);
    fillIn(*form);
    server().setReply<protocol::video::kUpload>(
        testing_support::FakeReply::json({{"code", 501}, {"msg", "SIGNED IN ELSEWHERE"}}));
    ASSERT_TRUE(person.tap("上传"));
    EXPECT_TRUE(person.expect("alert \"你的账号在别处登录,你已经被迫下线\""));
    EXPECT_FALSE(UserInfo::shareInstance().checkLogin());
    EXPECT_EQ(listener->done, 0);
    EXPECT_FALSE(std::filesystem::exists(movie));
    const auto draft = drafts::find(drafts::kVideo, "7");
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->fields["title"], "车外圆");
    EXPECT_EQ(draft->fields["description"], "一刀到底");
    EXPECT_EQ(draft->fields["category"], "数控车床");
    EXPECT_EQ(draft->fields["categoryId"], 4);
    EXPECT_TRUE(draft->file("movie.mp4"));
    EXPECT_TRUE(draft->file("cover.png"));
    ASSERT_TRUE(person.tap("确定"));
    window.reset();
    form.reset();
    harness.runFor(1);
    EXPECT_TRUE(draft->file("movie.mp4")) << "the form's end leaves the draft's movie";

    // Only its own user gets it back.
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate({{"userId", "8"}}, false));
    EXPECT_FALSE(UserFillInVideoMessageViewController::hasDraft());
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate(shell_test::kSignedInUser, false));
    EXPECT_TRUE(UserFillInVideoMessageViewController::hasDraft());

    // Open, the form keeps its work the same way when another request signs the user out.
    auto open = present(pickedMovie());
    open->videoTitleTF()->setText("刃磨");
    core::NotificationCenter::defaultCenter().post(notifications::kForcedSignOut);
    const auto replaced = drafts::find(drafts::kVideo, "7");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->fields["title"], "刃磨");
}

// A file that cannot be made into an MP4 is told as soon as the export gives up, with the form
// still there; a send then says the same and sends nothing.
TEST_F(UploadForm, AnExportThatFailsIsToldAtOnceAndNothingIsSent) {
    const auto notes = svc::ImagePickerController::temporaryDirectory() / "notes-1.mp4";
    writeFile(notes, "not a movie at all");
    auto form = present(notes);
    EXPECT_EQ(form->exportState(), UserFillInVideoMessageViewController::ExportState::Failed);
    EXPECT_TRUE(person.expect("alert \"视频导出失败,请重新选择视频\""));
    ASSERT_TRUE(person.tap("确定"));
    fillIn(*form);
    ASSERT_TRUE(person.tap("上传"));
    EXPECT_TRUE(person.expect("alert \"视频导出失败,请重新选择视频\""));
    ASSERT_TRUE(person.tap("确定"));
    settle();
    EXPECT_TRUE(uploads().empty());
    EXPECT_TRUE(formShown());
}

}  // namespace
}  // namespace videofiles_test
