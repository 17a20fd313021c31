/*
 * Keeps the signed-in user in memory and as the one row of tbl_userdata, each database step inside
 * a PYDBManage::Session. Construction either finishes a sign-out left pending by a mark file or
 * loads the stored row. Every store goes through userDataNeedUpdate, which replaces the row in one
 * transaction and only then derives the properties again from the stored text and posts a
 * notification. The profile setters copy uUserDict_, change the copy and store it, so they need a
 * signed-in user.
 */
#include "store/UserInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/core/ServiceSlot.h"
#include "platform/core/UserDefaults.h"
#include "platform/sql/Database.h"
#include "store/EmptyText.h"
#include "store/PYDBManage.h"

namespace {

// An empty file whose presence alone tells the next launch to finish a sign-out; its content is
// never read.
std::filesystem::path pendingSignOutMark() {
    return core::Paths::preferences() / "tornivo.sign-out-pending";
}

// False when the database cannot be opened or the begin, the delete or the commit fails.
bool deleteStoredUser() {
    PYDBManage::Session db;
    if (!db) {
        return false;
    }
    sql::Transaction transaction(*db);
    return transaction && db->executeUpdate("delete from tbl_userdata") && transaction.commit();
}

}  // namespace

// Made with new inside the lambda because the constructor is private, which std::make_shared
// cannot reach.
UserInfo& UserInfo::shareInstance() {
    return core::serviceSlot<UserInfo>.get(
        "UserInfo", [] { return std::shared_ptr<UserInfo>(new UserInfo()); });
}

UserInfo::UserInfo() {
    std::error_code error;
    if (std::filesystem::exists(pendingSignOutMark(), error)) {
        finishPendingSignOut();
    } else {
        selectFromData();
    }
}

bool UserInfo::finishSignOutAtNextLaunch() {
    std::error_code error;
    std::filesystem::create_directories(pendingSignOutMark().parent_path(), error);
    // O_CREAT with mode 0600 makes an owner-only empty file, or opens one already there; nothing
    // is written to it.
    const int fd = ::open(pendingSignOutMark().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

void UserInfo::finishPendingSignOut() {
    signOutInMemory();
    auto& defaults = core::UserDefaults::standard();
    defaults.setObject("", "accesscode");
    // The result is kept apart so that deleteStoredUser, first in the && below, runs whether or
    // not the code was written.
    const bool codeCleared = defaults.synchronize();
    // Until both are written the mark stays, and each launch starts signed out.
    if (deleteStoredUser() && codeCleared) {
        std::error_code error;
        std::filesystem::remove(pendingSignOutMark(), error);
    }
}

void UserInfo::selectFromData() {
    PYDBManage::Session db;
    if (!db) {
        signOutInMemory();
        return;
    }
    std::optional<std::string> userId;
    std::optional<std::string> json;
    {
        // Only the first row is read, and the query ends with this block, before the delete below
        // opens a transaction.
        auto rows = db->executeQuery("select * from tbl_userdata");
        if (rows.next()) {
            // A NULL column reads as "", so the row still counts as a stored user and initUserJson
            // decides whether it is usable.
            userId = rows.text("userid").value_or("");
            json = rows.text("jsonStr").value_or("");
        }
    }
    if (!userId) {
        signOutInMemory();
        return;
    }
    uID_ = *userId;
    initUserJson(*json);
    if (!checkLogin_) {
        // A record that cannot be read is no signed-in user: drop it rather than keep a user
        // without an id.
        sql::Transaction transaction(*db);
        if (transaction && db->executeUpdate("delete from tbl_userdata")) {
            // A record left behind reads as signed out again on the next launch.
            static_cast<void>(transaction.commit());
        }
    }
}

void UserInfo::initUserJson(std::string_view json) {
    const auto record = core::parseJson(json);
    if (!record || !record->is_object()) {
        signOutInMemory();
        return;
    }
    checkLogin_ = true;
    uID_ = core::valueText(*record, "userId");
    uName_ = core::valueText(*record, "uName");
    uAvatar_ = core::valueText(*record, "uIcon");
    uPhoneNumber_ = core::valueText(*record, "uMark");
    const auto sex = record->find("uSex");
    uSex_ = getUserSex(sex == record->end() ? 0 : core::integerValue(*sex));
    uUserDict_ = *record;
}

bool UserInfo::userDataNeedUpdate(const core::Json& record, bool loadNotifi) {
    if (!record.is_object()) {
        return false;
    }
    // This compact text is both what is stored and what initUserJson parses below, so the
    // properties match the row.
    const std::string json = core::toCompactJson(record);
    {
        // The Session ends with this block, so the database lock is released before the properties
        // change and the notifications go out.
        PYDBManage::Session db;
        if (!db) {
            return false;
        }
        // Delete and insert together: a failed insert leaves the previous user stored.
        sql::Transaction transaction(*db);
        if (!transaction || !db->executeUpdate("delete from tbl_userdata") ||
            !db->executeUpdate("insert into tbl_userdata(userId, jsonStr) values(?, ?)",
                               {core::valueText(record, "userId"), json}) ||
            !transaction.commit()) {
            return false;
        }
    }
    initUserJson(json);
    if (loadNotifi) {
        postLoginNotifi();
    } else {
        postChangeUserData();
    }
    return true;
}

bool UserInfo::updateUserAvatar(std::string_view avatar) {
    if (!uUserDict_) {
        return false;
    }
    core::Json record = *uUserDict_;
    // "(null)" or "   " become ""; any other text, a tab included, is stored as given.
    record["uIcon"] = isNullOrEmptyText(avatar) ? std::string() : std::string(avatar);
    return userDataNeedUpdate(record, false);
}

bool UserInfo::updateUserNickName(std::string_view nickName) {
    if (!uUserDict_) {
        return false;
    }
    core::Json record = *uUserDict_;
    record["uName"] = isNullOrEmptyText(nickName) ? std::string() : std::string(nickName);
    return userDataNeedUpdate(record, false);
}

bool UserInfo::updateUserSex(long long sex) {
    if (!uUserDict_) {
        return false;
    }
    core::Json record = *uUserDict_;
    record["uSex"] = sex;
    return userDataNeedUpdate(record, false);
}

bool UserInfo::storeCentreRecord(const core::Json& centre, const std::vector<std::string>& tags) {
    if (!uUserDict_ || !uUserDict_->is_object()) {
        return false;
    }
    const core::Json& stored = *uUserDict_;
    core::Json record = stored;
    if (centre.is_object()) {
        for (const auto& [key, value] : centre.items()) {
            record[key] = value;
        }
    }
    // Whatever the centre said, these three end as stored: stored {"uMark":"x"} with centre
    // {"uMark":"y","uType":2} gives "uMark" "x" and no "uType".
    for (const char* kept : {"uMark", "uType", "accessCode"}) {
        if (stored.contains(kept)) {
            record[kept] = stored[kept];
        } else {
            record.erase(kept);
        }
    }
    // A "userId" in the centre record is overwritten by the id in memory.
    record["userId"] = uID_;
    record["userTags"] = tags;
    return userDataNeedUpdate(record, false);
}

bool UserInfo::userLoginOut() {
    // The delete result is returned only after the in-memory sign-out and the notification, so the
    // screens see a sign-out either way.
    const bool deleted = deleteStoredUser();
    signOutInMemory();
    postLoginNotifi();
    return deleted;
}

std::string UserInfo::getUserSex(long long sex) {
    return sex == 1 ? "男" : "女";
}

void UserInfo::postLoginNotifi() {
    core::NotificationCenter::defaultCenter().post(kCheckUserLogin);
}

void UserInfo::postChangeUserData() {
    core::NotificationCenter::defaultCenter().post(kChangeUserData);
}

void UserInfo::signOutInMemory() {
    checkLogin_ = false;
    uID_.clear();
    uUserDict_.reset();
}
