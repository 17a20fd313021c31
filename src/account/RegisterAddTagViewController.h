#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/BasisViewController.h"
#include "platform/core/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "protocol/Replies.h"
#include "store/Notifications.h"

// What "done" of the tag picker does.
enum class TagOperation {
    Edit = 1001,       // the signed-in user's tags, from the personal centre
    Register = 1002,   // the last registration step: the registration itself
    OtherLogin = 103,  // a first QQ sign-in: the new account's tags, then signed in
};

// Told the names of the tags saved in an edit, in the order chosen.
class uploadUserTagsDelegate {
  public:
    virtual ~uploadUserTagsDelegate() = default;
    virtual void uploadSuccessTags(const std::vector<std::string>& tags) = 0;
};

// The skill-tag picker: the server's skill categories (`issue::kTags`) as capsule buttons in
// wrapped rows, each tap toggling one; "done" needs at least one and then, by operationType,
// saves the signed-in user's tags (and pops), registers the new user with the avatar, or saves a
// first QQ account's tags and signs it in. The personal centre opens it for an edit:
//
//     auto picker = ui::make<RegisterAddTagViewController>();
//     picker->setDelegate(centre);  // an uploadUserTagsDelegate, held weakly
//     picker->setOperationType(TagOperation::Edit);
//     picker->setUserID(UserInfo::shareInstance().uID());
//     picker->setNowUserTagsArray(tagNames);  // shown selected at once
//     BasisViewController::hideTabbar(picker);
//     navigationController()->pushViewController(picker, true);
//
// After a saved edit it posts "refreshTable_bbs", tells the delegate and pops itself.
class RegisterAddTagViewController : public BasisViewController {
  public:
    static constexpr const char* kRefreshTableBbs = notifications::kRefreshTableBbs;
    // The first row's top (the rows flow as TagFlow::picker's).
    static constexpr double kFirstRowTop = 166;

  protected:
    RegisterAddTagViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "RegisterAddTagViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override { return "注册"; }

    const std::string& userPhoneNumber() const { return userPhoneNumber_; }
    void setUserPhoneNumber(std::string value) { userPhoneNumber_ = std::move(value); }
    const std::string& userPwd() const { return userPwd_; }
    void setUserPwd(std::string value) { userPwd_ = std::move(value); }
    const std::string& userNickName() const { return userNickName_; }
    void setUserNickName(std::string value) { userNickName_ = std::move(value); }
    const std::shared_ptr<ui::Image>& userAvatar() const { return userAvatar_; }
    void setUserAvatar(std::shared_ptr<ui::Image> image) { userAvatar_ = std::move(image); }
    const std::string& userID() const { return userID_; }
    void setUserID(std::string value) { userID_ = std::move(value); }
    const core::Json& userDict() const { return userDict_; }
    void setUserDict(core::Json value) { userDict_ = std::move(value); }
    const std::vector<std::string>& nowUserTagsArray() const { return nowUserTagsArray_; }
    void setNowUserTagsArray(std::vector<std::string> tags) { nowUserTagsArray_ = std::move(tags); }
    // None until set: "done" then does nothing.
    std::optional<TagOperation> operationType() const { return operationType_; }
    void setOperationType(TagOperation type) { operationType_ = type; }
    int loginType() const { return loginType_; }
    void setLoginType(int type) { loginType_ = type; }
    std::shared_ptr<uploadUserTagsDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<uploadUserTagsDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    const std::shared_ptr<ui::ScrollView>& superView() const { return superView_; }
    const std::shared_ptr<ui::Button>& doneBtn() const { return doneBtn_; }
    // The selection, in the order chosen.
    const std::vector<long long>& selectSkillIDArray() const { return selectSkillIDArray_; }
    const std::vector<std::string>& selectSkillNameArray() const { return selectSkillNameArray_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void clickDoneEvents();
    // `issue::kTags`, then the buttons.
    void getUserTags();
    // One button per category ({"isuId", "isuName"}) in wrapped rows on a screen W wide: rows 36
    // high and 48 apart from 166 down, 15 from the left, 10 between buttons; a row takes the next
    // button while the row so far, the button and 10 more stay within W - 30.
    void addTagBtn(const std::vector<protocol::SkillTag>& issues);
    void selectSkillEvents(ui::Button& button);
    // The analytics provider of an external sign-in: 101 "Tornivo__QQ", 102 "Tornivo__Wechat",
    // any other "Tornivo__WB".
    static std::string getUserSource(int loginType);
    // The width of the button for a category's name: the name in the 15-point system font,
    // at most W - 30, plus 20.
    static double buttonWidth(const std::string& name);

  private:
    void saveTags(const std::string& userId, const std::string& isuIds);
    void registerUser(const std::string& isuIds);

    std::string userPhoneNumber_;
    std::string userPwd_;
    std::string userNickName_;
    std::shared_ptr<ui::Image> userAvatar_;
    std::string userID_;
    core::Json userDict_;
    std::vector<std::string> nowUserTagsArray_;
    std::optional<TagOperation> operationType_;
    int loginType_ = 0;
    std::weak_ptr<uploadUserTagsDelegate> delegate_;

    std::shared_ptr<ui::ScrollView> superView_;
    std::shared_ptr<ui::Button> doneBtn_;
    std::vector<long long> selectSkillIDArray_;
    std::vector<std::string> selectSkillNameArray_;
};
