/*
 * Shows one popup at a time in its own window, above a dimming view, and dismisses it by tap, by
 * timer, by call or when the root is replaced. A counter, generation_, is bumped on each show and
 * each teardown. Delayed callbacks compare it, so a callback left over from an earlier popup does
 * nothing. tearDown clears every member before running onDismiss.
 */
#include "platform/services/PopupPresenter.h"

#include <utility>

#include "platform/core/ServiceSlot.h"
#include "platform/core/Weak.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

namespace svc {

PopupPresenter::PopupPresenter()
    // The content was shown for screens that are going.
    : rootReplaced_(core::NotificationCenter::defaultCenter().addObserver(
          ui::kWindowWillReplaceRootNotification,
          [this](const core::Notification&) { dismiss(false); })) {}

PopupPresenter& PopupPresenter::shared() {
    return core::serviceSlot<PopupPresenter>.get(
        "PopupPresenter", [] { return std::shared_ptr<PopupPresenter>(new PopupPresenter); });
}

// The unnamed bool is not used. A new popup replaces any current one at once, and the old popup's
// onDismiss runs first.
void PopupPresenter::show(std::shared_ptr<ui::View> content, bool, Options options,
                          std::function<void()> onDismiss) {
    if (!content) {
        return;
    }
    if (window_) {
        tearDown();
    }
    const unsigned long long generation = ++generation_;
    content_ = std::move(content);
    onDismiss_ = std::move(onDismiss);
    leaving_ = false;

    window_ = ui::make<ui::Window>();
    window_->setWindowLevel(kWindowLevel);
    window_->setBackControl(options.backControl);
    auto dim = ui::make<ui::View>(window_->bounds());
    dim->setBackgroundColor(ui::Color::black(options.dimAlpha));
    if (options.dismissOnTapOutside) {
        dim->addGestureRecognizer(ui::make<ui::TapGestureRecognizer>(
            core::weakCallback(this, [generation](PopupPresenter& presenter) {
                // A tap left over from an earlier popup finds a newer generation and is ignored.
                if (generation == presenter.generation_) {
                    presenter.dismiss(true);
                }
            })));
    }
    window_->addSubview(dim);
    // Takes the content out of any view it was in before centring it in the window.
    content_->removeFromSuperview();
    content_->setCenter(window_->bounds().center());
    window_->addSubview(content_);
    // Appearing, animated or not, shows the final state at once (the platform's animations set
    // their final values first); only the way out waits for its animation.
    window_->setHidden(false);

    if (options.autoDismissAfter > 0) {
        autoDismiss_ = core::ScopedTimer(
            core::RunLoop::main().schedule(options.autoDismissAfter, [this, generation] {
                // The timer ends with the presenter.
                if (generation == generation_) {
                    dismiss(true);
                }
            }));
    } else {
        // Without a delay, any timer from the previous popup is stopped.
        autoDismiss_.cancel();
    }
}

void PopupPresenter::dismiss(bool animated) {
    if (!window_ || leaving_) {
        // During the fade, a dismissal without animation tears down at once. A repeated animated
        // dismissal is ignored.
        if (window_ && !animated) {
            tearDown();
        }
        return;
    }
    autoDismiss_.cancel();
    if (!animated) {
        tearDown();
        return;
    }
    leaving_ = true;
    const unsigned long long generation = generation_;
    auto window = window_;
    ui::View::animate(
        kAnimationDuration, [window] { window->setAlpha(0); },
        core::weakCallback(this, [generation](PopupPresenter& presenter) {
            // A show during the fade bumps the generation, so the new popup is not torn down by
            // the old fade.
            if (generation == presenter.generation_ && presenter.leaving_) {
                presenter.tearDown();
            }
        }));
}

bool PopupPresenter::isShowing() const {
    // A popup that is fading out no longer counts as showing.
    return window_ && !leaving_;
}

std::shared_ptr<ui::View> PopupPresenter::contentView() const {
    return window_ ? content_ : nullptr;
}

void PopupPresenter::tearDown() {
    autoDismiss_.cancel();
    // The bump turns pending timer, tap and fade callbacks into no-ops.
    ++generation_;
    leaving_ = false;
    auto window = std::exchange(window_, nullptr);
    auto content = std::exchange(content_, nullptr);
    auto onDismiss = std::exchange(onDismiss_, nullptr);
    if (content) {
        content->removeFromSuperview();
    }
    if (window) {
        window->setHidden(true);
    }
    // Runs last, with the members already cleared, so onDismiss can call show again without its
    // new popup being torn down.
    if (onDismiss) {
        onDismiss();
    }
}

PopupPresenter::~PopupPresenter() {
    tearDown();
}

}  // namespace svc
