/*
 * Finds a target on the current screen by its text or tag and touches it, either by calling the
 * target's perform action or by sending a tap or long press at a chosen point. tap and touchTag
 * retry against fresh snapshots through aimWaitingForCover until the aim succeeds or waiting for
 * the cover fails. hold looks at a single snapshot only. Every touch then calls settle and ignores
 * its outcome.
 */
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/driver/Driver.h"
#include "platform/driver/HitTest.h"
#include "platform/ui/TouchDispatch.h"

namespace driver {

// Each pass captures a new snapshot, so the callback always aims at the latest screen and writes
// its refusal into why; the loop ends with that refusal once waitForCoverToGo returns false.
std::optional<Driver::Aim> Driver::aimWaitingForCover(
    const std::function<std::optional<Aim>(const ScreenSnapshot&, Refusal&)>& aim,
    Refusal& why) const {
    // A cover that goes by itself (a popup on its timer) is waited for, up to the settle limit.
    const double deadline = core::Clock::shared()->now() + options_.settleLimit;
    for (;;) {
        if (auto found = aim(ScreenSnapshot::capture(), why)) {
            return found;
        }
        if (!waitForCoverToGo(why, deadline)) {
            return std::nullopt;
        }
    }
}

Result Driver::tap(const std::string& text, int occurrence) {
    // For tap("Save", 2) the label is the quoted text followed by "#2"; an occurrence of zero or
    // less adds nothing.
    const std::string what =
        core::quoted(text) + (occurrence > 0 ? "#" + std::to_string(occurrence) : std::string());
    Refusal why;
    const auto aim = aimWaitingForCover(
        [&](const ScreenSnapshot& snapshot, Refusal& reason) {
            return aimAt(snapshot, text, occurrence, reason);
        },
        why);
    if (!aim) {
        return Result::failure("cannot tap " + what + ": " + why.text);
    }
    auto result = touch(*aim, false);
    if (!result) {
        result.message = "cannot tap " + what + ": " + result.message;
    }
    return result;
}

Result Driver::tapTag(int tag) {
    return touchTag(tag, false);
}

Result Driver::touchTag(int tag, bool longPress) {
    Refusal why;
    const auto aim =
        aimWaitingForCover([&](const ScreenSnapshot& snapshot,
                               Refusal& reason) { return aimAtTag(snapshot, tag, reason); },
                           why);
    if (!aim) {
        return Result::failure(std::string(longPress ? "cannot hold #" : "cannot tap #") +
                               std::to_string(tag) + ": " + why.text);
    }
    return touch(*aim, longPress);
}

Result Driver::hold(const std::string& text) {
    const auto snapshot = ScreenSnapshot::capture();
    std::optional<Refusal> why;
    std::optional<Aim> aim;
    // The aim is the first target that has no perform action, has a matching name and is not
    // blocked. Only the first blocked target's refusal is kept for the message. notOnScreen is
    // used when no target matched at all.
    for (const auto& node : snapshot.nodes()) {
        for (const auto& target : node.targets) {
            if (!aim && !target.perform && sameName(target.name, text)) {
                if (auto reason = blocked(snapshot, target, target.rect.center())) {
                    why = why ? why : reason;
                } else {
                    aim = Aim{target, target.rect.center()};
                }
            }
        }
    }
    if (!aim) {
        return Result::failure("cannot hold " + core::quoted(text) + ": " +
                               why.value_or(Refusal::notOnScreen()).text);
    }
    return touch(*aim, true);
}

Result Driver::holdTag(int tag) {
    return touchTag(tag, true);
}

Result Driver::touch(const Aim& aim, bool longPress) {
    // A target with a perform action is run directly, with no synthetic touch, so longPress has no
    // effect on it.
    if (aim.target.perform) {
        const bool done = aim.target.perform();
        (void)settle();
        return done ? Result::success() : Result::failure("the menu item did nothing");
    }
    if (longPress) {
        // The main run loop keeps turning for holdDuration between down and up, so posted work
        // still runs while the finger is held.
        ui::TouchDispatch::touchDown(aim.point);
        core::RunLoop::main().runFor(options_.holdDuration);
        ui::TouchDispatch::touchUp(aim.point);
    } else {
        ui::TouchDispatch::tap(aim.point);
    }
    (void)settle();
    return Result::success();
}

}  // namespace driver
