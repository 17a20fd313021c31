// The settings screen: its rows, the in-place changes, the screens it opens and the sign-out.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "account/ForgetPwdViewController.h"
#include "account/SelectActionViewController.h"
#include "account/UserAboutMeViewController.h"
#include "account/UserFeedbackViewController.h"
#include "account/UserFixPhoneViewController.h"
#include "app/account/SettingsScreens.h"
#include "base/BasisWebViewController.h"
#include "base/Pubilc.h"
#include "platform/core/Files.h"
#include "platform/services/Analytics.h"
#include "platform/services/ImageCache.h"
#include "platform/services/ImagePicker.h"
#include "platform/services/KeyboardManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "store/PYDBManage.h"

namespace {

using account_test::FakeReply;
using account_test::Fields;
using account_test::kQQUserRecord;
using account_test::kUserRecord;
using account_test::SettingsScreens;
using testing::ElementsAreArray;
using testing::UnorderedElementsAreArray;

// The refusal reply used throughout; the screens show it as "请求参数不正确".
const nlohmann::json kFail = {{"code", 500}, {"msg", "FAIL"}};

// The texts of the table's rows, in order.
std::vector<std::string> rowTexts(const std::string& screen) {
    // Finds each "\nrow \"" and takes the text up to the next quote, so "\nrow \"头像\" ..." gives
    // "头像". Adding 6 skips the marker's six characters.
    std::vector<std::string> rows;
    size_t at = 0;
    while ((at = screen.find("\nrow \"", at)) != std::string::npos) {
        at += 6;
        rows.push_back(screen.substr(at, screen.find('"', at) - at));
    }
    return rows;
}

// Every test starts with the settings opened for kUserRecord by the member initializer.
class Settings : public SettingsScreens {
  protected:
    std::shared_ptr<UserSettingViewController> settings = openSettings();

    using Colours = std::pair<std::optional<ui::Color>, std::optional<ui::Color>>;
    // The background colours of the woman's and the man's button.
    Colours sexColours() const {
        // Returns the two sex buttons' background colours, woman first.
        const auto& cell = settings->sexCell();
        return {cell->setting_woManBtn()->backgroundColor(),
                cell->setting_ManBtn()->backgroundColor()};
    }
    // Selected is "FF3344" for the woman and "0EBAF4" for the man; "B0BEC5" is the unselected
    // grey.
    static Colours colours(const char* woman, const char* man) {
        return {Pubilc::colorWithHexString(woman), Pubilc::colorWithHexString(man)};
    }
};

// kUserRecord gives eleven rows, five in the first section. kQQUserRecord loses "手机号" and "修改密码",
// leaving nine.
TEST_F(Settings, APhoneAccountHasElevenRowsAndAQQAccountNine) {
    ASSERT_TRUE(settings);
    EXPECT_TRUE(ui::ClassRegistry::shared().isDirectBase("UserSettingViewController",
                                                         "BasisViewController"));
    EXPECT_TRUE(shows("nav \"设置\"")) << screen();
    const auto table = settings->userSetTable();
    EXPECT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(rowTexts(screen()),
              (std::vector<std::string>{"头像", "昵称", "性别", "手机号", "修改密码", "清理缓存",
                                        "吐槽信箱", "常见问题", "关于我们", "当前版本",
                                        "在App Store上对Tornivo评分"}));
    EXPECT_TRUE(shows("row \"手机号\" \"13912345678\"")) << screen();
    EXPECT_TRUE(shows("row \"当前版本\" \"V1.0.0\"")) << screen();
    EXPECT_TRUE(shows("field #301 \"老王\"")) << screen();
    EXPECT_TRUE(shows("button #202 \"男\" [selected]")) << screen();
    // The footer's button comes into view by scrolling.
    ASSERT_TRUE(person.swipe(driver::SwipeDirection::Up));
    EXPECT_TRUE(shows("button \"退出登录\"")) << screen();

    // The pop comes before the second openSettings, which launches the app again with the other
    // record.
    navigation->popViewController(false);
    harness.runFor(0.5);
    settings = openSettings(kQQUserRecord);
    ASSERT_TRUE(settings);
    EXPECT_EQ(rowTexts(screen()),
              (std::vector<std::string>{"头像", "昵称", "性别", "清理缓存", "吐槽信箱", "常见问题",
                                        "关于我们", "当前版本", "在App Store上对Tornivo评分"}));
    EXPECT_TRUE(shows("field #301 \"QQ车友\"")) << screen();
    EXPECT_TRUE(shows("button #201 \"女\" [selected]")) << screen();
}

TEST_F(Settings, ItNamesItsPageAndKeepsTheKeyboardManagerOff) {
    ASSERT_TRUE(settings);
    auto& analytics = svc::Analytics::shared();
    // The last page-begin event is the settings page.
    const auto pages = analytics.pages(svc::Analytics::Event::Kind::PageBegin);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.back(), "设置");
    // The keyboard manager is off on the settings and stays off after another screen opens.
    EXPECT_FALSE(svc::KeyboardManager::shared().isEnabled());
    ASSERT_TRUE(person.tap("关于我们"));
    EXPECT_FALSE(svc::KeyboardManager::shared().isEnabled());
}

TEST_F(Settings, TheNicknameIsSentOnTheDoneKeyOnly) {
    ASSERT_TRUE(settings);
    server.answer<protocol::user::kChangeNickName>();
    int changes = 0;
    const auto observer = core::NotificationCenter::defaultCenter().addObserver(
        UserInfo::kChangeUserData, [&changes](const core::Notification&) { ++changes; });

    // A tap elsewhere ends the typing without saving it.
    ASSERT_TRUE(person.fill(SettingNNameTableCell::kFieldTag, "小李"));
    ASSERT_TRUE(person.tap("清理缓存"));
    closeAlert();
    idle();
    EXPECT_EQ(server.requestCount(), 0u);

    // Another return key sends nothing.
    settings->nickNameCell()->fixNickNameTF()->setReturnKeyType(ui::ReturnKeyType::Next);
    ASSERT_TRUE(person.fill(SettingNNameTableCell::kFieldTag, "小李"));
    ASSERT_TRUE(person.type("\n"));
    idle();
    EXPECT_EQ(server.requestCount(), 0u);

    settings->nickNameCell()->fixNickNameTF()->setReturnKeyType(ui::ReturnKeyType::Done);
    ASSERT_TRUE(person.fill(SettingNNameTableCell::kFieldTag, "小李"));
    ASSERT_TRUE(person.type("\n"));
    ASSERT_TRUE(sent(1));
    // The nickname request has type 2 with the id and the new name. On success the stored name
    // changes and one notification is posted.
    EXPECT_THAT(server.lastRequest().fields,
                UnorderedElementsAreArray(Fields{
                    {"access_code", "a1b2c3"}, {"type", "2"}, {"uId", "42"}, {"uName", "小李"}}));
    EXPECT_EQ(UserInfo::shareInstance().uName(), "小李");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(alertTitle(), std::nullopt);
    EXPECT_TRUE(shows("field #301 \"小李\"")) << screen();

    // An empty or blank name is asked for and not sent.
    for (const char* blank : {"", "   "}) {
        ASSERT_TRUE(person.fill(SettingNNameTableCell::kFieldTag, blank));
        ASSERT_TRUE(person.type("\n"));
        EXPECT_EQ(alertTitle(), "请填写您的昵称");
        closeAlert();
    }
    idle();
    EXPECT_EQ(server.requestCount(), 1u);

    // A name past the server's 20 characters is told before anything is sent, and stays.
    ASSERT_TRUE(person.fill(SettingNNameTableCell::kFieldTag,
                            "名字太长了名字太长了名字太长了名字太长了名"));
    ASSERT_TRUE(person.type("\n"));
    EXPECT_EQ(alertTitle(), "昵称20字以内!");
    closeAlert();
    idle();
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(shows("field #301 \"名字太长了")) << screen();

    // A refusal keeps the stored name and leaves the typed text.
    server.setReply<protocol::user::kChangeNickName>(FakeReply::json(kFail));
    // Exactly 20 characters pass the local check and are sent. The refusal keeps the stored "小李"
    // and sends no notification.
    ASSERT_TRUE(
        person.fill(SettingNNameTableCell::kFieldTag, "名字刚好二十个字名字刚好二十个字名字刚好"));
    ASSERT_TRUE(person.type("\n"));
    ASSERT_TRUE(sent(2));
    EXPECT_EQ(alertTitle(), "请求参数不正确");
    EXPECT_EQ(UserInfo::shareInstance().uName(), "小李");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(shows("field #301 \"名字刚好")) << screen();
}

TEST_F(Settings, TheOtherSexIsSentAndColouredOnlyAfterSuccess) {
    ASSERT_TRUE(settings);
    // The stored sex (a man) is coloured at once.
    EXPECT_EQ(sexColours(), colours("B0BEC5", "0EBAF4"));
    // Tapping the sex already stored sends nothing.
    ASSERT_TRUE(person.tap("男"));
    idle();
    EXPECT_EQ(server.requestCount(), 0u);

    // kHeld holds the reply, so the state can be read while the request is in flight.
    server.answer<protocol::user::kChangeSex>({}, account_test::kHeld);
    ASSERT_TRUE(person.tap("女"));
    ASSERT_TRUE(server.waitForHeld(1));
    harness.runFor(0.5);
    // While the reply is held, neither the colours nor the stored sex change.
    EXPECT_EQ(sexColours(), colours("B0BEC5", "0EBAF4"));
    EXPECT_EQ(UserInfo::shareInstance().uSex(), "男");
    server.releaseHeld();
    ASSERT_TRUE(sent(1));
    EXPECT_THAT(server.lastRequest().fields,
                UnorderedElementsAreArray(Fields{
                    {"access_code", "a1b2c3"}, {"type", "3"}, {"uId", "42"}, {"uSex", "0"}}));
    EXPECT_EQ(sexColours(), colours("FF3344", "B0BEC5"));
    EXPECT_EQ(UserInfo::shareInstance().uSex(), "女");
    EXPECT_EQ(UserInfo::shareInstance().uUserDict()->at("uSex"), 0);

    // A refusal changes neither the colours nor the stored sex.
    server.setReply<protocol::user::kChangeSex>(FakeReply::json(kFail));
    ASSERT_TRUE(person.tap("男"));
    ASSERT_TRUE(sent(2));
    EXPECT_EQ(server.lastRequest().field("uSex"), "1");
    EXPECT_EQ(alertTitle(), "请求参数不正确");
    EXPECT_EQ(sexColours(), colours("FF3344", "B0BEC5"));
    EXPECT_EQ(UserInfo::shareInstance().uSex(), "女");
    closeAlert();

    server.answer<protocol::user::kChangeSex>();
    ASSERT_TRUE(person.tap("男"));
    ASSERT_TRUE(sent(3));
    // A successful reply colours the man again and marks his button selected.
    EXPECT_EQ(sexColours(), colours("B0BEC5", "0EBAF4"));
    EXPECT_TRUE(shows("button #202 \"男\" [selected]")) << screen();
}

TEST_F(Settings, TheCameraIsOfferedOnlyWhereOneExists) {
    ASSERT_TRUE(settings);
    ASSERT_TRUE(person.tap("头像"));
    EXPECT_TRUE(shows("sheet \"设置头像\"\n  action \"从相册中选择\"\n  action \"取消\""))
        << screen();
    ASSERT_TRUE(person.tap("取消"));
    EXPECT_FALSE(settings->presentedViewController());

    svc::Camera::shared().setAvailable(true);
    ASSERT_TRUE(person.tap("头像"));
    EXPECT_TRUE(shows("action \"拍照上传\"")) << screen();
    ASSERT_TRUE(person.tap("拍照上传"));
    auto picker =
        std::dynamic_pointer_cast<svc::ImagePickerController>(settings->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), svc::ImagePickerController::SourceType::Camera);
    EXPECT_TRUE(picker->allowsEditing());
    // The camera picker allows editing and has a black bar tint.
    EXPECT_EQ(picker->barTintColor(), ui::Color::black());
}

TEST_F(Settings, ARefusedCameraShowsItsAlertForEitherChoice) {
    ASSERT_TRUE(settings);
    svc::Camera::shared().setAvailable(true);
    // With access refused, both choices show the same alert and present no picker.
    for (auto status :
         {svc::Camera::Authorization::Denied, svc::Camera::Authorization::Restricted}) {
        svc::Camera::shared().setAuthorizationStatus(status);
        for (const char* choice : {"从相册中选择", "拍照上传"}) {
            ASSERT_TRUE(person.tap("头像"));
            ASSERT_TRUE(person.tap(choice));
            const auto alerts = ui::Application::shared().alerts();
            ASSERT_EQ(alerts.size(), 1u) << choice;
            EXPECT_EQ(alerts.front()->title(), "提示");
            EXPECT_EQ(alerts.front()->message(), "无法访问相机,请到设置->Tornivo->相机检查权限");
            EXPECT_FALSE(settings->presentedViewController()) << choice;
            closeAlert();
        }
    }
}

TEST_F(Settings, APickedAvatarIsCompressedUploadedAndShownAfterSuccess) {
    ASSERT_TRUE(settings);
    const auto photo = harness.home() / "photo.png";
    ASSERT_TRUE(core::writeFileAtomically(photo, [] {
        // A 1200 by 4000 picture is sent at 240 by 800, one fifth on each side.
        const auto bytes = ui::Image::filled({1200, 4000}, ui::Color::rgb(90, 120, 150))->pngData();
        return std::string(bytes.begin(), bytes.end());
    }()));
    server.answer<protocol::user::kChangeAvatar>({.userIcon = "http://127.0.0.1:9/files/n.png"});

    ASSERT_TRUE(person.tap("头像"));
    ASSERT_TRUE(person.tap("从相册中选择"));
    auto picker =
        std::dynamic_pointer_cast<svc::ImagePickerController>(settings->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), svc::ImagePickerController::SourceType::PhotoLibrary);
    ASSERT_TRUE(person.execute("pick " + photo.string()));
    ASSERT_TRUE(sent(1));
    EXPECT_FALSE(settings->presentedViewController());

    const auto request = server.lastRequest();
    EXPECT_THAT(request.fields, UnorderedElementsAreArray(Fields{
                                    {"access_code", "a1b2c3"}, {"type", "1"}, {"uId", "42"}}));
    ASSERT_EQ(request.files.size(), 1u);
    EXPECT_EQ(request.files[0].name, "uIcon");
    EXPECT_EQ(request.files[0].fileName, "png");
    EXPECT_EQ(request.files[0].contentType, "image/png");
    const auto sentPicture = ui::Image::decode(request.files[0].bytes);
    ASSERT_TRUE(sentPicture);
    EXPECT_EQ(sentPicture->pixelWidth(), 240);
    EXPECT_EQ(sentPicture->pixelHeight(), 800);

    // The returned icon URL is stored, and the row shows the reduced picture, 240 wide.
    EXPECT_EQ(UserInfo::shareInstance().uAvatar(), "http://127.0.0.1:9/files/n.png");
    const auto shown = settings->avatarCell()->settingForAvatarimg()->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixelWidth(), 240);

    // A refusal shows its message and keeps the stored avatar.
    server.setReply<protocol::user::kChangeAvatar>(FakeReply::json(kFail));
    ASSERT_TRUE(person.tap("头像"));
    ASSERT_TRUE(person.tap("从相册中选择"));
    ASSERT_TRUE(person.execute("pick " + photo.string()));
    ASSERT_TRUE(sent(2));
    EXPECT_EQ(alertTitle(), "请求参数不正确");
    EXPECT_EQ(UserInfo::shareInstance().uAvatar(), "http://127.0.0.1:9/files/n.png");
}

// The avatar row is not built again after an upload: the picture sent shows, and the stored
// avatar still loading (a slow network) does not replace it when it arrives (for another view
// that shows it too, which keeps its download going).
TEST_F(Settings, TheAvatarSentStaysWhenTheOldOneArrivesLate) {
    ASSERT_TRUE(settings);
    const auto png = ui::Image::filled({40, 40}, ui::Color::black())->pngData();
    const std::string old(png.begin(), png.end());
    // The server sends half of the old picture and then stalls, so its download stays open.
    server.serveStalling("/old.png", old, old.size() / 2);
    const auto& avatar = settings->avatarCell()->settingForAvatarimg();
    svc::ImageCache::shared().setImage(avatar, server.url("/old.png"));
    const auto elsewhere = ui::make<ui::ImageView>();
    svc::ImageCache::shared().setImage(elsewhere, server.url("/old.png"));
    ASSERT_TRUE(server.waitForHeld(1));

    server.answer<protocol::user::kChangeAvatar>({.userIcon = server.url("/new.png")});
    svc::PickedMedia picked;
    picked.mediaType = svc::PickedMedia::kImage;
    // A 600 by 600 picture is handed straight to the picker delegate without the sheet.
    picked.originalImage = ui::Image::filled({600, 600}, ui::Color::white());
    settings->imagePickerControllerDidFinishPickingMediaWithInfo(
        *ui::make<svc::ImagePickerController>(), picked);
    // Waits until the upload's reply has stored the new URL.
    ASSERT_TRUE(harness.runUntil(
        [&] { return UserInfo::shareInstance().uAvatar() == server.url("/new.png"); }));
    server.releaseHeld();
    // Releases the old download, waits until it has reached the memory cache, then idles so any
    // late assignment would have happened.
    ASSERT_TRUE(harness.runUntil([&] {
        return svc::ImageCache::shared().imageFromMemory(server.url("/old.png")) != nullptr;
    }));
    harness.runUntilIdle();
    ASSERT_TRUE(avatar->image());
    // 480 wide is the sent picture; the old picture would be 40.
    EXPECT_EQ(avatar->image()->pixelWidth(), 480);
}

TEST_F(Settings, RowsOpenTheirScreensAndPages) {
    ASSERT_TRUE(settings);
    server.serveBytes("/ds/123/cjwt.html",
                      "<html><head><title>常见问题</title></head><body>收不到验证码?</body></html>",
                      "text/html");
    struct Case {
        const char* tap;
        const char* className;
    };
    // Both the number row and its "更换" button open the phone change screen.
    const Case cases[] = {
        {"修改密码", "ForgetPwdViewController"},   {"手机号", "UserFixPhoneViewController"},
        {"更换", "UserFixPhoneViewController"},    {"吐槽信箱", "UserFeedbackViewController"},
        {"关于我们", "UserAboutMeViewController"}, {"常见问题", "BasisWebViewController"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(person.tap(c.tap)) << c.tap;
        const auto top = navigation->topViewController();
        ASSERT_TRUE(top);
        EXPECT_EQ(top->className(), c.className) << c.tap;
        // Reached from the settings, the password screen is in kChange mode.
        if (auto change = std::dynamic_pointer_cast<ForgetPwdViewController>(top)) {
            EXPECT_EQ(change->pwdType(), ForgetPwdViewController::kChange);
            EXPECT_TRUE(shows("nav \"修改密码\"")) << screen();
        }
        if (auto web = std::dynamic_pointer_cast<BasisWebViewController>(top)) {
            EXPECT_EQ(web->webURL(), server.baseUrl() + "/ds/123/cjwt.html");
            EXPECT_EQ(web->title(), "常见问题");
            // The page loads under the overlay, which goes a second later.
            ASSERT_TRUE(harness.runUntil([&web] { return !web->basisWeb()->isLoading(); }));
            EXPECT_EQ(web->basisWeb()->visibleText(), "收不到验证码?");
            harness.runFor(2);
        }
        // back() carries a message explaining why it failed.
        const auto back = person.back();
        ASSERT_TRUE(back) << c.tap << ": " << back.message << "\n" << screen();
        EXPECT_EQ(navigation->topViewController(), settings) << c.tap;
    }

    ASSERT_TRUE(person.tap("清理缓存"));
    EXPECT_EQ(alertTitle(), "缓存清除成功");
    closeAlert();

    // Rating opens kStorePageURL externally, and the settings stay on top.
    ASSERT_TRUE(person.tap("在App Store上对Tornivo评分"));
    EXPECT_THAT(ui::Application::shared().openedExternalURLs(),
                ElementsAreArray({std::string(UserSettingViewController::kStorePageURL)}));
    EXPECT_EQ(navigation->topViewController(), settings);
    // None of them talks to the server's API (only the page was fetched).
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.method, "GET") << request.path;
    }
}

// Sign-out posts one kCheckUserLogin notification, empties the stored access code, sends no
// request, and puts SelectActionViewController on top of a new root navigation.
TEST_F(Settings, SigningOutEmptiesTheAccessCodeAndShowsTheWelcomePages) {
    ASSERT_TRUE(settings);
    int signInChanges = 0;
    const auto observer = core::NotificationCenter::defaultCenter().addObserver(
        UserInfo::kCheckUserLogin,
        [&signInChanges](const core::Notification&) { ++signInChanges; });
    ASSERT_TRUE(person.swipe(driver::SwipeDirection::Up));
    ASSERT_TRUE(person.tap("退出登录"));
    harness.runFor(0.5);

    EXPECT_EQ(signInChanges, 1);
    EXPECT_FALSE(UserInfo::shareInstance().checkLogin());
    EXPECT_EQ(core::UserDefaults::standard().stringForKey("accesscode"), "");
    auto root = std::dynamic_pointer_cast<ui::NavigationController>(
        delegate->window()->rootViewController());
    ASSERT_TRUE(root);
    EXPECT_TRUE(std::dynamic_pointer_cast<SelectActionViewController>(root->topViewController()));
    EXPECT_EQ(server.requestCount(), 0u);
    // Written out at once: a new launch reads the empty code.
    harness.relaunch();
    EXPECT_EQ(core::UserDefaults::standard().stringForKey("accesscode"), "");
}

// A full disk: neither the emptied code nor the deleted user can be written. The sign-out still
// shows, says once that it is finished at the next launch, and is.
TEST_F(Settings, ASignOutTheDiskRefusesIsShownToldAndFinishedAtTheNextLaunch) {
    ASSERT_TRUE(settings);
    const auto defaultsFile = core::UserDefaults::standard().file();
    // A folder where the defaults' temporary file goes: the defaults cannot be written.
    const auto blocker = defaultsFile.parent_path() /
                         (defaultsFile.filename().string() + ".tmp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(blocker / "full");
    {
        PYDBManage::Session db;
        // The trigger aborts every delete from tbl_userdata, so the stored user cannot be removed.
        ASSERT_TRUE(
            db->executeUpdate("create trigger refuse_delete before delete on "
                              "tbl_userdata begin select raise(abort, 'full'); end"));
    }
    ASSERT_TRUE(person.swipe(driver::SwipeDirection::Up));
    ASSERT_TRUE(person.tap("退出登录"));
    harness.runFor(0.5);

    EXPECT_FALSE(UserInfo::shareInstance().checkLogin());
    // The not-saved message shows, and after "确定" it is gone while the welcome screen stays.
    EXPECT_TRUE(shows(UserSettingViewController::kSignOutNotSavedMessage)) << screen();
    ASSERT_TRUE(person.tap("确定"));
    harness.runFor(0.5);
    EXPECT_FALSE(shows(UserSettingViewController::kSignOutNotSavedMessage)) << screen();
    auto root = std::dynamic_pointer_cast<ui::NavigationController>(
        delegate->window()->rootViewController());
    ASSERT_TRUE(root);
    EXPECT_TRUE(std::dynamic_pointer_cast<SelectActionViewController>(root->topViewController()));

    // Room again: the next launch empties the code and starts signed out, for good.
    std::filesystem::remove_all(blocker);
    {
        PYDBManage::Session db;
        ASSERT_TRUE(db->executeUpdate("drop trigger refuse_delete"));
    }
    // The first relaunch finishes the sign-out; the second shows that it stays finished.
    harness.relaunch();
    EXPECT_FALSE(UserInfo::shareInstance().checkLogin());
    EXPECT_EQ(core::UserDefaults::standard().stringForKey("accesscode"), "");
    harness.relaunch();
    EXPECT_FALSE(UserInfo::shareInstance().checkLogin());
    EXPECT_EQ(core::UserDefaults::standard().stringForKey("accesscode"), "");
}

// The table is built once: a nickname typed and not saved stays through the screens the settings
// open, a refused send and a saved sex; only the number, which its own screen changes, is read
// again.
// A change whose reply was lost may have been stored all the same: once its failure is dismissed
// the screen reads the user's record and shows, and stores, the sex the server holds; a read that
// fails too is made again when the screen comes back.
TEST_F(Settings, AfterALostReplyTheSexShownIsTheOneTheServerHolds) {
    ASSERT_TRUE(settings);
    const auto man = colours("B0BEC5", "0EBAF4");
    server.answer<protocol::user::kChangeSex>({}, account_test::kHeld);
    ASSERT_TRUE(person.tap("女"));
    ASSERT_TRUE(server.waitForHeld(1));
    // After 15.01 seconds, the held change has failed with the network-error alert, and the man is
    // still coloured.
    harness.runFor(15.01);
    EXPECT_EQ(alertTitle(), "网络连接错误!");
    EXPECT_EQ(sexColours(), man);
    server.releaseHeld();  // stored, and its reply lost

    // The record read made when the alert closes is answered with 502.
    server.setReply<protocol::user::kCentreRecord>(FakeReply::json({{"code", 200}}, 502));
    closeAlert();
    // Request 2 is that read: type 9 to User.php. The failed read changes no colour.
    ASSERT_TRUE(sent(2));
    EXPECT_EQ(requestsTo("User.php")[1].field("type"), "9");
    EXPECT_EQ(sexColours(), man);
    auto stored = kUserRecord;
    stored.uSex = 0;
    // The next read is answered with uSex 0. Coming back from "关于我们" makes the read again.
    server.answer<protocol::user::kCentreRecord>(account_test::centreOf(stored));
    ASSERT_TRUE(person.tap("关于我们"));
    ASSERT_TRUE(person.back());
    ASSERT_TRUE(sent(3));
    EXPECT_EQ(requestsTo("User.php")[2].field("type"), "9");
    EXPECT_EQ(sexColours(), colours("FF3344", "B0BEC5"));
    EXPECT_EQ(UserInfo::shareInstance().uSex(), "女");
    // The record read replaces the sex but keeps the stored uMark.
    EXPECT_EQ(UserInfo::shareInstance().uUserDict()->at("uMark"), kUserRecord.uMark);

    // Read once, the screen reads nothing more when it comes back.
    ASSERT_TRUE(person.tap("关于我们"));
    ASSERT_TRUE(person.back());
    idle();
    // Once a read has succeeded, coming back sends nothing: the count stays at 3.
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(Settings, ANicknameTypedAndNotSavedStaysAndOnlyTheNumberIsReadAgain) {
    ASSERT_TRUE(settings);
    server.serveBytes("/ds/123/cjwt.html", "<html><body>收不到验证码?</body></html>", "text/html");
    ASSERT_TRUE(person.fill(SettingNNameTableCell::kFieldTag, "小李"));
    for (const char* row : {"修改密码", "常见问题"}) {
        ASSERT_TRUE(person.tap(row)) << row;
        ASSERT_NE(navigation->topViewController(), settings) << row;
        ASSERT_TRUE(person.back()) << row << "\n" << screen();
        EXPECT_TRUE(shows("field #301 \"小李\"")) << row << "\n" << screen();
    }
    // Clears the page fetch, so the counts start at the nickname request.
    server.forgetRequests();

    server.setReply<protocol::user::kChangeNickName>(FakeReply::json(kFail));
    ASSERT_TRUE(person.fill(SettingNNameTableCell::kFieldTag, "小张"));
    ASSERT_TRUE(person.type("\n"));
    ASSERT_TRUE(sent(1));
    EXPECT_EQ(alertTitle(), "请求参数不正确");
    closeAlert();
    server.answer<protocol::user::kChangeSex>();
    ASSERT_TRUE(person.tap("女"));
    ASSERT_TRUE(sent(2));
    ASSERT_TRUE(person.tap("关于我们"));
    ASSERT_TRUE(person.back());
    EXPECT_TRUE(shows("field #301 \"小张\"")) << screen();
    // The field keeps "小张" through a refused send, a saved sex and another screen, while the
    // stored name is still "老王".
    EXPECT_EQ(UserInfo::shareInstance().uName(), "老王");

    // The change of number stores the record its reply carries while its screen is on top.
    ASSERT_TRUE(person.tap("更换"));
    // Storing a copy with a new uMark while the phone screen is on top stands in for that screen's
    // reply.
    auto record = *UserInfo::shareInstance().uUserDict();
    record["uMark"] = "13700002222";
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate(record, false));
    ASSERT_TRUE(person.back());
    EXPECT_TRUE(shows("row \"手机号\" \"13700002222\"")) << screen();
    EXPECT_TRUE(shows("field #301 \"小张\"")) << screen();
    EXPECT_TRUE(shows("button #201 \"女\" [selected]")) << screen();
}

TEST_F(Settings, TheScreenGoesWhenPopped) {
    ASSERT_TRUE(settings);
    auto& center = core::NotificationCenter::defaultCenter();
    // Counts the kChangeUserData observers before the pop; the freed screen removes exactly one.
    const auto observers = center.observerCount(UserInfo::kChangeUserData);
    std::weak_ptr<UserSettingViewController> weak = settings;
    settings.reset();
    ASSERT_TRUE(person.back());
    harness.runFor(0.5);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(center.observerCount(UserInfo::kChangeUserData), observers - 1);
}

}  // namespace
