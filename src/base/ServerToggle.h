#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Weak.h"

// A state the server flips on each request, a request that names no state: a subscription to an
// uploader, a post's star or follow, a comment's star. While every toggle has had its reply, the
// state shown is the server's. A toggle whose reply never came (a time-out, a lost connection)
// may have been taken all the same, then or later, so the state is then in doubt: it is read
// again at once, and once more a moment after that read is in, and the screen shows what it
// reads; each tap while in doubt reads first and sends the toggle only when the server does not
// already hold what the person asked for. Only a toggle's own reply ends the doubt: a server that
// stalled and goes on may take the lost toggle after a read, or as it answers one.
//
// The screen gives each tap its steps: the read (the operation it shows the state with), the
// toggle, what it shows once a tap has reached a state, and where a failure's message goes. The
// steps hold the screen weakly; the toggle's own state is held by the requests under way, so a
// reply after the screen has gone does nothing.
class ServerToggle {
  public:
    static constexpr double kConfirmSeconds = 1;

    using Failed = std::function<void(int code, const std::string& message)>;
    // Reads the state: `got` with it once the screen shows what was read (none when the reply
    // does not hold the record), or `failed`.
    using Read = std::function<void(std::function<void(std::optional<bool>)> got, Failed failed)>;
    // Sends the toggle: `toggled` with the state its reply names, or `failed`.
    using Send = std::function<void(std::function<void(bool)> toggled, Failed failed)>;

    struct Steps {
        Read read;
        Send send;
        // What the screen shows once a tap has reached `state` (by a toggle, or found it read).
        std::function<void(bool state)> reached;
        // A failure's message for the person ("" shows nothing).
        std::function<void(const std::string& message)> alert;
    };

    // The person asks for `wanted` (the opposite of what the screen shows). While a toggle is
    // under way the tap does nothing; while a read is, it is answered once the read is in.
    void tap(bool wanted, Steps steps);

    bool inDoubt() const { return state_->inDoubt; }
    bool busy() const { return state_->busy != Busy::None; }

  private:
    enum class Busy { None, Reading, Toggling };
    struct State {
        bool inDoubt = false;
        Busy busy = Busy::None;
        // A tap that came while a read was under way.
        std::optional<bool> wanted;
    };
    using Shared = std::shared_ptr<State>;
    using SharedSteps = std::shared_ptr<const Steps>;

    // `confirm`: the read after a failed toggle, which a second read follows kConfirmSeconds
    // after it is in.
    static void read(const Shared& state, const SharedSteps& steps, bool confirm);
    static void send(const Shared& state, const SharedSteps& steps);

    Shared state_ = std::make_shared<State>();
};

// The toggles of the records a screen shows, by the record's id.
class ServerToggles {
  public:
    ServerToggle& operator[](const std::string& id) { return toggles_[id]; }

  private:
    std::map<std::string, ServerToggle> toggles_;
};

namespace server_toggle {

// The read by the operation `Entry`: `take` shows on the screen what its reply says and gives the
// state (none when the reply does not hold the record).
template <const protocol::Operation& Entry, class Screen>
ServerToggle::Read read(
    Screen* screen, protocol::Request<Entry> form,
    std::type_identity_t<std::function<std::optional<bool>(Screen&, const protocol::Reply<Entry>&)>>
        take) {
    return
        [weak = std::weak_ptr<Screen>(std::shared_ptr<Screen>(screen->shared_from_this(), screen)),
         form = std::move(form), take = std::move(take)](auto got, ServerToggle::Failed failed) {
            RequestHelper::shareInstance().post<Entry>(
                form,
                [weak, take, got = std::move(got)](const protocol::Reply<Entry>& reply) {
                    if (const auto shown = weak.lock()) {
                        got(take(*shown, reply));
                    }
                },
                std::move(failed), false);
        };
}

// The toggle by the operation `Entry`; `stateOf` reads the new state from its reply.
template <const protocol::Operation& Entry>
ServerToggle::Send send(protocol::Request<Entry> form,
                        bool (*stateOf)(const protocol::Reply<Entry>&)) {
    return [form = std::move(form), stateOf](auto toggled, ServerToggle::Failed failed) {
        RequestHelper::shareInstance().post<Entry>(
            form,
            [stateOf, toggled = std::move(toggled)](const protocol::Reply<Entry>& reply) {
                toggled(stateOf(reply));
            },
            std::move(failed), false);
    };
}

// The toggles the server keeps, each with the state its reply names.
ServerToggle::Send subscription(const std::string& uploaderId);
ServerToggle::Send postStar(const std::string& artId);
ServerToggle::Send postFollow(const std::string& artId);
ServerToggle::Send commentStar(const std::string& artComId);

// A tap on `toggle` for `screen`, which shows the failures and what a tap reached (`reached`).
template <class Screen>
void tap(ServerToggle& toggle, Screen* screen, bool wanted, ServerToggle::Read read,
         ServerToggle::Send send,
         std::type_identity_t<std::function<void(Screen&, bool state)>> reached) {
    toggle.tap(wanted,
               {.read = std::move(read),
                .send = std::move(send),
                .reached = core::weakCallback(screen, std::move(reached)),
                .alert = core::weakCallback(screen, [](Screen& shown, const std::string& message) {
                    createAlertforFailure(shown, message);
                })});
}

}  // namespace server_toggle
