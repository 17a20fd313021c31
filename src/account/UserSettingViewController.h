#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/SettingCells.h"
#include "base/BasisViewController.h"
#include "net/RequestHelper.h"
#include "platform/core/NotificationCenter.h"
#include "platform/services/ImagePicker.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

// The signed-in user's settings ("设置"), opened by class name from the personal centre's menu:
// avatar, nickname and sex changed in place (`user::kChangeAvatar`, `kChangeNickName` and
// `kChangeSex`), the phone number (change of number) and "修改密码" rows of a phone account,
// "清理缓存", "吐槽信箱", "常见问题", "关于我们", the version, the store page, and "退出登录" in
// the table's footer. A nickname left empty is asked for rather than sent.
//
// The table is built once: a change made here shows where it was made (a nickname typed and not
// saved stays typed, also when the screen comes back), and only the phone number, which the
// screen it opens changes, is read again on "ChangeUserData".
//
// A change whose reply was lost may have been stored all the same: once its failure is dismissed
// the screen reads the user's record from the server (`user::kCentreRecord`), stores it as the
// signed-in user's and shows its sex and avatar (a nickname typed stays in its field); a read that
// fails too is made again when the screen next appears.
class UserSettingViewController : public BasisViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public ui::TextFieldDelegate,
                                  public svc::ImagePickerControllerDelegate {
  public:
    // The version the version row shows.
    static constexpr const char* kVersionText = "V1.0.0";
    // The app's page in the store, where people rate it.
    static constexpr const char* kStorePageURL = "https://store.tornivo.example/app/tornivo";
    static constexpr const char* kSignOutTitle = "退出登录";
    // Told when the sign-out could not be written on this phone (a full disk).
    static constexpr const char* kSignOutNotSavedMessage =
        "登录信息未能从本机清除,将在下次启动时清除";

  protected:
    UserSettingViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "UserSettingViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override { return "设置"; }

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Empties "accesscode" and signs out; the app shows the welcome pages.
    void loginOutEvents();

    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, ui::IndexPath indexPath) override;
    std::optional<double> heightForFooterInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;

    // The avatar sheet's answer (avatar_picker::openPicker).
    void actionSheetDidDismissWithButtonIndex(int buttonIndex);
    void imagePickerControllerDidFinishPickingMediaWithInfo(svc::ImagePickerController& picker,
                                                            const svc::PickedMedia& info) override;

    // A sex button: a request for the other sex (not `first`), else only the colours.
    void userSelectSex(ui::Button& sender, bool first);
    // Woman (201) in "FF3344", anything else the man in "0EBAF4"; the other button "B0BEC5".
    void fixBtnBackColor(int tag);
    // Opens the change of phone number.
    void changePhoneEvents();
    // The done key sends the nickname as typed.
    bool textFieldShouldReturn(ui::TextField& textField) override;

    // The tag of a sex text: "男" gives 202, anything else 201.
    static int getUserSex(const std::string& sex);

    const std::shared_ptr<ui::TableView>& userSetTable() const { return userSetTable_; }
    const std::shared_ptr<ui::View>& setTableFooterView() const { return setTableFooterView_; }
    const std::shared_ptr<ui::Button>& loginOutBtn() const { return loginOutBtn_; }
    const std::shared_ptr<SettingAvatarTableCell>& avatarCell() const { return avatarCell_; }
    const std::shared_ptr<SettingNNameTableCell>& nickNameCell() const { return nickNameCell_; }
    const std::shared_ptr<SettingSexTableCell>& sexCell() const { return sexCell_; }

  private:
    // The phone row shows the stored number again (a phone account's).
    void showStoredPhoneNumber();
    void showAvatarSheet();
    void uploadAvatar(const std::shared_ptr<ui::Image>& picture);
    void sendNickName(const std::string& name);
    // The failure of a change sent from here: shown, and after a lost reply the stored user read
    // again (readStoredUser) once it is dismissed.
    RequestHelper::Failure changeFailure();
    void readStoredUser();
    // Shows the stored sex, and the stored avatar when it is not `shownAvatar`.
    void showStoredProfile(const std::string& shownAvatar);
    void push(const std::shared_ptr<ui::ViewController>& screen);
    using ButtonAction = std::function<void(UserSettingViewController&, ui::Button&)>;
    // The button's touch-up runs `action` only (a reused cell's button drops its earlier one).
    void setAction(ui::Button& button, ButtonAction action);

    std::shared_ptr<ui::TableView> userSetTable_;
    std::shared_ptr<ui::View> setTableFooterView_;
    std::shared_ptr<ui::Button> loginOutBtn_;
    std::shared_ptr<SettingAvatarTableCell> avatarCell_;
    std::shared_ptr<SettingNNameTableCell> nickNameCell_;
    std::shared_ptr<SettingSexTableCell> sexCell_;
    core::ObserverToken userChanged_;
    // A change's reply was lost and the server's record not read since.
    bool storedUserUnsure_ = false;
};
