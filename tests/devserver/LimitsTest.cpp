// The bounds that stop a client guessing or flooding without locking the owner out: wrong
// passwords per account and address, SMS codes per address, and the store that cannot count.
#include <filesystem>
#include <functional>
#include <latch>

#include "platform/core/Files.h"

#include "LocalServer.h"
#include "devserver/Files.h"

namespace devserver_test {
namespace {

constexpr const char* kOwnerPhone = "13800001111";
constexpr const char* kWrong = "wrong-pass";
constexpr const char* kHere = "127.0.0.1";
constexpr const char* kElsewhere = "127.0.0.2";

class SignInLimitTest : public LocalServer {
  protected:
    core::Json signInFrom(const std::string& address, const std::string& password) {
        return post("Login.php", {{"type", "2"}, {"uMark", kOwnerPhone}, {"uPsd", password}},
                    address);
    }
    void later(double seconds) { clock_->setWallTime(clock_->wallTime() + seconds); }
    // Whether the reply refuses with the wait, or (wait 0) is the reply `code` without one.
    static void expectReply(const core::Json& reply, int code, long long wait) {
        if (wait > 0) {
            EXPECT_EQ(reply["code"], 500) << reply;
            EXPECT_EQ(reply["msg"], "TOO MANY TRIES") << reply;
            EXPECT_EQ(reply["data"]["retryAfter"], wait) << reply;
        } else {
            EXPECT_EQ(reply["code"], code) << reply;
            EXPECT_NE(reply["msg"], "TOO MANY TRIES") << reply;
        }
    }
};

// A script guessed without end from one address, and locked the owner out from every other.
TEST_F(SignInLimitTest, WrongPasswordsMakeTheAccountAndAddressWaitLongerEachTime) {
    registerUser(kOwnerPhone);
    struct Step {
        double later;  // seconds on the clock before it
        const char* from;
        const char* password;
        int code;
        long long wait;  // a refusal that says how long to wait
        int times = 1;   // sent so many times, one after the other
    };
    const Step steps[] = {
        {0, kHere, kWrong, 500, 0, 5},
        {0, kHere, kPassword, 500, 60},  // the right password waits as well
        {0, kElsewhere, kPassword, 200, 0},
        {0, kHere, kPassword, 500, 60},  // a success elsewhere clears only its own pair
        {59.5, kHere, kWrong, 500, 1},
        {0.5, kHere, kWrong, 500, 0},
        {0, kHere, kWrong, 500, 120},
        {120, kHere, kWrong, 500, 0},
        {0, kHere, kWrong, 500, 240},
        {240, kHere, kWrong, 500, 0},
        {0, kHere, kWrong, 500, 480},
        {480, kHere, kWrong, 500, 0},
        {0, kHere, kWrong, 500, 900},  // at most 15 minutes
        {900, kHere, kWrong, 500, 0},
        {0, kHere, kWrong, 500, 900},
        {900, kHere, kPassword, 200, 0},
        // The success cleared the pair: a few free failures again.
        {0, kHere, kWrong, 500, 0, 5},
        {0, kHere, kWrong, 500, 60},
        // Failures are forgotten a day after the last.
        {24 * 60 * 60, kHere, kWrong, 500, 0},
        {0, kHere, kPassword, 200, 0},
    };
    int number = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE("step " + std::to_string(++number));
        later(step.later);
        for (int i = 0; i < step.times; ++i) {
            expectReply(signInFrom(step.from, step.password), step.code, step.wait);
        }
    }
    EXPECT_NE(core::readFile(temp_.path() / "server.log")
                  .value_or("")
                  .find("limit reached: wrong passwords for user "),
              std::string::npos);
}

TEST_F(SignInLimitTest, ThePhoneChangeCountsItsWrongPasswordsInTheSamePair) {
    const auto me = registerUser(kOwnerPhone);
    verifyPhone("13800005555");
    const auto changeWith = [&](const std::string& password) {
        return post("User.php", {{"type", "4"},
                                 {"uId", me["userId"].get<std::string>()},
                                 {"uMark", kOwnerPhone},
                                 {"newUMark", "13800005555"},
                                 {"uPsd", password},
                                 {"access_code", me["accessCode"]}});
    };
    for (int i = 0; i < 5; ++i) {
        expectReply(changeWith(kWrong), 500, 0);
    }
    expectReply(changeWith(kPassword), 500, 60);
    expectReply(signInFrom(kHere, kPassword), 500, 60);
    expectReply(signInFrom(kElsewhere, kPassword), 200, 0);
}

TEST_F(SignInLimitTest, AResetAfterAnSmsCheckClearsTheAccountsFailuresFromEveryAddress) {
    registerUser(kOwnerPhone);
    for (const char* address : {kHere, kElsewhere}) {
        for (int i = 0; i < 5; ++i) {
            expectReply(signInFrom(address, kWrong), 500, 0);
        }
        expectReply(signInFrom(address, kPassword), 500, 60);
    }
    verifyPhone(kOwnerPhone, "127.0.0.3");
    ASSERT_EQ(post("User.php", {{"type", "7"}, {"uMark", kOwnerPhone}, {"uPsd", "new-pass-1"}},
                   "127.0.0.3")["code"],
              200);
    expectReply(signInFrom(kHere, "new-pass-1"), 200, 0);
    expectReply(signInFrom(kElsewhere, "new-pass-1"), 200, 0);
}

// Guesses sent at once were all checked against a bound read before any of them was counted.
TEST_F(SignInLimitTest, GuessesSentAtOnceAreCheckedNoMoreThanTheFreeFailures) {
    registerUser(kOwnerPhone);
    constexpr int kGuesses = 24;  // fewer than the server's workers: none waits for a connection
    std::latch start(kGuesses);
    std::vector<core::Json> replies(kGuesses);
    std::vector<std::thread> guessers;
    for (int i = 0; i < kGuesses; ++i) {
        guessers.emplace_back([&, i] {
            start.arrive_and_wait();
            replies[i] = signInFrom(kHere, kWrong);
        });
    }
    for (auto& guesser : guessers) {
        guesser.join();
    }
    int checked = 0;
    int waiting = 0;
    for (const auto& reply : replies) {
        checked += reply["msg"] == "FAIL";
        waiting += reply["msg"] == "TOO MANY TRIES";
    }
    // Those past the hashes in flight from the address were told to try later.
    EXPECT_GE(checked, 1);
    EXPECT_EQ(checked + waiting, kGuesses);
    // Tried again one by one, the address gets no more than the free failures in all.
    for (; checked < 10; ++checked) {
        const auto reply = signInFrom(kHere, kWrong);
        if (reply["msg"] == "TOO MANY TRIES") {
            expectReply(reply, 500, 60);
            break;
        }
    }
    EXPECT_EQ(checked, 5);
    expectReply(signInFrom(kElsewhere, kPassword), 200, 0);
}

// A full disk: nothing can be counted, so nothing that is counted is allowed.
TEST_F(SignInLimitTest, BoundsWhoseStoreCannotCountRefuse) {
    registerUser(kOwnerPhone);
    ASSERT_EQ(post("MessageCode.php", {{"type", "1"}, {"pNum", "13800002222"}})["code"], 200);
    const std::string code = lastSmsCode("13800002222");
    const auto checkCode = [&] {
        return post("MessageCode.php", {{"type", "2"}, {"pNum", "13800002222"}, {"msgCode", code}});
    };
    auto db = openData();
    ASSERT_TRUE(
        db.executeScript("create trigger full_attempts before insert on failed_attempts "
                         "begin select raise(fail, 'disk full'); end;"
                         "create trigger full_events before insert on limit_events "
                         "begin select raise(fail, 'disk full'); end;"));
    for (int i = 0; i < 10; ++i) {
        expectReply(signInFrom(kHere, kWrong), 500, 0);
    }
    expectReply(signInFrom(kHere, kPassword), 500, 0);
    expectReply(checkCode(), 500, 0);
    expectReply(post("MessageCode.php", {{"type", "1"}, {"pNum", "13800003333"}}), 500, 0);

    ASSERT_TRUE(db.executeScript("drop trigger full_attempts; drop trigger full_events;"));
    expectReply(signInFrom(kHere, kPassword), 200, 0);
    expectReply(checkCode(), 200, 0);
}

using SmsSendLimitTest = LocalServer;

// One address had codes sent to 5,000 numbers in 7 seconds.
TEST_F(SmsSendLimitTest, CodesFromOneAddressAreBoundedAcrossNumbers) {
    struct Step {
        double later;  // seconds on the clock before it
        const char* from;
        int sends;  // each to a number of its own
        int sent;
    };
    constexpr double kHour = 60 * 60;
    const Step steps[] = {
        {0, kHere, 21, 20},          {0, kElsewhere, 1, 1},  {kHour, kHere, 21, 20},
        {kHour, kHere, 20, 20},      {kHour, kHere, 20, 20}, {kHour, kHere, 20, 20},
        {kHour, kHere, 1, 0},         // 100 within the day
        {19 * kHour, kHere, 21, 20},  // the first hour's are a day old
    };
    int number = 0;
    int stepNumber = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE("step " + std::to_string(++stepNumber));
        clock_->setWallTime(clock_->wallTime() + step.later);
        int sent = 0;
        for (int i = 0; i < step.sends; ++i) {
            const std::string phone = std::to_string(13900000000LL + ++number);
            sent +=
                post("MessageCode.php", {{"type", "1"}, {"pNum", phone}}, step.from)["code"] == 200;
        }
        EXPECT_EQ(sent, step.sent);
    }
    const std::string log = core::readFile(temp_.path() / "server.log").value_or("");
    EXPECT_NE(log.find("limit reached: sms codes sent from 127.0.0.1, at most 20 an hour"),
              std::string::npos);
    EXPECT_NE(log.find("limit reached: sms codes sent from 127.0.0.1, at most 100 a day"),
              std::string::npos);
}

// One user stored 240 MB in seconds: each keeps at most the quota, 1 MiB here.
class StorageQuotaTest : public LocalServer {
  protected:
    StorageQuotaTest() : LocalServer({}, {.storageQuota = 1024 * 1024}) {}
    void SetUp() override {
        me_ = registerUser(kOwnerPhone);
        other_ = registerUser("13800003333", "乙");
        for (const auto& entry :
             std::filesystem::directory_iterator(dataDir() / "files" / "videos")) {
            movie_ = core::readFile(entry.path()).value_or("");
            break;
        }
        ASSERT_GT(movie_.size(), 10'000u);
    }
    // A picture of `kilobytes` (its header is what the server reads).
    static std::string picture(int kilobytes) {
        std::string bytes = devserver::encodePng(2, 1, std::vector<uint8_t>(6, 90));
        bytes.resize(static_cast<std::size_t>(kilobytes) * 1024, '\0');
        return bytes;
    }
    static Fields signedIn(const core::Json& user, Fields fields) {
        fields["uId"] = user["userId"].get<std::string>();
        fields["access_code"] = user["accessCode"];
        return fields;
    }
    core::Json share(const core::Json& user, int kilobytes) {
        return post("User.php",
                    signedIn(user, {{"type", "16"},
                                    {"msTitle", "O1234.nc"},
                                    {"msSource", std::string(kilobytes * 1024 - 8, 'G')}}));
    }
    core::Json avatar(int kilobytes) {
        return upload("User.php", signedIn(me_, {{"type", "1"}}), "uIcon", picture(kilobytes));
    }
    core::Json video() {
        return upload(
            "Video.php",
            signedIn(me_, {{"type", "1"}, {"vTitle", "一段"}, {"vDescribe", "d"}, {"vIsuId", "1"}}),
            "video", movie_);
    }
    core::Json publish(int kilobytes) {
        Fields fields = {{"type", "1"}, {"artTitle", "图"}, {"isuIds", "[3]"}};
        if (kilobytes == 0) {
            fields["artContent"] = "一篇没有图片的帖子内容";
            return upload("Article.php", signedIn(me_, fields), "", "");
        }
        fields["artContent"] = "九个字的正文内容啊图片0";
        fields["artPicOccupy"] = R"(["图片0"])";
        return upload("Article.php", signedIn(me_, fields), "artPics[]", picture(kilobytes));
    }

    core::Json me_;
    core::Json other_;
    std::string movie_;
};

TEST_F(StorageQuotaTest, UploadsAndSharedProgramsStopAtTheUsersQuota) {
    std::string postId;
    const struct {
        const char* what;
        std::function<core::Json()> send;
        bool kept;
    } steps[] = {
        {"a program of 500 KB", [&] { return share(me_, 500); }, true},
        {"an avatar of 300 KB", [&] { return avatar(300); }, true},
        {"another in its place", [&] { return avatar(300); }, true},
        {"a post's picture of 300 KB", [&] { return publish(300); }, false},
        {"a post's picture of 200 KB",
         [&] {
             auto reply = publish(200);
             postId = reply["data"].value("artId", "");
             return reply;
         },
         true},
        {"a video", [&] { return video(); }, false},
        {"a program of 100 KB", [&] { return share(me_, 100); }, false},
        {"a post without pictures", [&] { return publish(0); }, true},
        {"another user's program", [&] { return share(other_, 500); }, true},
        {"the video, once the post is deleted",
         [&] {
             const Fields deletion = {{"type", "3"}, {"artId", postId}};
             EXPECT_EQ(post("Article.php", signedIn(me_, deletion))["code"], 200);
             return video();
         },
         true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const auto reply = step.send();
        if (step.kept) {
            EXPECT_EQ(reply["code"], 200) << reply;
        } else {
            EXPECT_EQ(reply["code"], 500) << reply;
            EXPECT_EQ(reply["msg"], "QUOTA EXCEEDED") << reply;
            EXPECT_EQ(reply["data"]["quota"], 1024 * 1024) << reply;
        }
    }
    // What the store counts is what is on disk.
    auto db = openData();
    auto rows = db.executeQuery("select name, size from stored_files where user_id = ?",
                                {std::stoll(me_["userId"].get<std::string>())});
    int files = 0;
    while (rows.next()) {
        ++files;
        EXPECT_EQ(std::filesystem::file_size(dataDir() / "files" / rows.text("name").value_or("")),
                  static_cast<std::uintmax_t>(rows.integer("size")));
    }
    EXPECT_EQ(files, 3) << "the avatar, the video and its cover";
}

}  // namespace
}  // namespace devserver_test
