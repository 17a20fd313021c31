#include "base/ServerToggle.h"

#include "platform/core/RunLoop.h"

void ServerToggle::tap(bool wanted, Steps steps) {
    auto& state = *state_;
    if (state.busy == Busy::Toggling) {
        return;
    }
    if (state.busy == Busy::Reading) {
        state.wanted = wanted;
        return;
    }
    const auto shared = std::make_shared<const Steps>(std::move(steps));
    if (state.inDoubt) {
        state.wanted = wanted;
        read(state_, shared, false);
    } else {
        send(state_, shared);
    }
}

void ServerToggle::read(const Shared& state, const SharedSteps& steps, bool confirm) {
    state->busy = Busy::Reading;
    steps->read(
        [state, steps, confirm](std::optional<bool> read) {
            state->busy = Busy::None;
            const auto wanted = std::exchange(state->wanted, std::nullopt);
            if (!wanted) {
                // A read after a failed toggle: the screen shows it already. A server that held
                // the toggle while it stalled may take it only as this read is answered: one more
                // read a moment later shows that.
                if (confirm) {
                    core::RunLoop::main().schedule(
                        kConfirmSeconds, [weak = std::weak_ptr<State>(state), steps] {
                            const auto held = weak.lock();
                            if (held && held->inDoubt && held->busy == Busy::None) {
                                ServerToggle::read(held, steps, false);
                            }
                        });
                }
                return;
            }
            if (read == wanted) {
                steps->reached(*wanted);
            } else {
                // Not held, or the reply did not say: the toggle answers with the state.
                send(state, steps);
            }
        },
        [state, steps](int, const std::string& message) {
            state->busy = Busy::None;
            // A tap that waited for the read failed with it; the read after a failed toggle
            // says nothing more than the toggle's failure did.
            if (std::exchange(state->wanted, std::nullopt)) {
                steps->alert(message);
            }
        });
}

void ServerToggle::send(const Shared& state, const SharedSteps& steps) {
    state->busy = Busy::Toggling;
    steps->send(
        [state, steps](bool now) {
            state->busy = Busy::None;
            state->inDoubt = false;
            steps->reached(now);
        },
        [state, steps](int code, const std::string& message) {
            state->busy = Busy::None;
            steps->alert(message);
            // Refused, or never sent (no network): the server did not toggle. Sent without an
            // answer: it may have.
            if (code == RequestHelper::kConnectionError) {
                state->inDoubt = true;
                read(state, steps, true);
            }
        });
}

namespace server_toggle {

ServerToggle::Send subscription(const std::string& uploaderId) {
    return send<protocol::video::kToggleSubscription>(
        {.vUId = uploaderId},
        [](const protocol::video::Subscription& reply) { return reply.alreadyFollow; });
}

ServerToggle::Send postStar(const std::string& artId) {
    return send<protocol::article::kStarPost>(
        {.artId = artId},
        [](const protocol::article::Starred& reply) { return reply.alreadyStarred; });
}

ServerToggle::Send postFollow(const std::string& artId) {
    return send<protocol::article::kFollowPost>(
        {.artId = artId},
        [](const protocol::article::Followed& reply) { return reply.artIsFocused; });
}

ServerToggle::Send commentStar(const std::string& artComId) {
    return send<protocol::article::kStarComment>(
        {.artComId = artComId}, [](const protocol::article::StarredOrDeleted& reply) {
            return reply.alreadyStarred.value_or(false);
        });
}

}  // namespace server_toggle
