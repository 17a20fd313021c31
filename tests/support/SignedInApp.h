#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/AppProcess.h"
#include "support/DevServerProcess.h"
#include "support/TempHome.h"

namespace testing_support {

// Signs the demo account in at `server` and makes `home` start signed in with it, as the app
// stores a signed-in user. The record the server answered ("userId", "accessCode", ...), or null
// when it refused.
nlohmann::json signInDemo(DevServerProcess& server, const std::filesystem::path& home);

// End-to-end tests that start where a signed-in person starts: the local server (with
// `serverArguments`), the demo account signed in, the real app started on it.
class SignedInAppTest : public ::testing::Test {
  protected:
    // `settleLimit`: AppProcess::Options's.
    explicit SignedInAppTest(const std::vector<std::string>& serverArguments = {},
                             bool manualClock = true, double settleLimit = 0);
    void SetUp() override;
    void TearDown() override;

    // A step a person takes; the test stops at the first that fails.
    ::testing::AssertionResult step(const std::string& command);

    DevServerProcess server;
    TempDir home;
    nlohmann::json user;  // the demo account as signed in
    std::unique_ptr<AppProcess> app;

  private:
    bool manualClock_;
    double settleLimit_;
};

}  // namespace testing_support
