// The post composer: its limits, its pictures in the flow of the body, its multipart send, and the
// draft a forced sign-out leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/BasisNavigationController.h"
#include "app/forum/ForumScreens.h"
#include "base/Pubilc.h"
#include "forum/ExchangeRecommendViewController.h"
#include "forum/NewBBSViewController.h"
#include "forum/SelectTagsViewController.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/services/ImagePicker.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "store/Drafts.h"
#include "store/UserInfo.h"

namespace forum_test {
namespace {

using testing::ElementsAre;

// Joins times copies of text, and gives "" when times is 0 or less. For example, repeated("车", 3)
// is "车车车".
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// Each test opens a NewBBSViewController pushed over a plain root controller in a fresh
// BasisNavigationController. Tests can then check whether the composer is still on top after a
// publish or a pop.
class Composer : public ForumScreens {
  protected:
    std::shared_ptr<NewBBSViewController> open() {
        auto composer = ui::make<NewBBSViewController>();
        navigation = ui::make<BasisNavigationController>(ui::make<BasisViewController>());
        show(navigation);
        navigation->pushViewController(composer, false);
        // Half a second lets the push and appearance finish, so first-responder state and layout
        // are settled before a test reads them.
        harness.runFor(0.5);
        return composer;
    }
    // A picture of that size picked from the album and placed at the body's caret.
    void insertPicture(NewBBSViewController& composer, int width, int height) {
        // The file is named by its size, so pictures of different sizes never share a file. A
        // second picture of the same size overwrites the first file.
        const auto file =
            harness.home() / ("p" + std::to_string(width) + "x" + std::to_string(height) + ".png");
        const auto bytes =
            ui::Image::filled({double(width), double(height)}, ui::Color::gray())->pngData();
        ASSERT_TRUE(core::writeFileAtomically(file, std::string(bytes.begin(), bytes.end())));
        // The action sheet callback opens the picker, and pickFile then hands the written file to
        // it. pickFile is expected to return a falsy value; when it does not, the screen text is
        // printed.
        composer.actionSheetDidDismissWithButtonIndex(2);
        harness.runFor(0.5);
        ASSERT_FALSE(svc::ImagePickerController::pickFile(file)) << screenText();
        harness.runFor(0.5);
    }
    void setBody(NewBBSViewController& composer, const std::string& text) {
        composer.descBBSTextView()->setText(text);
    }
    // The pictures' sizes, in the order of the upload's parts.
    static std::vector<std::pair<int, int>> partSizes(const RecordedRequest& request) {
        std::vector<std::pair<int, int>> sizes;
        for (const auto& file : request.files) {
            EXPECT_EQ(file.name, "artPics[]");
            EXPECT_EQ(file.fileName, "png");
            EXPECT_EQ(file.contentType, "image/png");
            const auto image = ui::Image::decode(file.bytes);
            sizes.emplace_back(image ? image->pixelWidth() : 0, image ? image->pixelHeight() : 0);
        }
        return sizes;
    }

    std::shared_ptr<BasisNavigationController> navigation;
};

TEST_F(Composer, TheTitleTakesAtMost25UnitsAndNeverHalfACharacter) {
    auto composer = open();
    auto& title = *composer->titleBBSTextView();
    // The title field takes the focus as soon as the composer opens.
    EXPECT_TRUE(title.isFirstResponder());
    EXPECT_EQ(composer->title(), "发表话题");
    EXPECT_EQ(composer->titleBBSTipsLabel()->text(), "请输入标题（25字以内）");
    EXPECT_TRUE(driver.type(repeated("车", 25)));
    // After 25 characters the 26th typed one is refused, and the count stays 25.
    EXPECT_TRUE(driver.type("刀"));
    EXPECT_EQ(ui::characterCount(title.text()), 25u);

    title.setText("");
    // A 30-character insert into an empty title is refused whole, not cut to 25.
    title.insertText(repeated("a", 30));  // a paste
    EXPECT_EQ(title.text(), "");

    // Text that came in around the guard (an input method) is cut to 25 units; a character of
    // two units at the edge goes whole.
    title.setText(repeated("a", 24) + "\U0001F527b");
    // 24 "a", the wrench (two UTF-16 units) and "b" make 27 units. Cutting at 25 would split the
    // wrench, so it goes whole with the "b" after it, leaving 24 units.
    composer->textViewDidChange(title);
    EXPECT_EQ(title.text(), repeated("a", 24));
    // The tips label hides while the title has text and shows again when it is emptied.
    EXPECT_TRUE(composer->titleBBSTipsLabel()->isHidden());
    title.setText("");
    composer->textViewDidChange(title);
    EXPECT_FALSE(composer->titleBBSTipsLabel()->isHidden());
}

TEST_F(Composer, TheTitleAreaGrowsForALongTitle) {
    auto composer = open();
    auto& title = *composer->titleBBSTextView();
    // 19 characters of 18 points are 342 wide, more than 375 - 35; 18 are 324.
    EXPECT_TRUE(driver.type(repeated("车", 19)));
    // Two lines of title make the area 60 tall. Deleting one character brings the title back to
    // one line and 40.
    EXPECT_EQ(composer->bbsTitleViewHeight(), 60);
    EXPECT_TRUE(composer->titleBBSTipsLabel()->isHidden());
    title.deleteBackward();
    EXPECT_EQ(composer->bbsTitleViewHeight(), 40);
}

TEST_F(Composer, TheBodyTakesAtMost400Units) {
    auto composer = open();
    auto& body = *composer->descBBSTextView();
    EXPECT_EQ(composer->deesBBSTipsLabel()->text(), "说说你的问题或经验（10-400字），可以插图");
    body.becomeFirstResponder();
    body.insertText(repeated("削", 400));
    // 400 characters fill the body, and the next insert is refused.
    EXPECT_EQ(ui::characterCount(body.text()), 400u);
    body.insertText("多");
    EXPECT_EQ(ui::characterCount(body.text()), 400u);
    // 399 characters plus a two-unit emoji make 401 units, so the emoji is dropped whole and 399
    // remain.
    body.setText(repeated("削", 399) + "\U0001F527");
    composer->textViewDidChange(body);
    EXPECT_EQ(body.text(), repeated("削", 399));
}

// The checks run in a fixed order: title, then body length, then category. Each failure only
// alerts, and nothing is sent at any step.
TEST_F(Composer, TheChecksComeInOrder) {
    auto composer = open();
    EXPECT_TRUE(driver.tap("发布"));
    EXPECT_THAT(alertTitles(), ElementsAre("请选择标题!"));
    EXPECT_TRUE(driver.tap("确定"));
    composer->titleBBSTextView()->setText("标题");
    setBody(*composer, "九个字的正文内容啊");
    EXPECT_TRUE(driver.tap("发布"));
    EXPECT_THAT(alertTitles(), ElementsAre("内容10-400字!"));
    EXPECT_TRUE(driver.tap("确定"));
    // Nine characters and a picture are ten units.
    insertPicture(*composer, 40, 20);
    EXPECT_TRUE(driver.tap("发布"));
    EXPECT_THAT(alertTitles(), ElementsAre("请选择分类!"));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(Composer, ConfirmingNoTagLeavesTheTagButtonToChooseAgain) {
    server.answer<protocol::issue::kTags>(
        {.issues = {{.isuId = 2, .isuName = "数控车床"}, {.isuId = 6, .isuName = "宏程序"}}});
    auto composer = open();
    composer->selectTags({"数控车床"}, {2});
    EXPECT_TRUE(driver.tap("#数控车床#"));
    // The picker reads its tags from the server before its entries can be tapped.
    ASSERT_TRUE(waitForSent(kIssuePhp, 1, 1));
    EXPECT_TRUE(driver.tap("数控车床"));  // off again: nothing chosen
    EXPECT_TRUE(driver.tap("确定"));
    harness.runFor(0.5);
    // Confirming pops the picker back to the composer even with nothing chosen.
    ASSERT_EQ(navigation->topViewController(), composer);
    EXPECT_TRUE(composer->tagIDArray().empty());
    for (const auto& button :
         {composer->selectTagsBtnForTitle(), composer->selectTagsBtnForDesc()}) {
        EXPECT_EQ(button->currentTitle(), "#选择分类#");
        // Both tag buttons go back to the placeholder title in B0BEC5. They must still open the
        // picker after that.
        EXPECT_EQ(button->currentTitleColor(), Pubilc::colorWithHexString("B0BEC5"));
    }
    const auto again = driver.tap("#选择分类#");
    ASSERT_TRUE(again) << again.message << "\n" << screenText();
    harness.runFor(0.5);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<SelectTagsViewController>(navigation->topViewController()));
}

TEST_F(Composer, PicturesAreSentNamedInTextOrder) {
    auto composer = open();
    composer->titleBBSTextView()->setText("三张图");
    setBody(*composer, "正文内容一二三四五六");
    composer->selectTags({"数控车床", "宏程序"}, {2, 6});
    // Chosen tags show one per line, each wrapped in #, on both buttons.
    EXPECT_EQ(composer->selectTagsBtnForTitle()->currentTitle(), "#数控车床#\n#宏程序#");
    EXPECT_EQ(composer->selectTagsBtnForDesc()->currentTitle(), "#数控车床#\n#宏程序#");

    auto& body = *composer->descBBSTextView();
    insertPicture(*composer, 40, 20);  // A, at the end
    // The caret moves to the start, so the next picture lands before the text and before A.
    body.setSelectedRange({0, 0});
    insertPicture(*composer, 20, 40);  // B, at the start
    // The caret moves to the end of the displayed text, picture included, so C lands after A.
    body.setSelectedRange({body.displayedText().length(), 0});
    insertPicture(*composer, 30, 30);  // C, at the end
    EXPECT_EQ(composer->imgTags(), 3u);
    // Names are counted as pictures come in, and each name is used once.
    EXPECT_THAT(composer->imgTagsArray(), ElementsAre("图片0", "图片1", "图片2"));
    // A picture as wide as the body less 20, its height in proportion.
    const auto attachment = body.displayedText().attachmentAt(0);
    ASSERT_TRUE(attachment);
    // Attachment 0 is B, 20 × 40, so its height is twice the width. For example, a body 200 wide
    // gives 180 × 360.
    EXPECT_EQ(attachment->bounds.width(), body.frame().width() - 20);
    EXPECT_EQ(attachment->bounds.height(), (body.frame().width() - 20) * 2);

    // The refused first publish keeps the composer. The retry must send the same three parts, not
    // six.
    server.setReply<protocol::article::kPublish>(FakeReply::json(refused()));
    EXPECT_TRUE(driver.tap("发布"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 1, 1));
    const auto sentPost = sent(kArticlePhp, 1).at(0);
    EXPECT_EQ(sentPost.field("uId"), "7");
    EXPECT_EQ(sentPost.field("artTitle"), "三张图");
    // At send time names follow position in the body, not insertion order. B, inserted second at
    // the start, is sent as 图片0, and A and C follow.
    EXPECT_EQ(sentPost.field("artContent"), "图片0正文内容一二三四五六图片1图片2");
    EXPECT_EQ(sentPost.field("artPicOccupy"), "[\n  \"图片0\",\n  \"图片1\",\n  \"图片2\"\n]");
    // isuIds is a JSON list of the chosen ids as numbers. artPicOccupy lists the names as strings.
    EXPECT_EQ(sentPost.field("isuIds"), "[\n  2,\n  6\n]");
    EXPECT_THAT(partSizes(sentPost),
                ElementsAre(std::pair(20, 40), std::pair(40, 20), std::pair(30, 30)));
    // Refused: everything stays, and a second try sends the same pictures once each.
    EXPECT_THAT(alertTitles(), ElementsAre("请求参数不正确"));
    EXPECT_TRUE(driver.tap("确定"));
    EXPECT_EQ(navigation->topViewController(), composer);

    int refreshes = 0;
    // refreshes counts the kRefreshTableBbs notifications posted while token is held.
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        ExchangeRecommendViewController::kRefreshTableBbs,
        [&](const core::Notification&) { ++refreshes; });
    server.answer<protocol::article::kPublish>();
    EXPECT_TRUE(driver.tap("发布"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 1, 2));
    EXPECT_EQ(partSizes(sent(kArticlePhp, 1).at(1)).size(), 3u);
    EXPECT_EQ(refreshes, 1);
    // An accepted publish posts one refresh and leaves the composer.
    EXPECT_NE(navigation->topViewController(), composer);
}

TEST_F(Composer, APictureInsertedAndDeletedLeavesAnEmptyListAndNoParts) {
    auto composer = open();
    composer->titleBBSTextView()->setText("标题");
    setBody(*composer, "正文内容一二三四五六");
    composer->selectTags({"宏程序"}, {6});
    insertPicture(*composer, 40, 20);
    auto& body = *composer->descBBSTextView();
    body.becomeFirstResponder();
    // deleteBackward takes the picture out along with its name.
    body.deleteBackward();
    EXPECT_EQ(body.text(), "正文内容一二三四五六");
    server.answer<protocol::article::kPublish>();
    EXPECT_TRUE(driver.tap("发布"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 1, 1));
    const auto request = sent(kArticlePhp, 1).at(0);
    // A body that once held a picture still sends artPicOccupy, as the empty list "[]".
    EXPECT_EQ(request.field("artPicOccupy"), "[]");
    EXPECT_EQ(request.field("artContent"), "正文内容一二三四五六");
    EXPECT_TRUE(request.files.empty());
}

TEST_F(Composer, WithoutPicturesNoNamesAreSent) {
    auto composer = open();
    composer->titleBBSTextView()->setText("标题");
    // A name typed as plain text is not a picture. The body is sent unchanged.
    setBody(*composer, "写着图片0的正文内容");
    composer->selectTags({"宏程序"}, {6});
    server.answer<protocol::article::kPublish>();
    EXPECT_TRUE(driver.tap("发布"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 1, 1));
    const auto request = sent(kArticlePhp, 1).at(0);
    // With no picture ever inserted, artPicOccupy is left out entirely.
    EXPECT_FALSE(request.hasField("artPicOccupy"));
    EXPECT_EQ(request.field("artContent"), "写着图片0的正文内容");
    EXPECT_TRUE(request.files.empty());
}

TEST_F(Composer, TheCameraNeedsAccessAndTheTagPickerKeepsTheChoice) {
    auto composer = open();
    // Camera access denied: the sheet leaves out the camera entry, and choosing the album still
    // shows the access alert.
    svc::Camera::shared().setAuthorizationStatus(svc::Camera::Authorization::Denied);
    composer->descBBSTextView()->becomeFirstResponder();
    harness.runFor(0.3);
    EXPECT_TRUE(driver.tap("插入图片"));
    EXPECT_TRUE(onScreen("设置头像")) << screenText();
    EXPECT_FALSE(onScreen("拍照上传"));  // no camera here
    EXPECT_TRUE(driver.tap("从相册中选择"));
    EXPECT_THAT(alertTitles(), ElementsAre("提示"));
    EXPECT_TRUE(onScreen("无法访问相机,请到设置->Tornivo->相机检查权限")) << screenText();
    EXPECT_TRUE(driver.tap("确定"));

    composer->selectTags({"宏程序"}, {6});
    server.answer<protocol::issue::kTags>({.issues = {{.isuId = 6, .isuName = "宏程序"}}});
    // The picker opened from the composer starts with the tags already chosen.
    composer->clickSelectTags();
    harness.runFor(0.5);
    auto picker =
        std::dynamic_pointer_cast<SelectTagsViewController>(navigation->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_THAT(picker->alreadySelectTagsNameArray(), ElementsAre("宏程序"));
}

TEST_F(Composer, TheComposerGoesAwayWhenPopped) {
    std::weak_ptr<NewBBSViewController> weak;
    {
        auto composer = open();
        // Only composer held a strong reference in this test. Once the pop releases it, the weak
        // pointer must expire, so no other owner may keep it.
        weak = composer;
    }
    navigation->popViewController(false);
    harness.runFor(1);
    EXPECT_TRUE(weak.expired());
}

// The account signed in on another phone: the publish's 501 is the forced sign-out, and the title,
// the body with its pictures where they stood and the tags are that user's draft, which the
// composer opened next by the user starts from; published then, it sends what the first try sent.
TEST_F(Composer, AForcedSignOutKeepsThePostAsTheUsersDraft) {
    auto composer = open();
    composer->titleBBSTextView()->setText("两张图");
    setBody(*composer, "正文内容一二三四五六");
    composer->selectTags({"数控车床", "宏程序"}, {2, 6});
    auto& body = *composer->descBBSTextView();
    // The caret is placed after the first two characters, so the first picture splits the body
    // there.
    body.setSelectedRange({2, 0});
    insertPicture(*composer, 40, 20);
    body.setSelectedRange({body.displayedText().length(), 0});
    insertPicture(*composer, 20, 40);
    // The 501 reply is read as a forced sign-out, not as an ordinary refusal.
    server.setReply<protocol::article::kPublish>(
        FakeReply::json({{"code", 501}, {"msg", "SIGNED IN ELSEWHERE"}}));
    EXPECT_TRUE(driver.tap("发布"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 1, 1));
    // The sign-out ends the login. The draft is stored under uid "7" before the alert is tapped.
    ASSERT_TRUE(harness.runUntil([] { return !UserInfo::shareInstance().checkLogin(); }));
    EXPECT_THAT(alertTitles(), ElementsAre("你的账号在别处登录,你已经被迫下线"));
    EXPECT_TRUE(drafts::find(drafts::kPost, "7"));
    EXPECT_TRUE(driver.tap("确定"));
    // Composer and window are dropped before signing in again, so the next open builds a new
    // screen.
    composer.reset();
    window.reset();
    harness.runFor(1);

    // Signed in as someone else, the composer starts empty; as the same user, from the draft.
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate({{"userId", "8"}}, false));
    composer = open();
    EXPECT_EQ(composer->titleBBSTextView()->text(), "");
    window.reset();
    ASSERT_TRUE(UserInfo::shareInstance().userDataNeedUpdate({{"userId", "7"}}, false));
    composer = open();
    // Opening the composer takes the draft out of the store.
    EXPECT_FALSE(drafts::find(drafts::kPost, "7")) << "the composer's now";
    EXPECT_EQ(composer->titleBBSTextView()->text(), "两张图");
    EXPECT_TRUE(composer->titleBBSTipsLabel()->isHidden());
    // Both tips labels hide because the title and body came back filled.
    EXPECT_TRUE(composer->deesBBSTipsLabel()->isHidden());
    EXPECT_THAT(composer->tagNameArray(), ElementsAre("数控车床", "宏程序"));
    EXPECT_EQ(composer->selectTagsBtnForTitle()->currentTitle(), "#数控车床#\n#宏程序#");
    server.answer<protocol::article::kPublish>();
    EXPECT_TRUE(driver.tap("发布"));
    ASSERT_TRUE(waitForSent(kArticlePhp, 1, 2));
    const auto first = sent(kArticlePhp, 1).at(0);
    const auto again = sent(kArticlePhp, 1).at(1);
    EXPECT_EQ(again.field("artTitle"), "两张图");
    // The picture names land where the pictures stood: after "正文" and at the end.
    EXPECT_EQ(again.field("artContent"), "正文图片0内容一二三四五六图片1");
    // The retry sends the same title, body, names and tags as the forced-out attempt, with the
    // same two parts in order.
    for (const char* field : {"artTitle", "artContent", "artPicOccupy", "isuIds"}) {
        EXPECT_EQ(again.field(field), first.field(field)) << field;
    }
    EXPECT_THAT(partSizes(again), ElementsAre(std::pair(40, 20), std::pair(20, 40)));
}

}  // namespace
}  // namespace forum_test
