// Each operation's reply as the app reads it, and what each refuses.
#include "LocalServer.h"
#include "devserver/Files.h"
#include "devserver/Secrets.h"
#include "devserver/seed/DemoAccount.h"

namespace devserver_test {
namespace {

using OperationsTest = LocalServer;

constexpr const char* kOperationsPhone = "13600001111";

// This list is already in sorted order, the order keyList gives.
const std::vector<std::string> kRecordKeys = {"uIcon", "uMark",  "uName",   "uSex",
                                              "uType", "userId", "userTags"};

// Appends and re-sorts so the result compares with keyList. For example, adding "accessCode" puts
// it first, since 'a' sorts before 'u'.
std::vector<std::string> with(std::vector<std::string> keys, const std::string& key) {
    keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

TEST_F(OperationsTest, SignInAndRegistrationAnswerTheUserRecordWithAnAccessCode) {
    const auto registered = registerUser(kOperationsPhone, "车工新人");
    EXPECT_EQ(keyList(registered), with(kRecordKeys, "accessCode"));
    EXPECT_EQ(registered["uName"], "车工新人");
    EXPECT_EQ(registered["uMark"], kOperationsPhone);
    EXPECT_EQ(registered["uType"], 1001);
    // The tags registerUser sent ([7, 2]) come back as tag names.
    EXPECT_EQ(registered["userTags"], core::Json::parse(R"(["螺纹车削", "数控车床"])"));
    const auto avatar = get(registered["uIcon"].get<std::string>());
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->status, 200);
    EXPECT_EQ(avatar->get_header_value("Content-Type"), "image/png");

    // The seeded demo account's avatar is a file served by this server under /files/.
    const auto demo = signIn(devserver::demo::kPhone, devserver::demo::kPassword);
    EXPECT_EQ(keyList(demo), with(kRecordKeys, "accessCode"));
    EXPECT_EQ(demo["uName"], devserver::demo::kName);
    EXPECT_TRUE(demo["uIcon"].get<std::string>().starts_with(server_->baseUrl() + "/files/"));
}

TEST_F(OperationsTest, SignInRefusals) {
    // An unknown number gives -1 "NOT EXIST", while a wrong password gives 500 "FAIL".
    const auto unknown =
        post("Login.php", {{"type", "2"}, {"uMark", "13600009999"}, {"uPsd", kPassword}});
    EXPECT_EQ(unknown["code"], -1);
    EXPECT_EQ(unknown["msg"], "NOT EXIST");
    const auto wrong =
        post("Login.php", {{"type", "2"}, {"uMark", devserver::demo::kPhone}, {"uPsd", "x"}});
    EXPECT_EQ(wrong["code"], 500);
    EXPECT_EQ(wrong["msg"], "FAIL");

    registerUser(kOperationsPhone);
    // A fresh phone check is needed before the second registration, and the number is still
    // refused as "ALREADY EXIST".
    verifyPhone(kOperationsPhone);
    const auto again = upload("Login.php",
                              {{"type", "1"},
                               {"uMark", kOperationsPhone},
                               {"uPsd", kPassword},
                               {"uName", "又一个"},
                               {"isuIds", "[1]"},
                               {"uJGCommonRegId", ""},
                               {"uDeviceType", "1"}},
                              "", "");
    EXPECT_EQ(again["code"], -1);
    EXPECT_EQ(again["msg"], "ALREADY EXIST");
}

TEST_F(OperationsTest, RegistrationRefusesBadFieldsAndKeepsTheCheck) {
    verifyPhone(kOperationsPhone);
    const Fields good = {{"type", "1"},       {"uMark", kOperationsPhone}, {"uPsd", kPassword},
                         {"uName", "新人"},   {"isuIds", "[3]"},           {"uJGCommonRegId", ""},
                         {"uDeviceType", "1"}};
    struct Case {
        const char* field;
        const char* value;
    };
    // Each case changes one field of `good` and must be refused. These are a 5- or 17-character
    // password, an empty or 21-character name, and empty, unknown or non-JSON tags.
    for (const auto& c : std::vector<Case>{{"uPsd", "12345"},
                                           {"uPsd", "12345678901234567"},
                                           {"uName", ""},
                                           {"uName", "一二三四五六七八九十一二三四五六七八九十一"},
                                           {"isuIds", "[]"},
                                           {"isuIds", "[9999]"},
                                           {"isuIds", "not json"}}) {
        Fields fields = good;
        fields[c.field] = c.value;
        EXPECT_EQ(upload("Login.php", fields, "", "")["code"], 500) << c.field << "=" << c.value;
    }
    EXPECT_EQ(upload("Login.php", good, "uIcon", "not a picture")["code"], 500);
    // After all these refusals the same check still lets the valid registration through, so a
    // refused request did not use it up.
    EXPECT_EQ(upload("Login.php", good, "", "")["code"], 200);
}

TEST_F(OperationsTest, SkillTagsAreListedAndSaved) {
    const auto list = post("Issue.php", {{"type", "1"}});
    ASSERT_EQ(list["code"], 200);
    const auto& issues = list["data"]["issues"];
    ASSERT_GE(issues.size(), 20u);
    EXPECT_EQ(keyList(issues[0]), (std::vector<std::string>{"isuId", "isuName"}));
    EXPECT_TRUE(issues[0]["isuId"].is_number_integer());

    const auto me = registerUser(kOperationsPhone);
    const std::string id = me["userId"].get<std::string>();
    // The tag-saving form with the user's id and access code.
    const Fields save = {{"type", "3"}, {"uId", id}, {"access_code", me["accessCode"]}};
    auto fields = save;
    fields["isuIds"] = "[]";
    EXPECT_EQ(post("Issue.php", fields)["code"], 500);
    // [5, 2, 5] is saved as 5 then 2, with the repeat dropped. The check reads tag id n at index
    // n−1 of the listed tags.
    fields["isuIds"] = "[\n  5,\n  2,\n  5\n]";
    EXPECT_EQ(post("Issue.php", fields)["code"], 200);
    const auto again = signIn(kOperationsPhone);
    EXPECT_EQ(again["userTags"], core::Json::array({issues[4]["isuName"], issues[1]["isuName"]}));

    // Every tag at once is a choice a person may make; a list with more entries than tags exist
    // is refused, repeats or not, and the tags stay as they were.
    fields["access_code"] = again["accessCode"];
    core::Json every = core::Json::array();
    for (const auto& issue : issues) {
        every.push_back(issue["isuId"]);
    }
    fields["isuIds"] = core::toCompactJson(every);
    EXPECT_EQ(post("Issue.php", fields)["code"], 200);
    // Adding one repeat makes the list longer than the number of tags, so it is refused even
    // though every id is valid.
    every.push_back(issues[0]["isuId"]);
    fields["isuIds"] = core::toCompactJson(every);
    EXPECT_EQ(post("Issue.php", fields)["code"], 500);
    std::string flood = "[1";
    // A list of 68,627 ones is refused as well. The saved tags stay the full set.
    for (int i = 1; i < 68'627; ++i) {
        flood += ",1";
    }
    fields["isuIds"] = flood + "]";
    EXPECT_EQ(post("Issue.php", fields)["code"], 500);
    EXPECT_EQ(signIn(kOperationsPhone)["userTags"].size(), issues.size());
}

TEST_F(OperationsTest, ProfileChanges) {
    const auto me = registerUser(kOperationsPhone);
    const Fields base = {{"uId", me["userId"].get<std::string>()},
                         {"access_code", me["accessCode"]}};
    const auto send = [&](Fields fields) {
        fields.insert(base.begin(), base.end());
        return post("User.php", fields);
    };

    struct Case {
        Fields fields;
        int code;
    };
    // A name of 20 characters passes while 21 or a line break fails. uSex 1 passes and 2 fails,
    // type 14 needs a non-empty registration id, and type 99 is unknown.
    const std::vector<Case> cases = {
        {{{"type", "2"}, {"uName", ""}}, 500},
        {{{"type", "2"}, {"uName", "一二三四五六七八九十一二三四五六七八九十一"}}, 500},
        {{{"type", "2"}, {"uName", "line\nbreak"}}, 500},
        {{{"type", "2"}, {"uName", "一二三四五六七八九十一二三四五六七八九十"}}, 200},
        {{{"type", "3"}, {"uSex", "2"}}, 500},
        {{{"type", "3"}, {"uSex", "1"}}, 200},
        {{{"type", "14"}, {"uJGCommonRegId", ""}, {"uDeviceType", "1"}}, 500},
        {{{"type", "14"}, {"uJGCommonRegId", "1a0018970a8c2b"}, {"uDeviceType", "1"}}, 200},
        {{{"type", "99"}}, 500},
    };
    for (const auto& c : cases) {
        const auto reply = send(c.fields);
        EXPECT_EQ(reply["code"], c.code) << core::Json(c.fields);
        if (c.code == 500) {
            EXPECT_EQ(reply["msg"], "FAIL");
        }
    }
    // Signing in again shows the last accepted name and sex.
    const auto record = signIn(kOperationsPhone);
    EXPECT_EQ(record["uName"], "一二三四五六七八九十一二三四五六七八九十");
    EXPECT_EQ(record["uSex"], 1);
}

TEST_F(OperationsTest, AnAvatarUploadIsStoredAndServedBack) {
    const auto me = registerUser(kOperationsPhone);
    const Fields fields = {
        {"type", "1"}, {"uId", me["userId"].get<std::string>()}, {"access_code", me["accessCode"]}};
    // A 3×2 picture built from 18 bytes, so the served body can be compared byte for byte.
    const std::string png = devserver::encodePng(3, 2, std::vector<uint8_t>(18, 90));
    const auto reply = upload("User.php", fields, "uIcon", png);
    ASSERT_EQ(reply["code"], 200);
    EXPECT_EQ(keyList(reply["data"]), (std::vector<std::string>{"userIcon"}));
    const std::string url = reply["data"]["userIcon"];
    EXPECT_NE(url, me["uIcon"]);
    const auto served = get(url);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, png);
    EXPECT_EQ(get(me["uIcon"].get<std::string>())->status, 404);  // the old one is gone

    // A GIF header and a missing file part are refused, and the stored avatar URL stays the new
    // one.
    EXPECT_EQ(upload("User.php", fields, "uIcon", "GIF89a")["code"], 500);
    EXPECT_EQ(upload("User.php", fields, "", "")["code"], 500);
    EXPECT_EQ(signIn(kOperationsPhone)["uIcon"], url);
    // A path that climbs out of the files folder is not served.
    EXPECT_EQ(get("/files/../devserver.db")->status, 404);
}

TEST_F(OperationsTest, APhoneChangeAnswersTheRecordWithTheNewNumber) {
    const auto me = registerUser(kOperationsPhone);
    const std::string id = me["userId"].get<std::string>();
    const auto change = [&](const std::string& old, const std::string& password,
                            const std::string& next) {
        return post("User.php", {{"type", "4"},
                                 {"uId", id},
                                 {"uMark", old},
                                 {"newUMark", next},
                                 {"uPsd", password},
                                 {"access_code", me["accessCode"]}});
    };
    // The new number needs its own phone check before the change, and the demo number is already
    // taken.
    verifyPhone(devserver::demo::kPhone);
    const auto taken = change(kOperationsPhone, kPassword, devserver::demo::kPhone);
    EXPECT_EQ(taken["code"], -1);
    EXPECT_EQ(taken["msg"], "ALREADY EXIST");

    verifyPhone("13600002222");
    EXPECT_EQ(change("13600009999", kPassword, "13600002222")["code"], 500);  // not the old number
    EXPECT_EQ(change(kOperationsPhone, "wrong-pass", "13600002222")["code"], 500);
    const auto moved = change(kOperationsPhone, kPassword, "13600002222");
    ASSERT_EQ(moved["code"], 200);
    // The reply holds the record under its new number but no access code. Afterwards only the new
    // number signs in, with the same password.
    EXPECT_EQ(keyList(moved["data"]), kRecordKeys);
    EXPECT_EQ(moved["data"]["uMark"], "13600002222");
    EXPECT_EQ(post("Login.php",
                   {{"type", "2"}, {"uMark", kOperationsPhone}, {"uPsd", kPassword}})["code"],
              -1);
    signIn("13600002222");
}

TEST_F(OperationsTest, ThePasswordResetNeedsARegisteredNumber) {
    // Resetting the password for a number with no account gives -1 "NOT EXIST" even after a valid
    // phone check.
    verifyPhone("13600009999");
    const auto reply =
        post("User.php", {{"type", "7"}, {"uMark", "13600009999"}, {"uPsd", kPassword}});
    EXPECT_EQ(reply["code"], -1);
    EXPECT_EQ(reply["msg"], "NOT EXIST");

    verifyPhone(devserver::demo::kPhone);
    EXPECT_EQ(post("User.php",
                   {{"type", "7"}, {"uMark", devserver::demo::kPhone}, {"uPsd", "短"}})["code"],
              500);
    EXPECT_EQ(
        post("User.php",
             {{"type", "7"}, {"uMark", devserver::demo::kPhone}, {"uPsd", "new-secret"}})["code"],
        200);
    signIn(devserver::demo::kPhone, "new-secret");
}

TEST_F(OperationsTest, QQSignInNeedsTheTokenOfTheQQSignIn) {
    const std::string openId = "A1B2C3D4E5F60718293A4B5C6D7E8F90";
    Fields fields = {{"type", "3"},
                     {"uType", "1003"},
                     {"uMark", openId},
                     {"uName", "QQ车友"},
                     {"uIcon", "http://qzapp.example/qq/avatar/1.png"},
                     {"uJGCommonRegId", ""},
                     {"uDeviceType", "1"}};
    EXPECT_EQ(post("Login.php", fields)["code"], 500) << "no token";
    // The token must be the HMAC-SHA256 of the open id under kQQKey, the key testOptions gives the
    // server. A missing token or one made under another key is refused.
    fields["accessToken"] = devserver::secrets::hmacSha256Hex("another key", openId);
    EXPECT_EQ(post("Login.php", fields)["code"], 500) << "a token under another key";

    fields["accessToken"] = devserver::secrets::hmacSha256Hex(kQQKey, openId);
    const auto first = post("Login.php", fields);
    ASSERT_EQ(first["code"], 200);
    // The QQ record adds isuAdded, false until tags are saved, and keeps the avatar URL it was
    // given.
    EXPECT_EQ(keyList(first["data"]), with(with(kRecordKeys, "accessCode"), "isuAdded"));
    EXPECT_EQ(first["data"]["isuAdded"], false);
    EXPECT_EQ(first["data"]["uMark"], openId);
    EXPECT_EQ(first["data"]["uType"], 1003);
    EXPECT_EQ(first["data"]["uIcon"], "http://qzapp.example/qq/avatar/1.png");

    EXPECT_EQ(post("Issue.php", {{"type", "3"},
                                 {"uId", first["data"]["userId"].get<std::string>()},
                                 {"isuIds", "[4]"},
                                 {"access_code", first["data"]["accessCode"]}})["code"],
              200);
    // Signing in again reaches the same user, and the tags saved in between now show as isuAdded
    // true.
    const auto second = post("Login.php", fields);
    EXPECT_EQ(second["data"]["isuAdded"], true);
    EXPECT_EQ(second["data"]["userId"], first["data"]["userId"]);
}

TEST_F(OperationsTest, TheTerminalsQQAccountHasItsAvatarOnTheServer) {
    const auto avatar = get("/files/qq-avatar.png");
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->status, 200);
    EXPECT_EQ(avatar->get_header_value("Content-Type"), "image/png");
    const auto picture = devserver::checkPicture(avatar->body);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 120);
    // Percent escapes are decoded before the name is looked up.
    EXPECT_EQ(get("/files/qq%2Davatar%2epng")->status, 200) << "escapes decoded";
    // Only names at the top of the files folder, never beside it, and never one that holds a
    // control character (a NUL would cut the name short).
    for (const char* path :
         {"/files/devserver.db", "/files/..png", "/files/.png", "/files/%2e%2e/devserver.db",
          "/files/qq-avatar.png%00.x", "/files/qq-avatar.png%00", "/files/qq-avatar%0a.png",
          "/files/qq-avatar.png%1F"}) {
        EXPECT_EQ(get(path)->status, 404) << path;
    }
}

TEST_F(OperationsTest, FeedbackIsStoredWithItsSenderAndTime) {
    const auto me = registerUser(kOperationsPhone);
    const Fields base = {{"type", "20"},
                         {"ssUId", me["userId"].get<std::string>()},
                         {"ssTitle", ""},
                         {"ssHideName", "0"},
                         {"access_code", me["accessCode"]}};
    auto fields = base;
    // Content of only whitespace is refused.
    fields["ssContent"] = "  \n ";
    EXPECT_EQ(post("Feedback.php", fields)["code"], 500);
    fields["ssContent"] = "梯形螺纹的程序\n能否加上退刀量?";
    EXPECT_EQ(post("Feedback.php", fields)["code"], 200);

    auto db = openData();
    auto rows = db.executeQuery("select user_id, content, created_at from feedback");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.integer("user_id"), std::stoll(me["userId"].get<std::string>()));
    EXPECT_EQ(rows.text("content"), "梯形螺纹的程序\n能否加上退刀量?");
    // created_at is the manual clock's time, which nothing here advances. Exactly one row is
    // stored, with its line break kept.
    EXPECT_DOUBLE_EQ(rows.real("created_at"), clock_->wallTime());
    EXPECT_FALSE(rows.next());
}

TEST_F(OperationsTest, UnknownOperationsAreRefusedClearly) {
    // An unknown type, an empty type, an unknown script and an empty script each give 500 "FAIL".
    for (const auto& [script, type] : std::vector<std::pair<std::string, std::string>>{
             {"User.php", "99"}, {"User.php", ""}, {"Nothing.php", "1"}, {"", "20"}}) {
        const auto reply = post(script, {{"type", type}});
        EXPECT_EQ(reply["code"], 500) << script << " " << type;
        EXPECT_EQ(reply["msg"], "FAIL");
    }
}

TEST_F(OperationsTest, TheFixedPagesHaveTheirTitles) {
    for (const auto& [path, title] : std::vector<std::pair<std::string, std::string>>{
             {"/ds/123/zcsm.html", "<title>用户协议</title>"},
             {"/ds/123/cjwt.html", "<title>常见问题</title>"}}) {
        const auto page = get(path);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_NE(page->body.find(title), std::string::npos) << path;
    }
}

TEST_F(OperationsTest, TheSeedRunsOnceAndTheDataStays) {
    registerUser(kOperationsPhone);
    // A second Server is created on the same data without being run. Creating it must not seed
    // again: the count stays 6, with the registered and demo numbers each appearing once.
    server_->stop();
    std::string error;
    auto again = devserver::Server::create({.dataDir = dataDir(),
                                            .echo = false,
                                            .clock = clock_,
                                            .passwordHashing = devserver::PasswordHashing::Fast},
                                           devserver::Router::builtIn(), error);
    ASSERT_TRUE(again) << error;
    auto db = openData();
    auto rows = db.executeQuery(
        "select count(*) as n, sum(phone = ?) as mine, sum(phone = ?) as demo from users",
        {kOperationsPhone, devserver::demo::kPhone});
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.integer("n"), 6);
    EXPECT_EQ(rows.integer("mine"), 1);
    EXPECT_EQ(rows.integer("demo"), 1);
}

}  // namespace
}  // namespace devserver_test
