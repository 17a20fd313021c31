// Who the server believes: access codes, passwords kept as hashes, user ids the client sends.
#include "LocalServer.h"
#include "devserver/seed/DemoAccount.h"
#include "platform/core/Files.h"

namespace devserver_test {
namespace {

using IdentityTest = LocalServer;

// The phone of the account most of these tests register. Every other account uses a different
// number, so its sign-ins and codes stay apart from this one's.
constexpr const char* kPhone = "13800001111";

// Reads a reply's "userId" as text. The User.php calls send that text back as uId.
std::string idOf(const core::Json& record) {
    return record["userId"].get<std::string>();
}

// Both secrets the client sends and secrets the server makes must be absent in plain form from the
// stored data. Their stored password entries must carry the argon2id prefix.
TEST_F(IdentityTest, PasswordsCodesAndAccessCodesAreKeptOnlyAsHashes) {
    const auto registered = registerUser(kPhone);
    const auto signedIn = signIn(kPhone);
    // The code requested for a second phone is never used. It stays pending, so it must be stored
    // hashed like the rest.
    ASSERT_TRUE(post("MessageCode.php", {{"type", "1"}, {"pNum", "13800002222"}}) != nullptr);
    const std::string pendingCode = lastSmsCode("13800002222");

    std::string raw;
    // The write-ahead log is read with the main file, because a row written but not yet
    // checkpointed lies only in the log. A file that is absent counts as empty.
    for (const char* file : {"devserver.db", "devserver.db-wal"}) {
        raw += core::readFile(dataDir() / file).value_or("");
    }
    // With no bytes read, every search below would pass without testing anything.
    ASSERT_FALSE(raw.empty());
    for (const std::string& secret :
         {std::string(kPassword), std::string(devserver::demo::kPassword),
          registered["accessCode"].get<std::string>(), signedIn["accessCode"].get<std::string>(),
          pendingCode}) {
        EXPECT_EQ(raw.find(secret), std::string::npos) << secret << " is in the data file";
    }
    auto db = openData();
    // Only these two phones have passwords set. Expecting exactly 2 rows proves each of them was
    // found and checked.
    auto rows = db.executeQuery("select password_hash from users where phone in (?, ?)",
                                {kPhone, devserver::demo::kPhone});
    int hashes = 0;
    while (rows.next()) {
        EXPECT_TRUE(rows.text("password_hash").value_or("").starts_with("$argon2id$"));
        ++hashes;
    }
    EXPECT_EQ(hashes, 2);
}

// The other seeded machinists have no password: none signs in to them until a reset sets one.
TEST_F(IdentityTest, ASeededAccountWithoutAPasswordTakesOneOnlyFromAReset) {
    // A seeded machinist with no password stored.
    constexpr const char* kSeeded = "13912345602";
    // Every guess, the empty one included, gets 500, because there is no password to match.
    for (const char* guess : {"", "!", "tornivo123", "123456"}) {
        EXPECT_EQ(post("Login.php", {{"type", "2"}, {"uMark", kSeeded}, {"uPsd", guess}})["code"],
                  500)
            << guess;
    }
    verifyPhone(kSeeded);
    ASSERT_EQ(post("User.php", {{"type", "7"}, {"uMark", kSeeded}, {"uPsd", "new-pass-1"}})["code"],
              200);
    EXPECT_EQ(signIn(kSeeded, "new-pass-1")["uMark"], kSeeded);
}

TEST_F(IdentityTest, ASecondSignInRetiresTheFirstAccessCode) {
    const auto first = registerUser(kPhone);
    const std::string id = idOf(first);
    // User.php type 3 changes the caller's sex. It stands in for any operation that needs a
    // current access code: 200 means the code was accepted, 501 means it was refused.
    const auto sexWith = [&](const core::Json& code) {
        return post("User.php", {{"type", "3"}, {"uId", id}, {"uSex", "1"}, {"access_code", code}});
    };
    EXPECT_EQ(sexWith(first["accessCode"])["code"], 200);

    const auto second = signIn(kPhone);
    // Each sign-in issues a new code, which is what lets the first one be retired.
    ASSERT_NE(second["accessCode"], first["accessCode"]);
    EXPECT_EQ(sexWith(first["accessCode"])["code"], 501);
    EXPECT_EQ(sexWith(second["accessCode"])["code"], 200);
    EXPECT_EQ(sexWith("0123456789abcdef")["code"], 501);
    EXPECT_EQ(post("User.php", {{"type", "3"}, {"uId", id}, {"uSex", "1"}})["code"], 501);

    // Another account's sign-in leaves this one's code alone.
    signIn(devserver::demo::kPhone, devserver::demo::kPassword);
    EXPECT_EQ(sexWith(second["accessCode"])["code"], 200);
}

TEST_F(IdentityTest, SignedOutOperationsIgnoreARetiredAccessCode) {
    // The registration's code, which becomes stale once the sign-in on the next line issues a new
    // one.
    const std::string retired = registerUser(kPhone)["accessCode"];
    signIn(kPhone);  // elsewhere: the app is forced out but keeps `retired` and sends it

    const Fields withRetired = {{"access_code", retired}};
    const auto with = [&](Fields fields) {
        fields.insert(withRetired.begin(), withRetired.end());
        return fields;
    };
    // None of these operations needs a sign-in. The stale code sent with them must not turn them
    // into a 501.
    EXPECT_EQ(post("Issue.php", with({{"type", "1"}}))["code"], 200);
    EXPECT_EQ(post("MessageCode.php", with({{"type", "1"}, {"pNum", kPhone}}))["code"], 200);
    EXPECT_EQ(
        post("MessageCode.php",
             with({{"type", "2"}, {"pNum", kPhone}, {"msgCode", lastSmsCode(kPhone)}}))["code"],
        200);
    EXPECT_EQ(
        post("User.php", with({{"type", "7"}, {"uMark", kPhone}, {"uPsd", "new-pass-1"}}))["code"],
        200);
    // Signing in while sending the stale code succeeds and hands out a code other than the stale
    // one.
    const auto again =
        post("Login.php", with({{"type", "2"}, {"uMark", kPhone}, {"uPsd", "new-pass-1"}}));
    EXPECT_EQ(again["code"], 200);
    EXPECT_NE(again["data"]["accessCode"], retired);
}

// The app's sign-out tells the server nothing, so a code ends with a new password or disuse.
TEST_F(IdentityTest, AccessCodesEndWithANewPasswordOrAMonthUnused) {
    const auto me = registerUser(kPhone);
    const std::string id = idOf(me);
    const auto works = [&](const std::string& code) {
        return post("User.php",
                    {{"type", "3"}, {"uId", id}, {"uSex", "1"}, {"access_code", code}})["code"] ==
               200;
    };
    const auto newPassword = [&](const Fields& more) {
        // The clock moves a minute before each reset, so each reset happens later than the one
        // before.
        clock_->setWallTime(clock_->wallTime() + 60);
        verifyPhone(kPhone);
        Fields fields = {{"type", "7"}, {"uMark", kPhone}, {"uPsd", kPassword}};
        fields.insert(more.begin(), more.end());
        EXPECT_EQ(post("User.php", fields)["code"], 200);
    };
    // A reset from a signed-out app ends the sign-in elsewhere.
    newPassword({});
    // The reset was sent without a code, so the registration's code stops working.
    EXPECT_FALSE(works(me["accessCode"]));
    // A change from the signed-in app, which sends its code, keeps that sign-in.
    const std::string code = signIn(kPhone)["accessCode"];
    newPassword({{"access_code", code}});
    EXPECT_TRUE(works(code));

    // Each successful call counts as a use. After 29 days the code works and is used again.
    // Another 29 days later it still works, though 58 days have passed since sign-in. Only 30 days
    // without use refuse it, so disuse is counted from the last use.
    constexpr double kDay = 24 * 60 * 60;
    clock_->setWallTime(clock_->wallTime() + 29 * kDay);
    EXPECT_TRUE(works(code));
    clock_->setWallTime(clock_->wallTime() + 29 * kDay);
    EXPECT_TRUE(works(code)) << "in use: 29 days since its last use";
    clock_->setWallTime(clock_->wallTime() + 30 * kDay);
    EXPECT_FALSE(works(code));
    // After the code has lapsed, the password still signs in and gets a fresh code.
    EXPECT_FALSE(signIn(kPhone).is_null());
}

TEST_F(IdentityTest, AUserIdThatIsNotTheCallersIsRefused) {
    const auto me = registerUser(kPhone, "甲");
    const auto other = registerUser("13800003333", "乙");
    const std::string code = me["accessCode"];
    const std::string otherId = idOf(other);

    struct Case {
        const char* script;
        Fields fields;
    };
    // Each case sends the caller's own code with another account's id, or with an empty uId. All
    // of them must get 500 and change nothing.
    const std::vector<Case> cases = {
        {"User.php", {{"type", "2"}, {"uId", otherId}, {"uName", "冒名"}}},
        {"User.php", {{"type", "3"}, {"uId", otherId}, {"uSex", "0"}}},
        {"User.php", {{"type", "14"}, {"uId", otherId}, {"uJGCommonRegId", "x"}}},
        {"User.php", {{"type", "14"}, {"uId", ""}, {"uJGCommonRegId", "x"}}},
        {"Issue.php", {{"type", "3"}, {"uId", otherId}, {"isuIds", "[1]"}}},
        {"Feedback.php", {{"type", "20"}, {"ssUId", otherId}, {"ssContent", "好"}}},
    };
    // Each case is taken by value, so adding the code does not alter the table.
    for (auto c : cases) {
        c.fields["access_code"] = code;
        EXPECT_EQ(post(c.script, c.fields)["code"], 500) << c.script << " " << c.fields["type"];
    }
    auto db = openData();
    auto rows = db.executeQuery("select name, sex, push_id from users where id = ?",
                                {std::stoll(other["userId"].get<std::string>())});
    ASSERT_TRUE(rows.next());
    // The other account's name and push id are what its registration left, so the rename and the
    // type 14 cases wrote nothing.
    EXPECT_EQ(rows.text("name"), "乙");
    EXPECT_EQ(rows.text("push_id"), "push-13800003333");
    // The feedback posted under the other's id left no row.
    EXPECT_FALSE(db.executeQuery("select 1 from feedback").next());
}

}  // namespace
}  // namespace devserver_test
