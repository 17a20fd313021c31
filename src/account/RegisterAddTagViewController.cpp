/*
 * Shows the server's skill categories as toggle buttons and finishes one of three flows with the
 * choice. viewDidLoad builds the heading and a bottom-pinned done button, then getUserTags fetches
 * the categories. addTagBtn lays them out and preselects the names in nowUserTagsArray_. Each tap
 * keeps the ids and names of selected buttons in the two selection vectors. clickDoneEvents turns
 * those ids into a JSON list for saveTags or registerUser according to operationType_.
 */
#include "account/RegisterAddTagViewController.h"

#include <algorithm>

#include "account/SignIn.h"
#include "base/Pubilc.h"
#include "base/TagFlow.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Weak.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Text.h"
#include "store/Notifications.h"
#include "store/UserInfo.h"

namespace {

constexpr double kTagPageSide = 15;
constexpr double kPadding = 20;
constexpr double kBottomMargin = 20;
constexpr double kDoneHeight = 50;
const ui::Font kTagFont = ui::Font::system(15);

}  // namespace

// Example: kLoginTypeQQ (101) gives the QQ provider; 0, the default loginType_, falls to the last
// case.
std::string RegisterAddTagViewController::getUserSource(int loginType) {
    switch (loginType) {
        case 101:
            return "Tornivo__QQ";
        case 102:
            return "Tornivo__Wechat";
        default:
            return "Tornivo__WB";
    }
}

double RegisterAddTagViewController::buttonWidth(const std::string& name) {
    const double box = ui::Screen::size().width - 2 * kTagPageSide;
    const double measured = ui::TextLayout::measure(name, kTagFont, 0).width;
    // Example on a 375-point screen: the box is 345, so a name measuring 60 gives 80 and one
    // measuring 400 is capped at 345 and gives 365.
    return std::min(measured, box) + kPadding;
}

void RegisterAddTagViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText("注册-添加话题");
    // Emptied before any button exists, so the preselection in addTagBtn starts from nothing.
    selectSkillIDArray_.clear();
    selectSkillNameArray_.clear();

    const double width = ui::Screen::size().width;
    superView_ = ui::make<ui::ScrollView>(view()->bounds());
    superView_->setAlwaysBounceVertical(true);
    view()->addSubview(superView_);
    auto heading = ui::make<ui::Label>(ui::Rect{0, 60, width, 30}, "选择你擅长的技能");
    heading->setTextAlignment(ui::TextAlignment::Center);
    heading->setFont(ui::Font::boldSystem(20));
    superView_->addSubview(heading);
    auto hint = ui::make<ui::Label>(ui::Rect{0, 100, width, 20}, "至少选择一个,可以多选");
    hint->setTextAlignment(ui::TextAlignment::Center);
    hint->setFont(ui::Font::system(14));
    hint->setTextColor(ui::Color::gray());
    superView_->addSubview(hint);

    doneBtn_ = ui::make<ui::Button>();
    doneBtn_->setTitle(operationType_ == TagOperation::Edit ? "确定" : "完成");
    doneBtn_->setTitleColor(ui::Color::white());
    doneBtn_->setBackgroundColor(Pubilc::colorWithHexString("253238"));
    Pubilc::cutRoundView(doneBtn_, 25);
    doneBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                        core::weakCallback(this, &RegisterAddTagViewController::clickDoneEvents));
    view()->addSubview(doneBtn_);
    // Called once here so the done button and scroll view have frames before the first layout
    // pass; both must exist by now, as the layout dereferences them.
    viewDidLayoutSubviews();

    // Last, because the reply adds buttons to superView_, made above.
    getUserTags();
}

// The done button stays at the bottom of the screen; the tags scroll above it.
void RegisterAddTagViewController::viewDidLayoutSubviews() {
    BasisViewController::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    // Example: bounds 667 high gives doneTop 597, a button from 597 to 647 with 20 below, and a
    // scroll view 587 high, leaving 10 points above the button.
    const double doneTop = bounds.height() - kDoneHeight - kBottomMargin;
    doneBtn_->setFrame({30, doneTop, bounds.width() - 60, kDoneHeight});
    superView_->setFrame({0, 0, bounds.width(), doneTop - kBottomMargin / 2});
}

void RegisterAddTagViewController::getUserTags() {
    // A weak reference to this screen as its own type, so the reply reaches addTagBtn only while
    // the screen lives and does not keep it alive.
    std::weak_ptr<RegisterAddTagViewController> screen =
        std::static_pointer_cast<RegisterAddTagViewController>(shared_from_this());
    RequestHelper::shareInstance().post<protocol::issue::kTags>(
        {},
        [screen](const protocol::issue::Tags& tags) {
            if (auto shown = screen.lock()) {
                shown->addTagBtn(tags.issues);
            }
        },
        alertFailureOn(weak_from_this()), true);
}

void RegisterAddTagViewController::addTagBtn(const std::vector<protocol::SkillTag>& issues) {
    // An empty list adds nothing; it also keeps frames.back() below from being read on an empty
    // vector.
    if (issues.empty()) {
        return;
    }
    const double width = ui::Screen::size().width;
    std::vector<double> widths;
    for (const auto& category : issues) {
        widths.push_back(buttonWidth(category.isuName));
    }
    // frames is read at the same index as issues, one frame per measured width.
    const auto frames = flowTags(widths, TagFlow::picker(kFirstRowTop, width));
    for (size_t i = 0; i < issues.size(); ++i) {
        const auto& category = issues[i];
        const std::string& name = category.isuName;
        auto button = ui::make<ui::Button>(frames[i]);
        // A radius of half the height rounds each button into a capsule.
        Pubilc::setBorderRaidus(frames[i].height() / 2, 1, ui::Color::black(), button);
        button->setBackgroundColor(ui::Color::white());
        button->titleLabel()->setFont(kTagFont);
        button->setTitleColor(ui::Color::black());
        button->setTitle(name);
        // The category id rides on the button's tag, cast to int; selectSkillEvents reads it back
        // as the id to save.
        button->setTag(static_cast<int>(category.isuId));
        button->addTarget(
            weak_from_this(), ui::ControlEvent::TouchUpInside,
            core::weakCallback(this, [](RegisterAddTagViewController& screen, ui::Control& sender) {
                screen.selectSkillEvents(static_cast<ui::Button&>(sender));
            }));
        for (const auto& tag : nowUserTagsArray_) {
            if (tag == name) {
                // Cleared first so the toggle below lands on selected, which also records the id
                // and name.
                button->setSelected(false);
                selectSkillEvents(*button);
            }
        }
        superView_->addSubview(button);
    }
    // Every row can be scrolled to, the last one included.
    superView_->setContentSize({width, frames.back().maxY() + kBottomMargin});
}

void RegisterAddTagViewController::selectSkillEvents(ui::Button& button) {
    // Toggles first, then follows the new state. Selected appends the id and name to the end, so
    // the vectors keep the order chosen; unselected erases every matching entry from both.
    button.setSelected(!button.isSelected());
    const std::string name = button.currentTitle();
    if (button.isSelected()) {
        button.setBackgroundColor(ui::Color::black());
        button.setTitleColor(ui::Color::white());
        selectSkillIDArray_.push_back(button.tag());
        selectSkillNameArray_.push_back(name);
    } else {
        button.setBackgroundColor(ui::Color::white());
        button.setTitleColor(ui::Color::black());
        std::erase(selectSkillIDArray_, static_cast<long long>(button.tag()));
        std::erase(selectSkillNameArray_, name);
    }
}

void RegisterAddTagViewController::clickDoneEvents() {
    // No selection stops here with an alert, before operationType_ is looked at.
    if (selectSkillIDArray_.empty() && selectSkillNameArray_.empty()) {
        createAlertforMessage(*this, "请至少选择一个技能!");
        return;
    }
    if (!operationType_) {
        return;
    }
    // The chosen ids as one JSON string, the form both saveTags and registerUser send as isuIds.
    const std::string isuIds = Pubilc::willObjectToJSONString(core::Json(selectSkillIDArray_));
    switch (*operationType_) {
        case TagOperation::OtherLogin:
            saveTags(userID_, isuIds);
            break;
        case TagOperation::Edit:
            // An edit saves against the stored signed-in user's id rather than userID_.
            saveTags(UserInfo::shareInstance().uID(), isuIds);
            break;
        case TagOperation::Register:
            registerUser(isuIds);
            break;
    }
}

void RegisterAddTagViewController::saveTags(const std::string& userId, const std::string& isuIds) {
    std::weak_ptr<RegisterAddTagViewController> screen =
        std::static_pointer_cast<RegisterAddTagViewController>(shared_from_this());
    // A first QQ sign-in names the account it finishes: it is not stored yet.
    RequestHelper::shareInstance().postAs<protocol::issue::kSaveUserTags>(
        userId, {.isuIds = isuIds},
        [screen](const protocol::NoData&) {
            auto shown = screen.lock();
            if (!shown) {
                return;
            }
            // A first QQ sign-in ends by signing in with the record handed over by
            // OtherLoginManager and the provider named by loginType_. Every other save posts the
            // refresh, tells the delegate the names in chosen order and pops.
            if (shown->operationType_ == TagOperation::OtherLogin) {
                signInUser(shown->userDict_, getUserSource(shown->loginType_));
            } else {
                core::NotificationCenter::defaultCenter().post(notifications::kRefreshTableBbs);
                if (auto delegate = shown->delegate()) {
                    delegate->uploadSuccessTags(shown->selectSkillNameArray_);
                }
                if (auto navigation = shown->navigationController()) {
                    navigation->popViewController(true);
                }
            }
        },
        alertFailureOn(weak_from_this()), true);
}

void RegisterAddTagViewController::registerUser(const std::string& isuIds) {
    std::weak_ptr<ui::ViewController> screen = weak_from_this();
    // Sends the details carried from the earlier registration steps, with the avatar image as the
    // upload; a reply signs in a phone user, storing the access code only when that succeeds.
    RequestHelper::shareInstance().upload<protocol::login::kRegister>(
        {.uMark = userPhoneNumber_,
         .uPsd = userPwd_,
         .uName = userNickName_,
         .isuIds = isuIds,
         .device = {.uJGCommonRegId = pushRegistrationId()}},
        {userAvatar_},
        [](const protocol::UserRecord& user) {
            if (signInUser(user.record, kProviderPhone)) {
                storeAccessCode(user);
            }
        },
        alertFailureOn(weak_from_this()), true);
}
