#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base/ShellScreens.h"
#include "platform/core/Settings.h"
#include "platform/driver/Driver.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "support/FakeServer.h"

namespace forum_test {

using testing_support::FakeReply;
using testing_support::kHeld;
using testing_support::RecordedRequest;

inline const std::string kArticlePhp = "/tornivoApp/api/Article.php";
inline const std::string kIssuePhp = "/tornivoApp/api/Issue.php";
inline const std::string kManagePhp = "/tornivoApp/api/Manage.php";

// A person as a comment names them: id, name, no avatar, and the id they comment from.
inline protocol::Person person(const std::string& id, const std::string& name) {
    return {.uId = id, .uName = name, .fromId = "f" + id};
}

inline core::Json refused() {
    return {{"code", 500}, {"msg", "FAIL"}, {"data", core::Json::object()}};
}

// A post of a list reply as the server sends it.
inline protocol::Post postEntry(const std::string& id, const std::string& title, int stars = 5,
                                const std::string& author = "3", bool focused = false) {
    return {.artId = id,
            .uId = author,
            .uName = "螺纹王师傅",
            .artTitle = title,
            .artPicURL = "{}",
            .artSummary = "摘要",
            .artViewCount = "9",
            .artIsFocused = focused,
            .artStarCount = std::to_string(stars),
            .artCommentCount = "2",
            .artCreateTime = "2020-01-01 08:00:00"};
}
// A page of a post list.
inline protocol::article::Posts postPage(std::vector<protocol::Post> posts) {
    return {.articles = std::move(posts)};
}

// The app's screens on the fake server, the signed-in user "7" and a driver.
class ForumScreens : public shell_test::ShellScreens {
  protected:
    ForumScreens() { core::Settings::shared().set("server", server.baseUrl()); }

    // The requests that came to `path` with that "type", in order.
    std::vector<RecordedRequest> sent(const std::string& path, int type) const {
        return server.requests([&](const RecordedRequest& request) {
            return request.path == path && request.field("type") == std::to_string(type);
        });
    }
    // Runs the main loop until `count` such requests came and their replies were handled.
    bool waitForSent(const std::string& path, int type, size_t count) {
        const bool came = runUntil([&] { return sent(path, type).size() >= count; });
        settle();
        return came;
    }
    // Runs the main loop, virtual time going on meanwhile (refresh controls start their
    // requests after their animation), until `done` holds or 10 real seconds have passed.
    bool runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            harness.runFor(0.05);
            if (done() || harness.runUntil(done, 0.02)) {
                return true;
            }
        }
        return false;
    }
    // Lets the replies in flight arrive and the screens take them, and the loading overlay fade.
    void settle() {
        harness.runUntilIdle();
        harness.runFor(1);
    }

    std::vector<std::string> alertTitles() const {
        std::vector<std::string> titles;
        for (const auto& alert : ui::Application::shared().alerts()) {
            titles.push_back(alert->title());
        }
        return titles;
    }

    std::string screenText() const { return driver.screen(); }
    bool onScreen(const std::string& text) const {
        return driver.screen().find(text) != std::string::npos;
    }

    testing_support::FakeServer server;
    driver::Driver driver;
};

}  // namespace forum_test
