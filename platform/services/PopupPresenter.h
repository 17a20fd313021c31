#pragma once

#include <functional>
#include <memory>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Window.h"

namespace ui {
class View;
}

namespace svc {

// How a popup shows.
struct PopupOptions {
    // The background's black, 0 to 1; 0 leaves the screen undimmed (it still takes the
    // touches: the popup is modal).
    double dimAlpha = 0.4;
    // A tap on the background (outside the content) hides the popup, animated.
    bool dismissOnTapOutside = true;
    // Seconds after which the popup hides itself, animated; 0 keeps it until dismissed.
    double autoDismissAfter = 0;
    // The content's own way out (its 取消), what a person's back taps while the popup shows.
    std::weak_ptr<ui::View> backControl = {};
};

// The modal popup presenter: one content view in the middle of the screen, over a dimmed
// background, in a window of its own in front of the app's windows (alerts and the keyboard stay
// in front of it). Showing another content replaces the one shown; a new root in a window
// (ui::kWindowWillReplaceRootNotification) takes it away at once. Main thread only.
//
//     svc::PopupPresenter::shared().show(panel);           // the share panel, animated
//     svc::PopupPresenter::shared().dismiss();              // its cancel button
//     svc::PopupPresenter::shared().show(toast, true, {.dismissOnTapOutside = false,
//                                                     .autoDismissAfter = 1.5});
class PopupPresenter : public std::enable_shared_from_this<PopupPresenter> {
  public:
    // The popup's window stands above the app's normal windows.
    static constexpr ui::WindowLevel kWindowLevel = ui::kWindowLevelNormal + 1;
    // How long showing and hiding take when animated.
    static constexpr double kAnimationDuration = 0.25;

    using Options = PopupOptions;

    static PopupPresenter& shared();

    // Shows `content` centred on the screen (its size kept). `onDismiss` runs once, when this
    // content has gone: dismissed, replaced by another, or when the presenter goes. A null content
    // shows nothing.
    void show(std::shared_ptr<ui::View> content, bool animated = true, Options options = {},
              std::function<void()> onDismiss = {});
    void show(std::shared_ptr<ui::View> content, bool animated, std::function<void()> onDismiss) {
        show(std::move(content), animated, Options{}, std::move(onDismiss));
    }
    // Hides the popup: at once, or fading out over kAnimationDuration (it takes no touches
    // meanwhile). Nothing when none shows.
    void dismiss(bool animated = true);

    // A content is shown (and not on its way out).
    bool isShowing() const;
    // The content shown, or none.
    std::shared_ptr<ui::View> contentView() const;
    // The popup's window while one shows, or none.
    const std::shared_ptr<ui::Window>& window() const { return window_; }

    // Takes the popup away at once.
    ~PopupPresenter();
    PopupPresenter(const PopupPresenter&) = delete;
    PopupPresenter& operator=(const PopupPresenter&) = delete;

  private:
    PopupPresenter();
    // Takes the window away now and tells the content's owner.
    void tearDown();

    core::ObserverToken rootReplaced_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::View> content_;
    std::function<void()> onDismiss_;
    bool leaving_ = false;
    // Counts the contents shown, so that a late fade-out or timer of an earlier one does nothing.
    unsigned long long generation_ = 0;
    core::ScopedTimer autoDismiss_;
};

}  // namespace svc
