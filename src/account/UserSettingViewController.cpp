/*
 * Runs the settings table: a profile section of five rows for a phone account and three otherwise,
 * then service and about sections of three rows, and a sign-out footer. Avatar, nickname and sex
 * edits post straight to the server and update UserInfo on success. changeFailure turns a
 * connection error into storedUserUnsure_, and the alert's dismissal or the next viewWillAppear
 * then rereads the centre record and repaints the sex buttons and avatar. The avatar, nickname and
 * sex cells are kept in members so later replies can reach them.
 */
#include "account/UserSettingViewController.h"

#include <optional>
#include <vector>

#include "account/AvatarPicker.h"
#include "account/ForgetPwdViewController.h"
#include "account/RegisterNickNameViewController.h"
#include "account/UserAboutMeViewController.h"
#include "account/UserFeedbackViewController.h"
#include "account/UserFixPhoneViewController.h"
#include "base/BasisWebViewController.h"
#include "base/Pubilc.h"
#include "base/TagFlow.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Text.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/Weak.h"
#include "platform/services/ImageCache.h"
#include "platform/services/KeyboardManager.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "store/Notifications.h"
#include "store/UserInfo.h"

namespace {

constexpr double kSettingRowHeight = 51;
constexpr double kSectionHeaderHeight = 6;
constexpr double kSectionFooterHeight = 5;
constexpr double kFooterHeight = 100;
constexpr double kSignOutCorner = 20;

// The sections and their rows, as index paths number them.
constexpr int kProfileSection = 0, kServiceSection = 1, kAboutSection = 2;
constexpr int kAvatarRow = 0, kNickNameRow = 1, kSexRow = 2, kPhoneRow = 3, kPasswordRow = 4;
constexpr int kClearCacheRow = 0, kFeedbackRow = 1, kQuestionsRow = 2;
constexpr int kAboutRow = 0, kVersionRow = 1, kRateRow = 2;
// Rows kPhoneRow and kPasswordRow exist only in the five-row count; numberOfRowsInSection picks
// between these two counts.
constexpr int kPhoneAccountProfileRows = 5;
constexpr int kOtherAccountProfileRows = 3;

// The woman colour also paints the sign-out button; the sex button not selected gets the grey.
constexpr const char* kWomanColour = "FF3344";
constexpr const char* kManColour = "0EBAF4";
constexpr const char* kUnselectedColour = "B0BEC5";

template <class Cell>
std::shared_ptr<Cell> dequeue(ui::TableView& table, const char* identifier) {
    // A cell of another class gives nullptr, which callers dereference, so each identifier must be
    // registered with the matching class in viewDidLoad.
    return std::dynamic_pointer_cast<Cell>(table.dequeueReusableCellWithIdentifier(identifier));
}

}  // namespace

void UserSettingViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    // The shared keyboard manager is off while this screen shows and stays off after it leaves,
    // since viewWillDisappear disables it too.
    svc::KeyboardManager::shared().setEnable(false);
    // Set after a connection failure on a change; each return to the screen retries the read until
    // a stored reply clears it.
    if (storedUserUnsure_) {
        readStoredUser();
    }
}

void UserSettingViewController::viewWillDisappear(bool animated) {
    BasisViewController::viewWillDisappear(animated);
    svc::KeyboardManager::shared().setEnable(false);
}

void UserSettingViewController::loginOutEvents() {
    auto& defaults = core::UserDefaults::standard();
    // An empty string, not a removal, replaces the access code, and synchronize's result tells
    // whether it reached disk.
    defaults.setObject("", "accesscode");
    const bool codeCleared = defaults.synchronize();
    // Signed out on screen whatever the disk says; what it refused is finished at the next
    // launch, and the person is told so once.
    const bool userDeleted = UserInfo::shareInstance().userLoginOut();
    // Either failure alone schedules the sign-out for the next launch and shows the single alert.
    if (!codeCleared || !userDeleted) {
        UserInfo::finishSignOutAtNextLaunch();
        auto alert = ui::make<ui::AlertController>(kSignOutNotSavedMessage, std::nullopt);
        alert->addAction(ui::AlertAction::make("确定"));
        ui::Application::shared().presentAlert(alert, true, {});
    }
}

void UserSettingViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText("设置");

    // The table fills the view now and is resized in viewDidLayoutSubviews once the final bounds
    // are known.
    userSetTable_ = ui::make<ui::TableView>(view()->bounds(), ui::TableViewStyle::Grouped);
    userSetTable_->setBackgroundColor(backgroundColor());
    userSetTable_->registerClass<SettingAvatarTableCell>(SettingAvatarTableCell::kReuseIdentifier);
    userSetTable_->registerClass<SettingNNameTableCell>(SettingNNameTableCell::kReuseIdentifier);
    userSetTable_->registerClass<SettingSexTableCell>(SettingSexTableCell::kReuseIdentifier);
    userSetTable_->registerClass<SettingPhoneTableCell>(SettingPhoneTableCell::kReuseIdentifier);
    userSetTable_->registerClass<SettingTableCell>(SettingTableCell::kReuseIdentifier);
    // The password row uses SettingTableCell under its own identifier, so its reused cells are
    // kept apart from the service and about rows.
    userSetTable_->registerClass<SettingTableCell>(SettingTableCell::kPasswordReuseIdentifier);
    userSetTable_->registerClass<SettingVersionTableCell>(
        SettingVersionTableCell::kReuseIdentifier);
    userSetTable_->setRowHeight(kSettingRowHeight);
    userSetTable_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);

    const double width = view()->bounds().size.width;
    setTableFooterView_ = ui::make<ui::View>(ui::Rect{0, 0, width, kFooterHeight});
    // Inset 30 points on each side inside the 100-point footer: on a 375-point width the button is
    // 315 wide.
    loginOutBtn_ = ui::make<ui::Button>(ui::Rect{30, 20, width - 60, 40});
    loginOutBtn_->setTitle(kSignOutTitle);
    loginOutBtn_->setTitleColor(ui::Color::white());
    loginOutBtn_->setBackgroundColor(Pubilc::colorWithHexString(kWomanColour));
    Pubilc::cutRoundView(loginOutBtn_, kSignOutCorner);
    loginOutBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                            core::weakCallback(this, &UserSettingViewController::loginOutEvents));
    setTableFooterView_->addSubview(loginOutBtn_);
    userSetTable_->setTableFooterView(setTableFooterView_);

    const auto self = shared_from_this();
    // The aliasing constructor makes these pointers share ownership of the screen while pointing
    // at its data-source and delegate bases, so holding either keeps the screen alive.
    userSetTable_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, this));
    userSetTable_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, this));
    view()->addSubview(userSetTable_);

    // Each ChangeUserData post runs showStoredPhoneNumber; the returned token is kept in
    // userChanged_.
    userChanged_ = core::NotificationCenter::defaultCenter().addObserver(
        notifications::kChangeUserData,
        core::weakCallback(this, &UserSettingViewController::showStoredPhoneNumber));
}

void UserSettingViewController::showStoredPhoneNumber() {
    // The rest of the table keeps what this screen shows: a nickname typed and not saved stays.
    if (userSetTable_ && userSetTable_->numberOfRowsInSection(kProfileSection) > kPhoneRow) {
        userSetTable_->reloadRowsAtIndexPaths({ui::IndexPath::forRow(kPhoneRow, kProfileSection)},
                                              ui::TableViewRowAnimation::None);
    }
}

void UserSettingViewController::viewDidLayoutSubviews() {
    BasisViewController::viewDidLayoutSubviews();
    userSetTable_->setFrame(view()->bounds());
}

int UserSettingViewController::numberOfSectionsInTableView(ui::TableView&) {
    return 3;
}

int UserSettingViewController::numberOfRowsInSection(ui::TableView&, int section) {
    // The count is read from the stored number on every call, so a reload after the number changes
    // can add or drop rows 3 and 4.
    if (section == kProfileSection) {
        // An account of the QQ sign-in has no phone number and no password.
        return Pubilc::isPhone(UserInfo::shareInstance().uPhoneNumber()) ? kPhoneAccountProfileRows
                                                                         : kOtherAccountProfileRows;
    }
    // The service and about sections always have three rows.
    return 3;
}

std::shared_ptr<ui::TableViewCell> UserSettingViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, ui::IndexPath indexPath) {
    const auto& user = UserInfo::shareInstance();
    // plain empties connectLabel, so a plain row shows no trailing text whatever a reused cell
    // held.
    const auto plain = [&tableView](const char* identifier, const std::string& text) {
        auto cell = dequeue<SettingTableCell>(tableView, identifier);
        cell->descTextLabel()->setText(text);
        cell->connectLabel()->setText("");
        return cell;
    };

    if (indexPath.section == kProfileSection) {
        switch (indexPath.row) {
            case kAvatarRow: {
                // Kept in avatarCell_ so an upload or a reread can change its image later.
                avatarCell_ = dequeue<SettingAvatarTableCell>(
                    tableView, SettingAvatarTableCell::kReuseIdentifier);
                svc::ImageCache::shared().setImage(avatarCell_->settingForAvatarimg(),
                                                   Pubilc::URLEncodedString(user.uAvatar()),
                                                   "placeImage");
                return avatarCell_;
            }
            case kNickNameRow: {
                nickNameCell_ = dequeue<SettingNNameTableCell>(
                    tableView, SettingNNameTableCell::kReuseIdentifier);
                nickNameCell_->fixNickNameTF()->setText(user.uName());
                // The screen is the field's delegate, so the Done key reaches
                // textFieldShouldReturn, which sends the nickname.
                nickNameCell_->fixNickNameTF()->setDelegate(
                    std::shared_ptr<ui::TextFieldDelegate>(shared_from_this(), this));
                return nickNameCell_;
            }
            case kSexRow: {
                sexCell_ =
                    dequeue<SettingSexTableCell>(tableView, SettingSexTableCell::kReuseIdentifier);
                // Taps pass first as false, so a tap on the sex not stored posts a change.
                const auto select = [](UserSettingViewController& screen, ui::Button& sender) {
                    screen.userSelectSex(sender, false);
                };
                // setAction first removes this screen's earlier targets, so a reused cell does not
                // gather one handler per reload.
                setAction(*sexCell_->setting_woManBtn(), select);
                setAction(*sexCell_->setting_ManBtn(), select);
                // Any stored value that getUserSex does not map to kManTag selects the woman
                // button.
                const auto& stored = getUserSex(user.uSex()) == SettingSexTableCell::kManTag
                                         ? sexCell_->setting_ManBtn()
                                         : sexCell_->setting_woManBtn();
                // first set to true only colours the buttons; no request goes out while the cell
                // is built.
                userSelectSex(*stored, true);
                return sexCell_;
            }
            case kPhoneRow: {
                auto cell = dequeue<SettingPhoneTableCell>(tableView,
                                                           SettingPhoneTableCell::kReuseIdentifier);
                cell->phoneNumberLabel()->setText(user.uPhoneNumber());
                setAction(*cell->changePhoneNuberBtn(),
                          [](UserSettingViewController& screen, ui::Button&) {
                              screen.changePhoneEvents();
                          });
                return cell;
            }
            default:
                // For a phone account only kPasswordRow reaches this default; the three-row
                // section never asks for it.
                return plain(SettingTableCell::kPasswordReuseIdentifier, "修改密码");
        }
    }
    if (indexPath.section == kServiceSection) {
        static const char* const kTitles[] = {"清理缓存", "吐槽信箱", "常见问题"};
        // The titles follow the order of kClearCacheRow, kFeedbackRow and kQuestionsRow, which
        // didSelectRowAtIndexPath relies on.
        return plain(SettingTableCell::kReuseIdentifier, kTitles[indexPath.row % 3]);
    }
    // Reaching here means the about section; only its middle row uses the version cell class.
    if (indexPath.row == kVersionRow) {
        auto cell =
            dequeue<SettingVersionTableCell>(tableView, SettingVersionTableCell::kReuseIdentifier);
        cell->descTextLabel()->setText("当前版本");
        cell->connectLabel()->setText(kVersionText);
        return cell;
    }
    // Row 0 is the about row; any other row left here is kRateRow.
    return plain(SettingTableCell::kReuseIdentifier,
                 indexPath.row == kAboutRow ? "关于我们" : "在App Store上对Tornivo评分");
}

void UserSettingViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                        ui::IndexPath indexPath) {
    // A nickname being typed is left unsaved.
    view()->endEditing(true);
    tableView.deselectRowAtIndexPath(indexPath, true);

    // Taps on the nickname and sex rows do nothing here; those rows act through their own field
    // and buttons.
    if (indexPath.section == kProfileSection) {
        if (indexPath.row == kAvatarRow) {
            showAvatarSheet();
        } else if (indexPath.row == kPhoneRow) {
            changePhoneEvents();
        } else if (indexPath.row == kPasswordRow) {
            // The change of password: the reset screen in its change mode.
            auto change = ui::make<ForgetPwdViewController>();
            change->setPwdType(ForgetPwdViewController::kChange);
            push(change);
        }
    } else if (indexPath.section == kServiceSection) {
        if (indexPath.row == kClearCacheRow) {
            // The alert shows only when clearCache reports success; a failure shows nothing.
            if (Pubilc::clearCache()) {
                createAlertforMessage(*this, "缓存清除成功");
            }
        } else if (indexPath.row == kFeedbackRow) {
            push(ui::make<UserFeedbackViewController>());
        } else {  // kQuestionsRow
            auto web = ui::make<BasisWebViewController>();
            web->setWebURL(RequestServerAddress() + "/ds/123/cjwt.html");
            web->setWebTitle("常见问题");
            push(web);
        }
    } else if (indexPath.row == kAboutRow) {
        push(ui::make<UserAboutMeViewController>());
    } else if (indexPath.row == kRateRow) {
        // The store page opens outside the app; this screen stays where it is.
        ui::Application::shared().openExternalURL(kStorePageURL);
    }
}

std::optional<double> UserSettingViewController::heightForFooterInSection(ui::TableView&,
                                                                          int section) {
    // The last section gets no footer gap, so the sign-out footer follows it directly.
    return section == kAboutSection ? 0 : kSectionFooterHeight;
}

std::optional<double> UserSettingViewController::heightForHeaderInSection(ui::TableView&, int) {
    return kSectionHeaderHeight;
}

void UserSettingViewController::showAvatarSheet() {
    avatar_picker::showSheet(
        *this,
        core::weakCallback(this, &UserSettingViewController::actionSheetDidDismissWithButtonIndex));
}

void UserSettingViewController::actionSheetDidDismissWithButtonIndex(int buttonIndex) {
    // Passes the sheet's button index to openPicker with this screen as the picker's delegate; the
    // aliasing pointer keeps the screen alive while it is held.
    avatar_picker::openPicker(
        *this, buttonIndex,
        std::shared_ptr<svc::ImagePickerControllerDelegate>(shared_from_this(), this));
}

void UserSettingViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    svc::ImagePickerController& picker, const svc::PickedMedia& info) {
    // The picture as taken or picked, not the edited crop.
    auto picture = Pubilc::imageCompressForWidth(info.originalImage);
    picker.dismissViewController(true);
    // When compression yields no image, nothing is uploaded.
    if (picture) {
        uploadAvatar(picture);
    }
}

void UserSettingViewController::uploadAvatar(const std::shared_ptr<ui::Image>& picture) {
    std::weak_ptr<UserSettingViewController> screen =
        std::static_pointer_cast<UserSettingViewController>(shared_from_this());
    RequestHelper::shareInstance().upload<protocol::user::kChangeAvatar>(
        {}, {picture},
        [screen, picture](const protocol::user::ChangedAvatar& changed) {
            // UserInfo takes the server's new icon address even when the screen is gone; only the
            // visible cell needs the screen.
            UserInfo::shareInstance().updateUserAvatar(changed.userIcon);
            const auto shown = screen.lock();
            if (shown && shown->avatarCell_) {
                // The picture sent, which the old avatar still loading must not replace.
                const auto& avatar = shown->avatarCell_->settingForAvatarimg();
                svc::ImageCache::shared().cancelImageLoad(avatar.get());
                avatar->setImage(picture);
            }
        },
        changeFailure(), true);
}

void UserSettingViewController::sendNickName(const std::string& name) {
    // The server refuses an empty name with a message that names no field.
    if (core::trimmed(name).empty()) {
        createAlertforMessage(*this, RegisterNickNameViewController::kNoNickName);
        return;
    }
    // The untrimmed name is measured here, and it is also what is sent and stored.
    if (!checkTextLimit(*this, name, RegisterNickNameViewController::kNickNameName,
                        protocol::limits::kNickName)) {
        return;
    }
    // On success only the stored nickname changes, since the field already shows what was typed.
    RequestHelper::shareInstance().post<protocol::user::kChangeNickName>(
        {.uName = name},
        [name](const protocol::NoData&) { UserInfo::shareInstance().updateUserNickName(name); },
        changeFailure(), true);
}

void UserSettingViewController::userSelectSex(ui::Button& sender, bool first) {
    const int tag = sender.tag();
    // A tap on the sex already stored, or the first paint, only recolours the buttons and sends
    // nothing.
    if (tag == getUserSex(UserInfo::shareInstance().uSex()) || first) {
        fixBtnBackColor(tag);
        return;
    }
    // The sex sent is the tag's offset from kWomanTag, so the woman button sends 0.
    const int sex = tag - SettingSexTableCell::kWomanTag;
    std::weak_ptr<UserSettingViewController> screen =
        std::static_pointer_cast<UserSettingViewController>(shared_from_this());
    // The buttons keep their old colours until the server agrees; only the success handler
    // repaints them.
    RequestHelper::shareInstance().post<protocol::user::kChangeSex>(
        {.uSex = sex},
        [screen, sex, tag](const protocol::NoData&) {
            UserInfo::shareInstance().updateUserSex(sex);
            if (const auto shown = screen.lock()) {
                shown->fixBtnBackColor(tag);
            }
        },
        changeFailure(), true);
}

RequestHelper::Failure UserSettingViewController::changeFailure() {
    std::weak_ptr<UserSettingViewController> screen =
        std::static_pointer_cast<UserSettingViewController>(shared_from_this());
    // The handler holds the screen weakly, so a failure that arrives after the screen is gone
    // shows nothing.
    return [screen](int code, const std::string& message) {
        const auto shown = screen.lock();
        if (!shown) {
            return;
        }
        // Only a connection error leaves it unknown whether the server stored the change.
        if (code != RequestHelper::kConnectionError) {
            // Refused, or not sent: the server holds what it held.
            createAlertforFailure(*shown, message);
            return;
        }
        // Read once the person has seen the failure: by then a stalled server has had its time to
        // store the change, which a read sent beside it might not yet see.
        shown->storedUserUnsure_ = true;
        createAlertforFailure(*shown, message, [screen] {
            if (const auto still = screen.lock()) {
                still->readStoredUser();
            }
        });
    };
}

void UserSettingViewController::readStoredUser() {
    std::weak_ptr<UserSettingViewController> screen =
        std::static_pointer_cast<UserSettingViewController>(shared_from_this());
    // The id taken at send time lets the reply be dropped if the account changed meanwhile.
    const std::string caller = UserInfo::shareInstance().uID();
    // With an empty failure handler, a failed read shows nothing and storedUserUnsure_ stays set
    // for the next appearance.
    RequestHelper::shareInstance().post<protocol::user::kCentreRecord>(
        {},
        [screen, caller](const protocol::user::Centre& reply) {
            auto& user = UserInfo::shareInstance();
            if (user.uID() != caller) {
                return;  // signed out, or another account, meanwhile
            }
            // The avatar address before storing, so that showStoredProfile reloads the image only
            // when it changed.
            const std::string shownAvatar = user.uAvatar();
            // A record that UserInfo does not store leaves storedUserUnsure_ set, so the next
            // appearance retries.
            if (!user.storeCentreRecord(reply.userCenterInfo.record,
                                        tagNamesOf(reply.userIssues))) {
                return;
            }
            if (const auto shown = screen.lock()) {
                shown->storedUserUnsure_ = false;
                shown->showStoredProfile(shownAvatar);
            }
        },
        {}, false);
}

void UserSettingViewController::showStoredProfile(const std::string& shownAvatar) {
    const auto& user = UserInfo::shareInstance();
    // Only the sex buttons and the avatar are refreshed; the nickname field keeps what the screen
    // shows.
    fixBtnBackColor(getUserSex(user.uSex()));
    if (avatarCell_ && user.uAvatar() != shownAvatar) {
        svc::ImageCache::shared().setImage(avatarCell_->settingForAvatarimg(),
                                           Pubilc::URLEncodedString(user.uAvatar()), "placeImage");
    }
}

void UserSettingViewController::fixBtnBackColor(int tag) {
    // Before the sex row has been built there is nothing to colour.
    if (!sexCell_) {
        return;
    }
    const auto& woman = sexCell_->setting_woManBtn();
    const auto& man = sexCell_->setting_ManBtn();
    // Any tag other than kWomanTag paints the man button as selected.
    const bool isWoman = tag == SettingSexTableCell::kWomanTag;
    if (isWoman) {
        woman->setBackgroundColor(Pubilc::colorWithHexString(kWomanColour));
        man->setBackgroundColor(Pubilc::colorWithHexString(kUnselectedColour));
    } else {
        man->setBackgroundColor(Pubilc::colorWithHexString(kManColour));
        woman->setBackgroundColor(Pubilc::colorWithHexString(kUnselectedColour));
    }
    // The coloured button reads as the selected one.
    woman->setSelected(isWoman);
    man->setSelected(!isWoman);
}

void UserSettingViewController::changePhoneEvents() {
    push(ui::make<UserFixPhoneViewController>());
}

bool UserSettingViewController::textFieldShouldReturn(ui::TextField& textField) {
    // Other return keys send nothing but still return true.
    if (textField.returnKeyType() == ui::ReturnKeyType::Done) {
        view()->endEditing(true);
        sendNickName(textField.text());
    }
    return true;
}

int UserSettingViewController::getUserSex(const std::string& sex) {
    // Only the exact string 男 maps to man; an empty or any other value maps to woman.
    return sex == "男" ? SettingSexTableCell::kManTag : SettingSexTableCell::kWomanTag;
}

void UserSettingViewController::push(const std::shared_ptr<ui::ViewController>& screen) {
    // With no navigation controller, or a null screen, nothing is pushed.
    if (auto navigation = navigationController(); navigation && screen) {
        navigation->pushViewController(screen, true);
    }
}

void UserSettingViewController::setAction(ui::Button& button, ButtonAction action) {
    const std::weak_ptr<ui::ViewController> self = weak_from_this();
    // Removes the targets this screen set on the button before, so each tap runs only the new
    // action.
    button.removeTarget(self.lock().get());
    button.addTarget(
        self, ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, [action = std::move(action)](UserSettingViewController& screen,
                                                              ui::Control& sender) {
            // The cast holds because setAction attaches its callback only to Buttons.
            action(screen, static_cast<ui::Button&>(sender));
        }));
}
