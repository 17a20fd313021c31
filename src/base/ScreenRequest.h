#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Json.h"
#include "platform/core/Weak.h"

namespace screen_request {

// What a screen receives from the operation `Entry`: its reply's record.
template <const protocol::Operation& Entry, class Screen>
using Done = std::type_identity_t<std::function<void(Screen&, const protocol::Reply<Entry>&)>>;
template <class Screen>
using After = std::type_identity_t<std::function<void(Screen&)>>;

// What a screen does with every request: `done` with the record of a reply that succeeded; a
// failure (a refused reply or a transport failure) shows its text (createAlertforFailure) and
// changes nothing. `after` runs after either, whatever came. The callbacks hold the screen
// weakly: a reply that comes after it has gone does nothing.
struct Outcome {
    template <const protocol::Operation& Entry, class Screen>
    static RequestHelper::Decoded<Entry> success(Screen* screen, Done<Entry, Screen> done,
                                                 After<Screen> after = {}) {
        return core::weakCallback(screen, [done = std::move(done), after = std::move(after)](
                                              Screen& self, const protocol::Reply<Entry>& reply) {
            if (done) {
                done(self, reply);
            }
            if (after) {
                after(self);
            }
        });
    }

    // `failed` runs after the failure's message, before `after`.
    template <class Screen>
    static RequestHelper::Failure failure(Screen* screen, After<Screen> after = {},
                                          After<Screen> failed = {}) {
        return core::weakCallback(screen, [after = std::move(after), failed = std::move(failed)](
                                              Screen& self, int, const std::string& message) {
            createAlertforFailure(self, message);
            if (failed) {
                failed(self);
            }
            if (after) {
                after(self);
            }
        });
    }
};

// Posts `form` as the operation `Entry` for a screen, the replies handled as Outcome says;
// `failed` runs after a failure's message (no network, no server, a refusal), before `after`.
template <const protocol::Operation& Entry, class Screen>
void post(Screen* screen, protocol::Request<Entry> form, Done<Entry, Screen> done,
          bool showHUD = false, After<Screen> after = {}, After<Screen> failed = {}) {
    RequestHelper::shareInstance().post<Entry>(
        std::move(form), Outcome::success<Entry, Screen>(screen, std::move(done), after),
        Outcome::failure<Screen>(screen, after, std::move(failed)), showHUD);
}

// Uploads `form` and `files` as the operation `Entry` for a screen, the replies handled as
// Outcome says.
template <const protocol::Operation& Entry, class Screen>
void upload(Screen* screen, protocol::Request<Entry> form,
            std::vector<RequestHelper::UploadFile> files, Done<Entry, Screen> done,
            bool showHUD = false, After<Screen> after = {}) {
    RequestHelper::shareInstance().upload<Entry>(
        std::move(form), std::move(files),
        Outcome::success<Entry, Screen>(screen, std::move(done), after),
        Outcome::failure<Screen>(screen, after), showHUD);
}

}  // namespace screen_request
