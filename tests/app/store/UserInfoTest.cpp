/*
 * Tests the shared UserInfo object: it saves a sign-in record as a row of tbl_userdata, reads it
 * back after harness.relaunch, maps uSex to a shown sex, applies profile edits and sign-out, and
 * handles failed writes and stored rows that are not JSON objects. The fixture registers two
 * observers on the default notification center when it is constructed, so each test counts the
 * kCheckUserLogin and kChangeUserData posts made during its body. Its helpers open a
 * PYDBManage::Session to count the stored rows or to run raw SQL, such as triggers that make every
 * insert or delete abort.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Pubilc.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/sql/Database.h"
#include "store/PYDBManage.h"
#include "store/UserInfo.h"
#include "support/Harness.h"

using testing_support::HarnessTest;

namespace {

// A server-style sign-in record whose accessCode and userTags have no accessor of their own, so
// the comparison with uUserDict shows that every key is kept.
const core::Json kRecord = {
    {"userId", 42},        {"uName", "老王"}, {"uMark", "13800138000"},       {"uSex", 1},
    {"accessCode", "ac1"}, {"uType", 2},      {"userTags", {"车工", "数控"}},
};

// Counts the two notifications of the signed-in user.
class UserInfoTest : public HarnessTest {
  protected:
    // Tests set this back to 0 after a setup sign-in, so later checks count only the posts that
    // follow.
    int logins = 0;
    int changes = 0;
    // The observer is created as the fixture is built, before the test body runs, so the setup
    // sign-ins are counted as well.
    core::ObserverToken loginToken = core::NotificationCenter::defaultCenter().addObserver(
        UserInfo::kCheckUserLogin, [this](const core::Notification&) { ++logins; });
    core::ObserverToken changeToken = core::NotificationCenter::defaultCenter().addObserver(
        UserInfo::kChangeUserData, [this](const core::Notification&) { ++changes; });

    // Calls shareInstance on every use instead of holding the reference across a relaunch.
    static UserInfo& user() { return UserInfo::shareInstance(); }

    // Returns -1 only if the count query yields no row; a result of 1 after a second sign-in shows
    // the row was replaced, not appended.
    static long long storedRows() {
        PYDBManage::Session db;
        auto rows = db->executeQuery("select count(1) as n from tbl_userdata");
        return rows.next() ? rows.integer("n") : -1;
    }

    // ASSERT_TRUE in a void helper returns only from the helper, so a caller continues after a
    // failed statement; the database error message is attached to the failure.
    static void run(const char* statement) {
        PYDBManage::Session db;
        ASSERT_TRUE(db->executeUpdate(statement)) << db->lastErrorMessage();
    }
};

TEST_F(UserInfoTest, TheStoredUserIsLoadedAtTheNextLaunch) {
    EXPECT_FALSE(user().checkLogin());
    EXPECT_EQ(user().uID(), "");
    EXPECT_FALSE(user().uUserDict());

    // Passing true makes this a sign-in: it posts kCheckUserLogin once and kChangeUserData not at
    // all.
    ASSERT_TRUE(user().userDataNeedUpdate(kRecord, true));
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(changes, 0);

    harness.relaunch();
    EXPECT_TRUE(user().checkLogin());
    EXPECT_EQ(user().uID(), "42");
    EXPECT_EQ(user().uName(), "老王");
    // A record without uAvatar reads back as the text "(null)", which Pubilc::isNullOrEmpty still
    // counts as empty.
    EXPECT_EQ(user().uAvatar(), "(null)");
    EXPECT_TRUE(Pubilc::isNullOrEmpty(user().uAvatar()));
    EXPECT_EQ(user().uSex(), "男");
    EXPECT_EQ(user().uPhoneNumber(), "13800138000");
    EXPECT_EQ(user().uUserDict(), kRecord);  // every key the server sent

    // Another sign-in replaces the row.
    ASSERT_TRUE(user().userDataNeedUpdate({{"userId", "u9"}}, true));
    EXPECT_EQ(storedRows(), 1);
    harness.relaunch();
    EXPECT_EQ(user().uID(), "u9");
}

// The number 1 and the string "1" both give 男; 0, 2 and a missing key all give 女.
TEST_F(UserInfoTest, SexComesFromUSex) {
    const struct {
        const char* json;
        const char* sex;
    } cases[] = {
        {R"({"uSex":1})", "男"}, {R"({"uSex":"1"})", "男"}, {R"({"uSex":0})", "女"},
        {R"({"uSex":2})", "女"}, {R"({})", "女"},
    };
    for (const auto& c : cases) {
        user().initUserJson(c.json);
        EXPECT_EQ(user().uSex(), c.sex) << c.json;
    }
    // The static helper follows the same rule for plain integers, so -1 also gives 女.
    EXPECT_EQ(UserInfo::getUserSex(1), "男");
    EXPECT_EQ(UserInfo::getUserSex(-1), "女");
}

TEST_F(UserInfoTest, NonDictionaryRecordsAreRefused) {
    // A null, a string and an array are each refused without a post, and the user stays signed
    // out.
    for (const core::Json& record : {core::Json(nullptr), core::Json("x"), core::Json::array()}) {
        EXPECT_FALSE(user().userDataNeedUpdate(record, true));
    }
    EXPECT_FALSE(user().checkLogin());
    EXPECT_EQ(logins + changes, 0);
}

TEST_F(UserInfoTest, ProfileEditsAreStoredAndPostOnlyChangeUserData) {
    ASSERT_TRUE(user().userDataNeedUpdate(kRecord, true));
    logins = 0;

    // A nickname made only of spaces is accepted and reads back as empty, both now and after the
    // relaunch.
    EXPECT_TRUE(user().updateUserNickName("   "));
    EXPECT_EQ(user().uName(), "");
    EXPECT_TRUE(user().updateUserAvatar("http://img/a.png"));
    EXPECT_TRUE(user().updateUserSex(0));
    // Passing false stores the whole dictionary as a profile change: it is the fourth
    // kChangeUserData post and adds no kCheckUserLogin.
    EXPECT_TRUE(user().userDataNeedUpdate(*user().uUserDict(), false));
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(logins, 0);

    harness.relaunch();
    EXPECT_EQ(user().uName(), "");
    EXPECT_EQ(user().uAvatar(), "http://img/a.png");
    EXPECT_EQ(user().uSex(), "女");
    // updateUserSex(0) writes 0 into the stored dictionary, while accessCode from the sign-in
    // survives all three edits.
    EXPECT_EQ(user().uUserDict()->at("uSex"), 0);
    EXPECT_EQ(user().uUserDict()->at("accessCode"), "ac1");
}

TEST_F(UserInfoTest, SignOutForgetsTheUserButKeepsTheShownFields) {
    ASSERT_TRUE(user().userDataNeedUpdate(kRecord, true));
    ASSERT_TRUE(user().userLoginOut());
    // Two posts: one from the sign-in and one from the sign-out.
    EXPECT_EQ(logins, 2);
    EXPECT_FALSE(user().checkLogin());
    EXPECT_EQ(user().uID(), "");
    EXPECT_FALSE(user().uUserDict());
    // The shown name is kept after sign-out, although the ID and the dictionary are gone.
    EXPECT_EQ(user().uName(), "老王");

    // Edits need a signed-in user; a second sign-out still runs and posts.
    EXPECT_FALSE(user().updateUserNickName("新名字"));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(user().userLoginOut());
    EXPECT_EQ(logins, 3);

    harness.relaunch();
    EXPECT_FALSE(user().checkLogin());
}

// A write that fails leaves both the stored row and the signed-in user as they were.
TEST_F(UserInfoTest, AFailedWriteKeepsThePreviousUser) {
    ASSERT_TRUE(user().userDataNeedUpdate(kRecord, true));
    logins = 0;
    // Every insert now aborts; the failed sign-in and the failed nickname edit below show that
    // both write through an insert and change nothing in memory when it fails.
    run("create trigger refuse_insert before insert on tbl_userdata "
        "begin select raise(abort, 'refused'); end");

    EXPECT_FALSE(user().userDataNeedUpdate({{"userId", 5}}, true));
    EXPECT_FALSE(user().updateUserNickName("新名字"));
    EXPECT_EQ(user().uID(), "42");
    EXPECT_EQ(user().uName(), "老王");
    EXPECT_EQ(logins + changes, 0);

    harness.relaunch();
    EXPECT_EQ(user().uID(), "42");
    EXPECT_EQ(user().uName(), "老王");
}

// A sign-out takes effect on screen even when the stored user cannot be deleted; a marked one is
// finished at the next launch (the code emptied, the row deleted), which starts signed out until
// it could write both.
TEST_F(UserInfoTest, ASignOutTheDiskRefusesStillSignsOutAndAMarkedOneEndsAtTheNextLaunch) {
    ASSERT_TRUE(user().userDataNeedUpdate(kRecord, true));
    logins = 0;
    run("create trigger refuse_delete before delete on tbl_userdata "
        "begin select raise(abort, 'refused'); end");
    // The delete aborts and the call returns false, but the user is still cleared in memory and
    // one kCheckUserLogin is posted while the row stays.
    EXPECT_FALSE(user().userLoginOut());
    EXPECT_FALSE(user().checkLogin());
    EXPECT_EQ(user().uID(), "");
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(storedRows(), 1);

    // Unmarked (the forced sign-out), the stored user is back at the next launch.
    harness.relaunch();
    EXPECT_EQ(user().uID(), "42");

    // Marks the sign-out to be completed at the next launch; the accesscode default is set so the
    // test can see it emptied.
    ASSERT_TRUE(UserInfo::finishSignOutAtNextLaunch());
    core::UserDefaults::standard().setObject("ac1", "accesscode");
    ASSERT_TRUE(core::UserDefaults::standard().synchronize());
    harness.relaunch();
    // The launch empties accesscode and starts signed out, even though the row cannot yet be
    // deleted.
    EXPECT_FALSE(user().checkLogin()) << "the delete still fails, the launch is signed out";
    EXPECT_EQ(core::UserDefaults::standard().stringForKey("accesscode"), "");
    EXPECT_EQ(storedRows(), 1);

    // With deletes allowed again, the next launch removes the row.
    run("drop trigger refuse_delete");
    harness.relaunch();
    EXPECT_FALSE(user().checkLogin());
    EXPECT_EQ(storedRows(), 0);
    // Done: a later sign-in is kept across launches again.
    ASSERT_TRUE(user().userDataNeedUpdate(kRecord, true));
    harness.relaunch();
    EXPECT_EQ(user().uID(), "42");
    // The count is two: the refused sign-out and this sign-in; the launches post nothing.
    EXPECT_EQ(logins, 2);
}

TEST_F(UserInfoTest, AStoredRecordThatIsNotAnObjectMeansNobodyIsSignedIn) {
    // A record nested far deeper than any the server sends is not taken for JSON.
    std::string deep = R"({"userId": 9, "a": )";
    // Nests 300,000 objects inside the top-level one, which must be rejected rather than parsed.
    for (int i = 0; i < 300'000; ++i) {
        deep += R"({"a": )";
    }
    // One closing brace for each opening brace: the outer object plus the 300,000 nested ones
    // makes 300,001.
    deep += "1" + std::string(300'001, '}');
    for (const std::string& json :
         {std::string("not json"), std::string("[1,2]"), std::string("\"text\""), std::string(),
          deep, std::string("{\"userId\": 9}\0", 14)}) {
        // Only the first 40 characters are traced, which keeps the 300,000-level case readable.
        SCOPED_TRACE(json.substr(0, 40));
        // The relaunch at the start of each pass clears the previous pass; the row is then written
        // straight into the table, bypassing UserInfo.
        harness.relaunch();
        {
            PYDBManage::Session db;
            ASSERT_TRUE(db->executeUpdate("insert into tbl_userdata(userId, jsonStr) values(?, ?)",
                                          {"42", json}));
        }
        EXPECT_FALSE(user().checkLogin());
        EXPECT_EQ(user().uID(), "");
        EXPECT_FALSE(user().uUserDict());
        // After the checks the table is empty, so the rejected row has been deleted rather than
        // left for a later launch.
        EXPECT_EQ(storedRows(), 0);
    }
    // Rejecting a stored row posts neither notification.
    EXPECT_EQ(logins + changes, 0);
}

}  // namespace
