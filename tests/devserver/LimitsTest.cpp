// The bounds that stop a client guessing or flooding without locking the owner out: wrong
// passwords per account and address, SMS codes per address, and the store that cannot count.
#include <latch>

#include "LocalServer.h"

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
    };
    const Step steps[] = {
        {0, kHere, kWrong, 500, 0},
        {0, kHere, kWrong, 500, 0},
        {0, kHere, kWrong, 500, 0},
        {0, kHere, kWrong, 500, 0},
        {0, kHere, kWrong, 500, 0},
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
        {0, kHere, kWrong, 500, 0},
        {0, kHere, kWrong, 500, 0},
        {0, kHere, kWrong, 500, 0},
        {0, kHere, kWrong, 500, 0},
        {0, kHere, kWrong, 500, 0},
        {0, kHere, kWrong, 500, 60},
        // Failures are forgotten a day after the last.
        {24 * 60 * 60, kHere, kWrong, 500, 0},
        {0, kHere, kPassword, 200, 0},
    };
    int number = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE("step " + std::to_string(++number));
        later(step.later);
        expectReply(signInFrom(step.from, step.password), step.code, step.wait);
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
                                 {"uId", std::to_string(me["userId"].get<long long>())},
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
    constexpr int kGuesses = 40;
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
    EXPECT_EQ(checked, 5);
    EXPECT_EQ(waiting, kGuesses - 5);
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

}  // namespace
}  // namespace devserver_test
