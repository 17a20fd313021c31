// SMS codes: their life, tries and limits, and the guarded requests that need a fresh check.
#include <functional>

#include "LocalServer.h"
#include "platform/core/Files.h"

namespace devserver_test {
namespace {

constexpr const char* kSmsPhone = "13700001111";

class SmsCodeTest : public LocalServer {
  protected:
    int check(const std::string& code) {
        return post("MessageCode.php",
                    {{"type", "2"}, {"pNum", kSmsPhone}, {"msgCode", code}})["code"];
    }
    std::string send() {
        EXPECT_EQ(post("MessageCode.php", {{"type", "1"}, {"pNum", kSmsPhone}})["code"], 200);
        return lastSmsCode(kSmsPhone);
    }
    static std::string wrong(const std::string& code) {
        return code == "000000" ? "000001" : "000000";
    }
    void wait(double seconds) { clock_->setWallTime(clock_->wallTime() + seconds); }
    bool logged(const std::string& text) const {
        return core::readFile(temp_.path() / "server.log").value_or("").find(text) !=
               std::string::npos;
    }
};

// A screen checks the code again when its guarded request was refused (a mistyped password).
TEST_F(SmsCodeTest, ACodeIsSixDigitsAndStaysCheckableUntilItsRequestSucceeds) {
    const std::string code = send();
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(check(code), 200);
    EXPECT_EQ(check(code), 200);
}

TEST_F(SmsCodeTest, ACodeExpiresAfterTenMinutes) {
    std::string code = send();
    clock_->setWallTime(clock_->wallTime() + 599);
    EXPECT_EQ(check(code), 200);

    code = send();
    clock_->setWallTime(clock_->wallTime() + 600);
    EXPECT_EQ(check(code), 500);
}

TEST_F(SmsCodeTest, FiveWrongTriesVoidTheCode) {
    std::string code = send();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(check(wrong(code)), 500);
    }
    EXPECT_EQ(check(code), 200);
    // A right check does not clear the wrong ones.
    EXPECT_EQ(check(wrong(code)), 500);
    EXPECT_EQ(check(code), 500);

    wait(60);
    code = send();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(check(wrong(code)), 500);
    }
    EXPECT_EQ(check(code), 500);
}

TEST_F(SmsCodeTest, ANewCodeReplacesTheOldOne) {
    std::string first = send();
    wait(60);
    std::string second = send();
    while (second == first) {
        wait(60);
        second = send();
    }
    EXPECT_EQ(check(first), 500);
    EXPECT_EQ(check(second), 200);
}

TEST_F(SmsCodeTest, ARegistrationCodeIsRefusedForARegisteredNumber) {
    registerUser(kSmsPhone);
    const auto reply =
        post("MessageCode.php", {{"type", "1"}, {"pNum", kSmsPhone}, {"REG", "vorrel"}});
    EXPECT_EQ(reply["code"], -1);
    EXPECT_EQ(reply["msg"], "ALREADY EXIST");
    EXPECT_EQ(post("MessageCode.php", {{"type", "1"}, {"pNum", "1370000111"}})["code"], 500);
}

// New codes are what let a script guess: 5 tries each, as many codes as it asked for.
TEST_F(SmsCodeTest, CodesToANumberAreBoundedPerPurpose) {
    const auto sendFor = [&](bool registration) {
        Fields fields = {{"type", "1"}, {"pNum", kSmsPhone}};
        if (registration) {
            fields["REG"] = "vorrel";
        }
        return post("MessageCode.php", fields)["code"];
    };
    EXPECT_EQ(sendFor(false), 200);
    EXPECT_EQ(sendFor(false), 500);
    EXPECT_TRUE(
        logged("limit reached: sms codes sent for new number 13700001111 from 127.0.0.1, at most "
               "1 a minute"));
    EXPECT_EQ(sendFor(true), 200) << "another purpose counts apart";
    wait(59);
    EXPECT_EQ(sendFor(false), 500);
    wait(1);
    EXPECT_EQ(sendFor(false), 200);
    for (int i = 0; i < 8; ++i) {
        wait(60);
        EXPECT_EQ(sendFor(false), 200);
    }
    wait(60);
    EXPECT_EQ(sendFor(false), 500) << "the eleventh within an hour";
    EXPECT_TRUE(logged("at most 10 an hour"));
    wait(3000);  // an hour after the first
    EXPECT_EQ(sendFor(false), 200);
}

TEST_F(SmsCodeTest, FailedChecksAreBoundedPerAddress) {
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(post("MessageCode.php",
                       {{"type", "2"}, {"pNum", "13700002222"}, {"msgCode", "123456"}})["code"],
                  500);
    }
    EXPECT_EQ(check(send()), 500) << "a right code too, once the bound is reached";
    EXPECT_TRUE(logged("limit reached: failed sms checks from 127.0.0.1, at most 30 an hour"));
    wait(3600);
    EXPECT_EQ(check(send()), 200);
}

// Each guarded request: refused without a check, refused with a check of another number or one
// that has expired or was made from another client address, done after a fresh check, and refused
// again once the check is used up.
struct Guarded {
    const char* name;
    const char* phone;  // the number that is checked
    std::function<core::Json(LocalServer&)> send;
};

class GuardedRequestTest : public LocalServer {
  protected:
    void SetUp() override { me_ = registerUser("13700009999"); }
    core::Json me_;
};

TEST_F(GuardedRequestTest, EachNeedsAFreshCheckAndUsesItUp) {
    const std::vector<Guarded> cases = {
        {"registration", "13700002222",
         [](LocalServer& s) {
             return s.upload("Login.php",
                             {{"type", "1"},
                              {"uMark", "13700002222"},
                              {"uPsd", kPassword},
                              {"uName", "新人"},
                              {"isuIds", "[1]"},
                              {"uJGCommonRegId", ""},
                              {"uDeviceType", "1"}},
                             "", "");
         }},
        // As a change from the signed-in app, which keeps its access code for the next case.
        {"password change", "13700009999",
         [this](LocalServer& s) {
             return s.post("User.php", {{"type", "7"},
                                        {"uMark", "13700009999"},
                                        {"uPsd", kPassword},
                                        {"access_code", me_["accessCode"]}});
         }},
        {"phone change", "13700003333",
         [this](LocalServer& s) {
             const auto reply = s.post("User.php", {{"type", "4"},
                                                    {"uId", me_["userId"].get<std::string>()},
                                                    {"uMark", me_["uMark"]},
                                                    {"newUMark", "13700003333"},
                                                    {"uPsd", kPassword},
                                                    {"access_code", me_["accessCode"]}});
             if (reply["code"] == 200) {
                 me_["uMark"] = reply["data"]["uMark"];
             }
             return reply;
         }},
    };
    for (const auto& guarded : cases) {
        SCOPED_TRACE(guarded.name);
        EXPECT_EQ(guarded.send(*this)["code"], 500) << "without a check";

        verifyPhone("13700005555");
        EXPECT_EQ(guarded.send(*this)["code"], 500) << "with another number's check";

        verifyPhone(guarded.phone, "127.0.0.2");
        EXPECT_EQ(guarded.send(*this)["code"], 500) << "with a check from another address";

        clock_->setWallTime(clock_->wallTime() + 60);
        verifyPhone(guarded.phone);
        clock_->setWallTime(clock_->wallTime() + 601);
        EXPECT_EQ(guarded.send(*this)["code"], 500) << "with a check too old";

        verifyPhone(guarded.phone);
        EXPECT_EQ(guarded.send(*this)["code"], 200) << "after a fresh check";
        // A registration or phone change repeated with the check still there would be told the
        // number is taken (-1); the check comes first and is gone.
        EXPECT_EQ(guarded.send(*this)["code"], 500) << "with the check used up";
    }
}

}  // namespace
}  // namespace devserver_test
