#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/driver/Driver.h"
#include "support/Harness.h"

// A driver on a clean world, with the flow screens' delete key; commands that must go through and
// commands that must be refused, with their messages.
class DriverFixture : public testing_support::HarnessTest {
  protected:
    DriverFixture() : driver_(options()) { driver_.addKeyAlias("\b", "kbDelete"); }
    static driver::Driver::Options options() {
        driver::Driver::Options o;
        o.expectTimeout = 0;  // everything here happens on the main thread
        return o;
    }
    std::string run(const std::string& command) {
        auto result = driver_.execute(command);
        EXPECT_TRUE(result.ok) << command << ": " << result.message;
        return result.message;
    }
    std::string refuse(const std::string& command) {
        auto result = driver_.execute(command);
        EXPECT_FALSE(result.ok) << command << " went through";
        return result.message;
    }
    std::string screen() const { return driver_.screen(); }

    driver::Driver driver_;
};
