/*
 * Keeps a window's root screen, its showing and its key status, and leaves the window list and the
 * status bar to Application. Replacing the root dismisses the old root's alerts, posts
 * kWindowWillReplaceRootNotification, and puts the new root's view where the leaving screen's view
 * stood. It then starts the appearance calls, which the transition's callback ends. Showing and
 * hiding report to Application unless the window is internal. A new frame refits the root and each
 * screen it presents.
 */
#include "platform/ui/Window.h"

#include <algorithm>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace ui {

Window::Window(Rect frame) : View(frame) {
    // Calls View's setHidden, not this class's override, so a new window tells Application nothing
    // and sends no appearance calls.
    View::setHidden(true);
}

Window::~Window() = default;

void Window::setRootViewController(std::shared_ptr<ViewController> root) {
    // A zero duration makes `animated` false, so no activeTransition_ is set.
    setRootViewController(std::move(root),
                          ViewTransition{TransitionType::Fade, TransitionSubtype::FromRight, 0.0});
}

void Window::setRootViewController(std::shared_ptr<ViewController> root,
                                   const ViewTransition& transition,
                                   std::function<void()> completion) {
    // The same root, two nulls included, changes nothing, but the caller still gets its
    // completion.
    if (root == root_) {
        if (completion) {
            completion();
        }
        return;
    }
    transition_.finishNow();
    if (root_) {
        // A person must not be left facing what the old screens put up: nothing in it answers
        // once they have gone.
        Application::shared().dismissAlertsPresentedIn(*root_);
        core::NotificationCenter::defaultCenter().post(kWindowWillReplaceRootNotification, {},
                                                       this);
    }
    auto old = std::move(root_);
    root_ = root;
    const bool animated = transition.duration > 0;
    // Read before anything changes: only a window on screen sends appearance calls.
    const bool visible = isVisible();

    // The screen on top of the old hierarchy (its last presented screen) is the one leaving.
    auto leaving = old ? old->topPresented() : nullptr;
    // The new root takes the leaving view's place in the stacking order. It goes to the bottom
    // (index 0) when there was no old root or that view was not a direct subview.
    size_t index = 0;
    if (old) {
        if (const auto& v = leaving->viewIfLoaded(); v && v->superview().get() == this) {
            const auto& subs = subviews();
            index = static_cast<size_t>(std::find(subs.begin(), subs.end(), v) - subs.begin());
        }
        old->tearDownPresentation();
        if (const auto& v = old->viewIfLoaded(); v && v->superview().get() == this) {
            v->removeFromSuperview();
        }
    }
    if (root) {
        auto view = root->view();
        // Sized to the window before insertion, so the layout below runs at the final size.
        view->setFrame(bounds());
        insertSubview(view, index);
        root->layoutChildViews();
        root->viewDidLayoutSubviews();
    }
    if (visible) {
        if (leaving) {
            leaving->beginAppearanceTransition(false, animated);
        }
        if (root) {
            root->beginAppearanceTransition(true, animated);
        }
    }
    Application::shared().updateStatusBar();

    if (animated) {
        activeTransition_ = transition;
    }
    transition_.start(animated ? transition.duration : 0,
                      [this, old, leaving, root, completion = std::move(completion)] {
                          activeTransition_.reset();
                          if (leaving) {
                              leaving->endAppearanceTransition();
                          }
                          if (root) {
                              root->endAppearanceTransition();
                          }
                          Application::shared().updateStatusBar();
                          Application::shared().attemptRotationToSupportedOrientation();
                          if (completion) {
                              completion();
                          }
                      });
}

void Window::setWindowLevel(WindowLevel level) {
    level_ = level;
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    makeKeyWindow();
}

void Window::makeKeyWindow() {
    // Application's own layers never become key.
    if (internal_) {
        return;
    }
    if (auto self = std::static_pointer_cast<Window>(weak_from_this().lock())) {
        Application::shared().setKeyWindow(self);
    }
}

bool Window::isKeyWindow() const {
    return Application::shared().keyWindow().get() == this;
}

void Window::setHidden(bool hidden) {
    // Showing an already shown window still brings it to the front of its level; hiding a hidden
    // one does nothing.
    if (hidden == isHidden()) {
        if (!hidden && !internal_) {
            // Shown again: in front of its level.
            if (auto self = std::static_pointer_cast<Window>(weak_from_this().lock())) {
                Application::shared().windowDidShow(self);
            }
        }
        return;
    }
    View::setHidden(hidden);
    if (!internal_) {
        if (auto self = std::static_pointer_cast<Window>(weak_from_this().lock())) {
            if (hidden) {
                Application::shared().windowDidHide(self);
            } else {
                Application::shared().windowDidShow(self);
            }
        }
    }
    if (root_) {
        // One unanimated begin and end pair for each real change of visibility.
        root_->beginAppearanceTransition(!hidden, false);
        root_->endAppearanceTransition();
    }
    Application::shared().updateStatusBar();
}

void Window::setFrame(const Rect& frame) {
    View::setFrame(frame);
    layoutRootViews();
}

std::shared_ptr<ViewController> Window::topViewController() const {
    return root_ ? root_->visibleDescendant() : nullptr;
}

void Window::layoutRootViews() {
    // Walks the presented_ chain from the root down. A 320×480 window turned to 480×320 sends
    // viewWillTransitionToSize; a move that keeps the size does not.
    for (auto vc = root_; vc; vc = vc->presented_) {
        if (const auto& view = vc->viewIfLoaded()) {
            if (view->frame().size != bounds().size) {
                vc->viewWillTransitionToSize(bounds().size);
            }
            view->setFrame(bounds());
            vc->layoutChildViews();
            vc->viewDidLayoutSubviews();
        }
    }
}

}  // namespace ui
