/*
 * Signs the demo account in through the server's login endpoint and stores that user in a fresh
 * temporary home, so the app starts signed in. SetUp then starts the app against that server and
 * home. SetUp must succeed before step is used, because step calls through app. TearDown quits the
 * app only when one was made, then stops the server.
 */
#include "support/SignedInApp.h"

#include "devserver/seed/DemoAccount.h"

namespace testing_support {

nlohmann::json signInDemo(DevServerProcess& server, const std::filesystem::path& home) {
    const auto reply = server.post(
        "Login.php",
        {{"type", "2"}, {"uMark", devserver::demo::kPhone}, {"uPsd", devserver::demo::kPassword}});
    // A reply without code 200 or without "data" gives null, and SetUp's check turns that into a
    // failed test that shows the server's output.
    if (reply.value("code", 0) != 200 || !reply.contains("data")) {
        return nullptr;
    }
    const auto& user = reply["data"];
    AppProcess::storeSignedInUser(home, user, user.value("accessCode", ""));
    return user;
}

SignedInAppTest::SignedInAppTest(const std::vector<std::string>& serverArguments, bool manualClock,
                                 double settleLimit)
    : server(serverArguments), manualClock_(manualClock), settleLimit_(settleLimit) {}

void SignedInAppTest::SetUp() {
    ASSERT_TRUE(server.started()) << server.output();
    user = signInDemo(server, home.path());
    ASSERT_FALSE(user.is_null()) << server.output();
    app = std::make_unique<AppProcess>(AppProcess::Options{.serverUrl = server.baseUrl(),
                                                           .home = home.path(),
                                                           .manualClock = manualClock_,
                                                           .settleLimit = settleLimit_});
    ASSERT_TRUE(app->started()) << app->output();
}

void SignedInAppTest::TearDown() {
    if (app) {
        // app is still null when an earlier ASSERT in SetUp returned early, so only an app that
        // was made is asked to quit.
        EXPECT_EQ(app->quit(), 0) << app->output();
    }
    EXPECT_EQ(server.stop(), 0) << server.output();
}

::testing::AssertionResult SignedInAppTest::step(const std::string& command) {
    const auto done = app->run(command);
    if (done.ok) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << command << "\n" << done.output;
}

}  // namespace testing_support
