#pragma once

#include <memory>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"

// The navigation container of every tab, of the signed-out screens and of modally presented
// screens: a white bar with black items and a 15-point title, no hairline, and a back swipe that
// starts anywhere on the screen (the built-in edge swipe stays, under the same rule).
class BasisNavigationController : public ui::NavigationController,
                                  public ui::GestureRecognizerDelegate {
  protected:
    using ui::NavigationController::NavigationController;

  public:
    std::string className() const override { return "BasisNavigationController"; }

    void viewDidLoad() override;

    // The full-screen back pan may begin: not with one screen on the stack; on the video player
    // only while the device is upright; otherwise after the keyboard is put away.
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override;

    const std::shared_ptr<ui::PanGestureRecognizer>& fullScreenPopGesture() const {
        return fullScreenPan_;
    }

  private:
    std::shared_ptr<ui::PanGestureRecognizer> fullScreenPan_;
};
