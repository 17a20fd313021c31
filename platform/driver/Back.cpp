#include <algorithm>

#include "platform/core/Clock.h"
#include "platform/driver/Driver.h"
#include "platform/driver/HitTest.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TouchDispatch.h"

namespace driver {

using ui::Point;
using ui::Rect;
using ui::View;

Result Driver::back() {
    // A cover that goes by itself (a notice on its timer) is waited for, as a tap waits.
    const double deadline = core::Clock::shared()->now() + options_.settleLimit;
    for (;;) {
        std::optional<Refusal> cover;
        auto result = backOnce(cover);
        if (result || !cover || !waitForCoverToGo(*cover, deadline)) {
            return result;
        }
    }
}

Result Driver::backOnce(std::optional<Refusal>& cover, bool editingEnded, bool revealed) {
    const auto snapshot = ScreenSnapshot::capture();
    // The front-most screen: the navigation bar on screen belongs to its stack.
    auto top = ui::Application::shared().topViewController();
    std::shared_ptr<ui::NavigationBar> bar;
    for (const auto& node : snapshot.nodes()) {
        if ((bar = std::dynamic_pointer_cast<ui::NavigationBar>(node.view.lock()))) {
            break;
        }
    }

    // What a person taps to go back, first found first: the way out of an action sheet in front
    // (an alert has none: it is answered), the way back of a popup in front of the screen, the
    // bar's back button, the bar's first left item where the screen puts its own there, the
    // screen's own back control.
    std::vector<std::pair<std::shared_ptr<View>, std::string>> controls;
    if (const auto alerts = ui::Application::shared().alerts(); !alerts.empty()) {
        if (auto own = alerts.front()->backControl()) {
            controls.emplace_back(std::move(own), "the sheet's way out");
        }
    }
    for (const auto& window : ui::Application::shared().windows()) {
        if (window == ui::Application::shared().screenWindow()) {
            break;
        }
        if (auto own = window->backControl()) {
            controls.emplace_back(std::move(own), "the popup's way back");
            break;
        }
    }
    if (bar && bar->showsBackButton()) {
        controls.emplace_back(bar->backButton(), "the back button");
    } else if (bar && !bar->leftItems().empty()) {
        controls.emplace_back(bar->viewForItem(*bar->leftItems().front()), "the back button");
    }
    for (auto screen = top; screen; screen = screen->parentViewController()) {
        if (auto own = screen->backControl()) {
            controls.emplace_back(std::move(own), "the screen's back button");
            break;
        }
    }
    std::string why;
    std::shared_ptr<View> fadedOut;
    for (const auto& [control, name] : controls) {
        const ScreenNode* node = control ? snapshot.nodeFor(control.get()) : nullptr;
        ScreenTarget target;
        target.view = control;
        if (node && !node->rect.isEmpty()) {
            target.rect = node->rect;
        }
        if (auto* c = dynamic_cast<ui::Control*>(control.get())) {
            target.enabled = c->isEnabled();
        }
        std::optional<Refusal> reason;
        if (!control || target.rect.isEmpty()) {
            reason =
                snapshot.whyNotShown([raw = control.get()](const View& v) { return &v == raw; })
                    .value_or(Refusal::notOnScreen());
        } else {
            reason = blocked(snapshot, target, target.rect.center());
        }
        if (!reason) {
            endEditingForBack();
            return touch(Aim{target, target.rect.center()}, false);
        }
        if (why.empty()) {
            why = name + " is " + reason->text;
            cover = reason;
        }
        if (!fadedOut && reason->kind == Refusal::Kind::FadedOut) {
            fadedOut = control;
        }
    }

    // A keyboard that lifted the screen may have taken its back button out of sight: put it
    // away first, as the pan would, and look again.
    if (!editingEnded && editingText() && !(cover && cover->isCovered())) {
        endEditingForBack();
        (void)settle();
        cover.reset();
        return backOnce(cover, true, revealed);
    }

    // A way back that faded out (a player's controls over its movie) is brought back as a person
    // brings it, by a tap on what it faded over, and then taken.
    if (fadedOut && !revealed && tapToReveal(snapshot, *fadedOut)) {
        cover.reset();
        return backOnce(cover, editingEnded, true);
    }

    // The back pan from the left edge, where the stack has a screen to go back to and the pan
    // would begin.
    auto navigation = top ? top->navigationController() : nullptr;
    if (!navigation || navigation->viewControllers().size() < 2) {
        return Result::failure("cannot go back: " +
                               (why.empty() ? std::string("no back button on screen")
                                            : why + " and nothing is behind this screen"));
    }
    auto pan = navigation->interactivePopGestureRecognizer();
    auto delegate = pan ? pan->delegate() : nullptr;
    if (!pan || !pan->isEnabled() || !navigation->shouldBeginInteractivePop() ||
        (delegate && !delegate->gestureRecognizerShouldBegin(*pan))) {
        return Result::failure("cannot go back: " + (why.empty() ? std::string() : why + ", and ") +
                               "the back pan does not begin on this screen");
    }
    const auto& navigationView = navigation->viewIfLoaded();
    const Rect area = navigationView->convertRect(navigationView->bounds(), nullptr)
                          .intersection(ui::Screen::bounds());
    const Point from{area.minX() + 2, area.center().y};
    const Point to{area.maxX() - 10, area.center().y};
    // The edge the finger starts from may lie under an alert, a sheet or a popup.
    auto hit = ui::TouchDispatch::hitTest(from);
    if (!hit || (hit != navigationView && !hit->isDescendantOf(navigationView.get()))) {
        cover = hit ? Refusal::covered(snapshot.describe(hit.get()))
                    : Refusal{Refusal::Kind::TakesNoTouches, "takes no touches"};
        return Result::failure("cannot go back: " +
                               (why.empty() ? "the screen's edge is " + cover->text : why));
    }
    endEditingForBack();
    if (!ui::TouchDispatch::swipe(from, to, 0.25, 10)) {
        return Result::failure("cannot go back: the back pan finds nothing that takes touches");
    }
    (void)settle();
    return Result::success();
}

bool Driver::tapToReveal(const ScreenSnapshot& snapshot, const View& faded) {
    // The nearest of its ancestors on screen that a single tap acts on.
    for (View* v = faded.superviewPointer(); v; v = v->superviewPointer()) {
        const bool tappable = std::any_of(
            v->gestureRecognizers().begin(), v->gestureRecognizers().end(), [](const auto& r) {
                auto* tap = dynamic_cast<const ui::TapGestureRecognizer*>(r.get());
                return tap && tap->isEnabled() && tap->numberOfTapsRequired() == 1;
            });
        if (!tappable || snapshot.whyNotShown([v](const View& x) { return &x == v; })) {
            continue;
        }
        ScreenTarget target;
        target.view = v->weak_from_this();
        target.rect = v->convertRect(v->bounds(), nullptr).intersection(ui::Screen::bounds());
        if (target.rect.isEmpty()) {
            return false;
        }
        const Point point = aimPoint(target);
        if (blocked(snapshot, target, point)) {
            return false;
        }
        ui::TouchDispatch::tap(point);
        (void)settle();
        return true;
    }
    return false;
}

void Driver::endEditingForBack() const {
    // Going back puts the keyboard away first, as the back pan does when it begins.
    if (auto* focused = ui::Responder::current()) {
        focused->resignFirstResponder();
    }
}

}  // namespace driver
