#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/base/ShellScreens.h"
#include "platform/core/Settings.h"
#include "platform/driver/Driver.h"
#include "platform/services/PopupPresenter.h"
#include "support/FakeServer.h"
#include "video/download/DownloadManager.h"

namespace video_test {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The four tabs with the signed-in user "7", the fake server answering the video operations as
// each test sets them, and a person to drive the screens.
class VideoScreens : public shell_test::ShellScreens {
  protected:
    VideoScreens() {
        // Every list loads as it shows: an empty answer unless a test sets one; the centre is
        // the signed-in user's.
        for (const char* script : {"Video.php", "User.php"}) {
            videoTabServer.answerAll(script);
        }
        videoTabServer.answer<protocol::user::kCentreRecord>(shell_test::signedInCentre());
        core::Settings::shared().set("server", videoTabServer.baseUrl());
        DownloadManager::sharedInstance().reset();
    }
    ~VideoScreens() override { DownloadManager::sharedInstance().reset(); }

    testing_support::FakeServer& server() { return videoTabServer; }
    static std::string path(const std::string& script) { return "/tornivoApp/api/" + script; }

    // The requests of SCRIPT type TYPE so far, oldest first.
    std::vector<testing_support::RecordedRequest> sent(const std::string& script, int type) const {
        return videoTabServer.requests([&](const testing_support::RecordedRequest& request) {
            return request.path == path(script) && request.field("type") == std::to_string(type);
        });
    }
    // Waits (real time, the main loop running) until `count` of them have come.
    bool waitForSent(const std::string& script, int type, size_t count = 1) {
        return harness.runUntil([&] { return sent(script, type).size() >= count; });
    }
    // The fields of a request, without the page's timestamp's value (checked apart).
    static Fields fieldsOf(const testing_support::RecordedRequest& request) {
        Fields fields = request.fields;
        for (auto& [name, value] : fields) {
            if (name == "timeFlg") {
                value = value.size() == 23 ? "TIME" : "bad " + value;
            }
        }
        return fields;
    }
    // Lets the replies reach the screens.
    void settle() { harness.runUntilIdle(); }

    // The four tabs with "技术流" selected.
    std::shared_ptr<BasisTabBarController> showVideoTab() {
        auto tabs = showTabs();
        tabs->setSelectedIndex(BasisTabBarController::kSkillTab);
        harness.runFor(0.5);
        return tabs;
    }
    // The four tabs with "我" selected, once the personal centre's record (loaded under its
    // overlay) has come and the overlay is gone.
    std::shared_ptr<BasisTabBarController> showCentreTab() {
        auto tabs = showTabs();
        tabs->setSelectedIndex(3);
        EXPECT_TRUE(waitForSent("User.php", 9));
        settle();
        harness.runFor(1);
        return tabs;
    }

    testing_support::FakeServer videoTabServer;
    driver::Driver person{[] {
        driver::Driver::Options options;
        options.expectTimeout = 3;
        return options;
    }()};
};

}  // namespace video_test
