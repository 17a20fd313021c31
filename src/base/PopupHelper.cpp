#include "base/PopupHelper.h"

#include <utility>

#include "platform/core/ServiceSlot.h"
#include "platform/core/Weak.h"
#include "platform/ui/Application.h"

PopupHelper::PopupHelper()
    : rootReplaced_(core::NotificationCenter::defaultCenter().addObserver(
          ui::kWindowWillReplaceRootNotification,
          [this](const core::Notification&) { takeAway(); })) {}

PopupHelper& PopupHelper::sharedInstance() {
    return core::serviceSlot<PopupHelper>.get(
        "PopupHelper", [] { return std::shared_ptr<PopupHelper>(new PopupHelper()); });
}

void PopupHelper::showContentView(const std::shared_ptr<ui::View>& view,
                                  std::weak_ptr<ui::View> backControl) {
    if (!view) {
        return;
    }
    if (!window_) {
        previousKeyWindow_ = ui::Application::shared().keyWindow();
    }
    contentView_ = view;

    const ui::Size screen = ui::Screen::size();
    // Replacing an earlier window lets it go, and its view with it, without an animation.
    window_ = ui::make<ui::Window>(ui::Rect{0, 0, screen.width, screen.height});
    window_->setBackgroundColor(ui::Color::clear());
    window_->setBackControl(std::move(backControl));
    window_->makeKeyAndVisible();

    ui::Rect frame = view->frame();
    frame.origin.y = screen.height;
    view->setFrame(frame);
    window_->addSubview(view);

    auto window = window_;
    ui::View::animate(kAnimationSeconds, [window, view, screen] {
        window->setBackgroundColor(ui::Color::black(kBackdropAlpha));
        ui::Rect shown = view->frame();
        shown.origin.y = screen.height - shown.height();
        view->setFrame(shown);
    });
}

void PopupHelper::dismissContentView() {
    if (!window_) {
        contentView_.reset();
        return;
    }
    auto window = window_;
    auto view = contentView_;
    // The keyboard goes down with the panel: nothing typed later may land in it unseen.
    window->endEditing(true);
    const double height = ui::Screen::size().height;
    ui::View::animate(
        kAnimationSeconds,
        [window, view, height] {
            window->setBackgroundColor(ui::Color::clear());
            if (view) {
                ui::Rect hidden = view->frame();
                hidden.origin.y = height;
                view->setFrame(hidden);
            }
        },
        // A presenter whose app context has ended has nothing left to take away.
        core::weakCallback(this, [window](PopupHelper& helper, bool) {
            // A popup shown since then has a window of its own, which stays.
            if (helper.window_ == window) {
                helper.takeAway();
            }
        }));
}

void PopupHelper::takeAway() {
    auto window = std::exchange(window_, nullptr);
    contentView_.reset();
    if (!window) {
        return;
    }
    // The keyboard goes with the popup's field, and nothing of the popup stays on screen while
    // a dismissal's animation holds the window.
    window->endEditing(true);
    window->setHidden(true);
    if (auto previous = previousKeyWindow_.lock(); previous && previous->isVisible()) {
        previous->makeKeyWindow();
    }
}
