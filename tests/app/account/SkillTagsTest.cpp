// The skill-tag picker: its layout, the selection, and what "done" sends in each operation.
#include <memory>
#include <string>
#include <vector>

#include "account/RegisterAddTagViewController.h"
#include "app/account/AccountScreens.h"
#include "center/MyPersonalCenterViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/services/Analytics.h"

namespace {

using account_test::AccountScreens;
using account_test::FakeReply;
using account_test::Fields;
using account_test::kUserRecord;
using testing::UnorderedElementsAreArray;

// A name whose button is `width` points wide: wide characters are 15 points in the 15-point
// font, others 7.5, and the button adds 20.
std::string nameOfWidth(double width) {
    std::string name;
    // Take off the button's 20 points of padding, then spend the rest on wide characters: 140
    // leaves 120, which is eight wide characters. 132.5 leaves 112.5, which is seven wide
    // characters plus one narrow one.
    double left = width - 20;
    while (left >= 15) {
        name += "车";
        left -= 15;
    }
    // Any remainder under 7.5 is dropped. For example, 700 leaves 680, which is 45 wide characters
    // with 5 points dropped, so the name comes out slightly narrower than asked.
    while (left >= 7.5) {
        name += "x";
        left -= 7.5;
    }
    return name;
}

// Ids run from 1 in the order of `widths`, so the nth width becomes the category with id n.
protocol::issue::Tags categories(const std::vector<double>& widths) {
    protocol::issue::Tags tags;
    long long id = 1;
    for (const double width : widths) {
        tags.issues.push_back({.isuId = id++, .isuName = nameOfWidth(width)});
    }
    return tags;
}

class SkillTags : public AccountScreens {
  protected:
    // The tag list is queued before `show` so the request made when the screen appears gets it.
    // `setUp` runs before `show` so its setters are in place by then. The callers then expect that
    // request to be the only one sent.
    std::shared_ptr<RegisterAddTagViewController> open(
        const protocol::issue::Tags& tags, TagOperation operation,
        std::function<void(RegisterAddTagViewController&)> setUp = {}) {
        server.answer<protocol::issue::kTags>(tags);
        auto picker = ui::make<RegisterAddTagViewController>();
        picker->setOperationType(operation);
        if (setUp) {
            setUp(*picker);
        }
        show(picker);
        EXPECT_TRUE(sent(1));
        return picker;
    }
    // Keeps only the `Button` subviews, in subview order. Any other views are skipped, and a
    // picker with no categories gives an empty list.
    static std::vector<ui::Rect> frames(const RegisterAddTagViewController& picker) {
        std::vector<ui::Rect> out;
        for (const auto& view : picker.superView()->subviews()) {
            if (auto button = std::dynamic_pointer_cast<ui::Button>(view)) {
                out.push_back(button->frame());
            }
        }
        return out;
    }
};

TEST_F(SkillTags, ButtonsWrapIntoRowsByTheScreensWidth) {
    struct Case {
        const char* name;
        double screenWidth;
        std::vector<double> widths;
        std::vector<ui::Rect> frames;
    };
    // Read together, the cases show a 15-point left inset, 10-point gaps and 36-point-high rows 48
    // points apart from y 166. When the first row stays empty, the buttons start at 214. Later x
    // values come out whole: 15 + 132.5 + 10 = 157.5 is expected as 157. A too-wide name is
    // clamped to W - 10, so 700 gives 310 on 320 and 900 gives 365 on 375.
    const std::vector<Case> cases = {
        {"140s on 320: not two in the first row, two in the later ones",
         320,
         {140, 140, 140, 140},
         {{15, 166, 140, 36}, {15, 214, 140, 36}, {165, 214, 140, 36}, {15, 262, 140, 36}}},
        {"132.5s on 320 share every row",
         320,
         {132.5, 132.5, 132.5},
         {{15, 166, 132.5, 36}, {157, 166, 132.5, 36}, {15, 214, 132.5, 36}}},
        {"a first button wider than W - 40 leaves the first row empty",
         320,
         {305, 50},
         {{15, 214, 305, 36}, {15, 262, 50, 36}}},
        {"a name wider than the box gives a button W - 10 wide, alone in its row",
         320,
         {57.5, 700, 57.5},
         {{15, 166, 57.5, 36}, {15, 214, 310, 36}, {15, 262, 57.5, 36}}},
        {"on 375 three 102.5s fit a row",
         375,
         {102.5, 102.5, 102.5, 102.5},
         {{15, 166, 102.5, 36},
          {127, 166, 102.5, 36},
          {239, 166, 102.5, 36},
          {15, 214, 102.5, 36}}},
        {"a name wider than the box on 375", 375, {900}, {{15, 214, 365, 36}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The size is set before `open` so the layout done while showing uses it. Each case gets a
        // fresh picker.
        ui::Screen::setSize({c.screenWidth, 667});
        auto picker = open(categories(c.widths), TagOperation::Register);
        EXPECT_EQ(frames(*picker), c.frames);
        // Every row can be reached: the content reaches below the last one.
        EXPECT_GE(picker->superView()->contentSize().height, c.frames.back().maxY());
    }
}

TEST_F(SkillTags, ButtonsLookLikeCapsulesAndToggle) {
    // The ids are out of order on purpose, so the selection below shows tap order rather than
    // sorted order.
    auto picker =
        open({.issues = {{.isuId = 5, .isuName = "车工"}, {.isuId = 2, .isuName = "数控"}}},
             TagOperation::Register);
    EXPECT_EQ(svc::Analytics::shared().pages(svc::Analytics::Event::Kind::PageBegin).back(),
              "注册-添加话题");
    // In the register operation, the list request carries type 1 and nothing else.
    EXPECT_THAT(server.lastRequest().fields, UnorderedElementsAreArray(Fields{{"type", "1"}}));
    EXPECT_TRUE(person.expect("nav \"注册\""));
    EXPECT_TRUE(person.expect("button \"完成\""));
    // A button's view tag is the category's `isuId`, which is how id 5 finds the first button.
    auto button = std::dynamic_pointer_cast<ui::Button>(picker->superView()->viewWithTag(5));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->cornerRadius(), 18);
    EXPECT_EQ(button->borderWidth(), 1);
    EXPECT_EQ(button->backgroundColor(), ui::Color::white());
    EXPECT_EQ(button->currentTitleColor(), ui::Color::black());

    ASSERT_TRUE(person.tap("车工"));
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(button->backgroundColor(), ui::Color::black());
    EXPECT_EQ(button->currentTitleColor(), ui::Color::white());
    ASSERT_TRUE(person.tap("数控"));
    // Ids are appended in tap order, and tapping again removes that one id while keeping the order
    // of the rest.
    EXPECT_EQ(picker->selectSkillIDArray(), (std::vector<long long>{5, 2}));
    ASSERT_TRUE(person.tap("车工"));
    EXPECT_FALSE(button->isSelected());
    EXPECT_EQ(picker->selectSkillIDArray(), (std::vector<long long>{2}));
    EXPECT_EQ(picker->selectSkillNameArray(), (std::vector<std::string>{"数控"}));
    // Deselecting the last tag leaves an empty selection, and done is then refused with the
    // at-least-one-skill alert.
    ASSERT_TRUE(person.tap("数控"));
    ASSERT_TRUE(person.tap("完成"));
    EXPECT_EQ(alertTitle(), "请至少选择一个技能!");
    // `idle` lets any queued work run, so the count of 1 (the list alone) proves that no save or
    // register was sent.
    idle();
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(SkillTags, RegistrationSendsEverythingWithTheAvatar) {
    auto avatar = ui::Image::filled({48, 48}, ui::Color::rgb(200, 100, 0));
    // The stored push id is expected back as `uJGCommonRegId` in the register fields.
    core::UserDefaults::standard().setObject("push-id-9", PushRegistrationIdKey);
    auto picker =
        open({.issues = {{.isuId = 5, .isuName = "车工"}, {.isuId = 2, .isuName = "数控"}}},
             TagOperation::Register, [&avatar](RegisterAddTagViewController& p) {
                 p.setUserPhoneNumber("13800001111");
                 p.setUserPwd("secret1");
                 p.setUserNickName("小张");
                 p.setUserAvatar(avatar);
             });
    // The first register attempt is refused with code -1, so the alert, the signed-out state and
    // the kept selection can be checked before a retry.
    server.setReply<protocol::login::kRegister>(
        FakeReply::json({{"code", -1}, {"msg", "ALREADY EXIST"}}));
    ASSERT_TRUE(person.tap("车工"));
    ASSERT_TRUE(person.tap("数控"));
    ASSERT_TRUE(person.tap("完成"));
    ASSERT_TRUE(sent(2));
    const auto request = server.lastRequest();
    EXPECT_EQ(request.path, account_test::api("Login.php"));
    // `isuIds` is sent as a pretty-printed JSON array in selection order. The device type goes as
    // 1.
    EXPECT_THAT(request.fields, UnorderedElementsAreArray(Fields{{"type", "1"},
                                                                 {"uMark", "13800001111"},
                                                                 {"uPsd", "secret1"},
                                                                 {"uName", "小张"},
                                                                 {"isuIds", "[\n  5,\n  2\n]"},
                                                                 {"uJGCommonRegId", "push-id-9"},
                                                                 {"uDeviceType", "1"}}));
    // The avatar travels as a single PNG file part named `uIcon`, byte for byte equal to the
    // image's own PNG data.
    ASSERT_EQ(request.files.size(), 1u);
    EXPECT_EQ(request.files[0].name, "uIcon");
    EXPECT_EQ(request.files[0].fileName, "png");
    EXPECT_EQ(request.files[0].contentType, "image/png");
    const auto png = avatar->pngData();
    EXPECT_EQ(request.files[0].bytes, std::string(png.begin(), png.end()));
    EXPECT_EQ(alertTitle(), "该手机号已经注册");
    closeAlert();
    EXPECT_FALSE(signedIn());
    // Because the selection survives the refusal, the retry below can tap done again without
    // reselecting.
    EXPECT_EQ(picker->selectSkillIDArray(), (std::vector<long long>{5, 2}));  // kept

    // The retry is answered with the user record, which signs in, stores the record's id and
    // access code, and logs a sign-in event.
    server.answer<protocol::login::kRegister>(kUserRecord);
    ASSERT_TRUE(person.tap("完成"));
    ASSERT_TRUE(sent(3));
    EXPECT_TRUE(signedIn());
    EXPECT_EQ(UserInfo::shareInstance().uID(), "42");
    EXPECT_EQ(core::UserDefaults::standard().stringForKey("accesscode"), "a1b2c3");
    const auto& events = svc::Analytics::shared().events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, svc::Analytics::Event::Kind::SignIn);
    EXPECT_EQ(events.back().provider, "Tornivo");
}

// The personal centre edits the signed-in user's tags.
class TagEdit : public SkillTags {
  protected:
    // `kept` makes the record the signed-in user before the centre opens. Both the tag list and
    // the centre's own record are queued ahead of `show`.
    TagEdit() {
        EXPECT_TRUE(
            UserInfo::shareInstance().userDataNeedUpdate(account_test::kept(kUserRecord), false));
        server.answer<protocol::issue::kTags>({.issues = {{.isuId = 5, .isuName = "车工"},
                                                          {.isuId = 2, .isuName = "数控"},
                                                          {.isuId = 9, .isuName = "磨工"}}});
        // The centre loads its record first, under its overlay.
        server.answer<protocol::user::kCentreRecord>(account_test::centreOf(kUserRecord));
        show(centre);
        EXPECT_TRUE(sent(1));
        // Forgetting the centre's request makes each test's counts start from zero.
        server.forgetRequests();
        // The centre's tags are given by name. The picker later preselects ids 2 and 9, which are
        // the list entries with those names.
        centre->uploadSuccessTags({"数控", "磨工"});
    }
    std::shared_ptr<MyPersonalCenterViewController> centre =
        ui::make<MyPersonalCenterViewController>();
};

TEST_F(TagEdit, TheCentresTagsShowSelectedAndASaveComesBack) {
    // Opening the editor pushes the picker, and its only request is the tag list.
    centre->uplaodUserTag();
    ASSERT_TRUE(sent(1));
    auto picker = top<RegisterAddTagViewController>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->operationType(), TagOperation::Edit);
    EXPECT_EQ(picker->userID(), "42");
    EXPECT_TRUE(picker->hidesBottomBarWhenPushed());
    EXPECT_TRUE(person.expect("button \"确定\""));
    EXPECT_EQ(picker->selectSkillIDArray(), (std::vector<long long>{2, 9}));

    int refreshes = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        RegisterAddTagViewController::kRefreshTableBbs,
        [&refreshes](const core::Notification&) { ++refreshes; });
    server.answer<protocol::issue::kSaveUserTags>();
    // Even with the picker's user id overwritten, the save below still sends 42, the signed-in
    // user.
    picker->setUserID("999");  // the edit sends the signed-in user, whatever it was given
    // Deselecting 9 and then selecting 5 turns the selection {2, 9} into [2, 5].
    ASSERT_TRUE(person.tap("磨工"));
    ASSERT_TRUE(person.tap("车工"));
    ASSERT_TRUE(person.tap("确定"));
    ASSERT_TRUE(sent(2));
    EXPECT_THAT(server.lastRequest().fields,
                UnorderedElementsAreArray(
                    Fields{{"type", "3"}, {"uId", "42"}, {"isuIds", "[\n  2,\n  5\n]"}}));
    // A successful save posts the refresh notification once and hands the centre the names in
    // selection order.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(centre->userTagsArray(), (std::vector<std::string>{"数控", "车工"}));
    // Running the clock for one second lets the picker pop back to the centre.
    harness.runFor(1);
    EXPECT_EQ(navigation->topViewController(), centre);
}

TEST_F(TagEdit, DeselectingEveryTagIsRefused) {
    centre->uplaodUserTag();
    ASSERT_TRUE(sent(1));
    // These two taps deselect both preselected tags, leaving nothing to save.
    ASSERT_TRUE(person.tap("数控"));
    ASSERT_TRUE(person.tap("磨工"));
    ASSERT_TRUE(person.tap("确定"));
    EXPECT_EQ(alertTitle(), "请至少选择一个技能!");
    idle();
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(SkillTags, ARefusedListShowsItsMessageAndNoButtons) {
    // A non-zero code refuses the list, so no buttons are laid out and the alert shows a message
    // of its own.
    server.setReply<protocol::issue::kTags>(FakeReply::json({{"code", 500}, {"msg", "FAIL"}}));
    auto picker = ui::make<RegisterAddTagViewController>();
    picker->setOperationType(TagOperation::Register);
    show(picker);
    ASSERT_TRUE(sent(1));
    EXPECT_EQ(alertTitle(), "请求参数不正确");
    EXPECT_TRUE(frames(*picker).empty());
    // 101 and 102 map to their own sources, and 0 falls to the last one.
    EXPECT_EQ(RegisterAddTagViewController::getUserSource(101), "Tornivo__QQ");
    EXPECT_EQ(RegisterAddTagViewController::getUserSource(102), "Tornivo__Wechat");
    EXPECT_EQ(RegisterAddTagViewController::getUserSource(0), "Tornivo__WB");
}

}  // namespace
