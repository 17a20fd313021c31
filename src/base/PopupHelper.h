#pragma once

#include <memory>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

// Shows one content view sliding up from the bottom of the screen over a darkened background, in
// a full-screen window of its own, and takes it away again. The caller sets the view's frame
// (its x, width and height stay) and keeps its own reference to it and to what it wires into it.
// There is no dismissal by a tap on the background: the view's own buttons call
// dismissContentView. A new root in a window (a sign-in or sign-out) takes the popup away at
// once: it was shown for screens that are going. Main thread only.
class PopupHelper : public std::enable_shared_from_this<PopupHelper> {
  public:
    static constexpr double kAnimationSeconds = 0.25;
    static constexpr double kBackdropAlpha = 0.6;

    // The current app context's presenter, made on first use.
    static PopupHelper& sharedInstance();

    // Shows the view at the bottom of a new key window; a view shown before goes at once with
    // its window. `backControl` is the view's own way out (its 取消 or 关闭), what a person's
    // back taps while the popup covers the screen.
    void showContentView(const std::shared_ptr<ui::View>& view,
                         std::weak_ptr<ui::View> backControl = {});
    // Ends the editing in the view and slides it out below the bottom edge; when that is over,
    // its window goes and the window that was key before the popup is key again. Nothing shown:
    // nothing happens.
    void dismissContentView();

    // The popup's window and view; none while nothing is shown.
    const std::shared_ptr<ui::Window>& window() const { return window_; }
    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }

    PopupHelper(const PopupHelper&) = delete;
    PopupHelper& operator=(const PopupHelper&) = delete;

  private:
    PopupHelper();
    // The window and view go now; the window that was key before the popup is key again.
    void takeAway();

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::View> contentView_;
    // The key window before the first popup of a run of them, given back at the end.
    std::weak_ptr<ui::Window> previousKeyWindow_;
    core::ObserverToken rootReplaced_;
};
