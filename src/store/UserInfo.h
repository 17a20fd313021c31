#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Json.h"
#include "store/Notifications.h"

// The signed-in user: the server's user record, kept whole as JSON text in "tbl_userdata" (one
// row at most) and read back at the next launch, with the few properties that screens read.
// Main thread only.
class UserInfo {
  public:
    // Posted after a record was stored with the load flag true and after a sign-out.
    static constexpr const char* kCheckUserLogin = notifications::kCheckUserLogin;
    // Posted after a record was stored with the load flag false (a profile change).
    static constexpr const char* kChangeUserData = notifications::kChangeUserData;

    // The current app context's object; made on first use, which loads the stored user.
    static UserInfo& shareInstance();

    bool checkLogin() const { return checkLogin_; }
    // Text forms of the record's "userId", "uName", "uIcon" and "uMark" ("(null)" for a missing
    // key); uID is "" while nobody is signed in.
    const std::string& uID() const { return uID_; }
    const std::string& uName() const { return uName_; }
    const std::string& uAvatar() const { return uAvatar_; }
    // "男" or "女" (getUserSex of "uSex").
    const std::string& uSex() const { return uSex_; }
    const std::string& uPhoneNumber() const { return uPhoneNumber_; }
    // The whole record; nothing while signed out.
    const std::optional<core::Json>& uUserDict() const { return uUserDict_; }

    // Loads the stored user. A stored record that is not a JSON object is removed: nobody is
    // signed in.
    void selectFromData();
    // Stores the record as the signed-in user in place of any other, in one transaction. Only
    // once that is committed do the properties change and "CheckUserLogin" (loadNotifi) or
    // "ChangeUserData" go out. False, and nothing changed, when the record is not a dictionary
    // or cannot be stored.
    bool userDataNeedUpdate(const core::Json& record, bool loadNotifi);
    // Change one field of the stored record and store it again as a profile change. False while
    // signed out. An avatar or nickname that isNullOrEmptyText calls empty is stored as "".
    bool updateUserAvatar(std::string_view avatar);
    bool updateUserNickName(std::string_view nickName);
    bool updateUserSex(long long sex);
    // Lays a centre record (protocol::user::kCentreRecord: the profile as the server holds it) over
    // the stored record, with the user's skill tags' names, and stores it as a profile change. The
    // centre record says nothing of the account: the phone number, the user type and the access
    // code stay as stored. False while signed out.
    bool storeCentreRecord(const core::Json& centre, const std::vector<std::string>& tags);
    // Deletes the stored user, signs out in memory and posts "CheckUserLogin": on screen the
    // sign-out takes effect even when the delete fails, which the result tells (false). The
    // name, avatar, sex and phone number keep their old values until the next record.
    bool userLoginOut();
    // For a sign-out that could not be written (a full disk): marks it, with an empty file that
    // needs no room for data, so that the next launch empties the stored access code, deletes
    // the stored user and starts signed out. False when even the mark cannot be made.
    static bool finishSignOutAtNextLaunch();
    // Derives the properties from a record's JSON text.
    void initUserJson(std::string_view json);
    // "男" for 1, "女" for anything else.
    static std::string getUserSex(long long sex);

    void postLoginNotifi();
    void postChangeUserData();

    UserInfo(const UserInfo&) = delete;
    UserInfo& operator=(const UserInfo&) = delete;

  private:
    UserInfo();
    void signOutInMemory();
    // At launch, after finishSignOutAtNextLaunch: what the sign-out could not write, written now.
    void finishPendingSignOut();

    bool checkLogin_ = false;
    std::string uID_;
    std::string uName_;
    std::string uAvatar_;
    std::string uSex_;
    std::string uPhoneNumber_;
    std::optional<core::Json> uUserDict_;
};
