#pragma once

#include <functional>
#include <string>
#include <utility>

#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Json.h"
#include "platform/core/Weak.h"

namespace screen_request {

// What a screen does with every reply: `done` on "code" 200; any other reply shows the
// request layer's fixed text for it (responseCreateAlert) and a transport failure its message
// (createAlertforMessage), changing nothing. `after` runs after either, whatever came. The
// callbacks hold the screen weakly: a reply that comes after it has gone does nothing.
struct Outcome {
    template <class Screen>
    static RequestHelper::Success success(Screen* screen,
                                          std::function<void(Screen&, const core::Json&)> done,
                                          std::function<void(Screen&)> after = {}) {
        return core::weakCallback(
            screen, [done = std::move(done), after](Screen& self, const core::Json& reply) {
                if (replySucceeded(reply)) {
                    if (done) {
                        done(self, reply);
                    }
                } else {
                    responseCreateAlert(self, reply);
                }
                if (after) {
                    after(self);
                }
            });
    }

    template <class Screen>
    static RequestHelper::Failure failure(Screen* screen, std::function<void(Screen&)> after = {},
                                          std::function<void(Screen&)> failed = {}) {
        return core::weakCallback(screen, [after = std::move(after), failed = std::move(failed)](
                                              Screen& self, int, const std::string& message) {
            createAlertforMessage(self, message);
            if (failed) {
                failed(self);
            }
            if (after) {
                after(self);
            }
        });
    }
};

// Posts `fields` as `operation` for a screen, the replies handled as Outcome says; `failed` runs
// after a transport failure's message (no network, no server), before `after`.
template <class Screen>
void post(Screen* screen, const protocol::Operation& operation, core::Json fields,
          std::function<void(Screen&, const core::Json&)> done, bool showHUD = false,
          std::function<void(Screen&)> after = {}, std::function<void(Screen&)> failed = {}) {
    RequestHelper::shareInstance().postUrl(
        operation, std::move(fields), Outcome::success<Screen>(screen, std::move(done), after),
        Outcome::failure<Screen>(screen, after, std::move(failed)), showHUD);
}

}  // namespace screen_request
