#include "app/BasisNavigationController.h"

#include "platform/core/Weak.h"
#include "platform/ui/Image.h"
#include "video/PlayerVideoViewController.h"

void BasisNavigationController::viewDidLoad() {
    ui::NavigationController::viewDidLoad();

    auto bar = navigationBar();
    bar->setBarTintColor(ui::Color::white());
    bar->setTintColor(ui::Color::black());
    ui::TextAttributes title;
    title.font = ui::Font::system(15);
    title.foregroundColor = ui::Color::black();
    bar->setTitleTextAttributes(title);
    bar->setBarStyle(ui::BarStyle::Default);
    bar->setBackgroundImage(ui::Image::fromPixels(0, 0, {}));
    bar->setTranslucent(true);
    bar->setShadowImage(ui::Image::fromPixels(0, 0, {}));

    // A pan anywhere drives the same interactive back transition as the edge swipe.
    fullScreenPan_ = ui::make<ui::PanGestureRecognizer>();
    fullScreenPan_->addTarget(
        weak_from_this(), core::weakCallback(this, [](BasisNavigationController& navigation,
                                                      ui::GestureRecognizer& pan) {
            navigation.handleNavigationTransition(static_cast<ui::PanGestureRecognizer&>(pan));
        }));
    auto self = std::static_pointer_cast<BasisNavigationController>(shared_from_this());
    fullScreenPan_->setDelegate(std::shared_ptr<ui::GestureRecognizerDelegate>(self, this));
    view()->addGestureRecognizer(fullScreenPan_);
    // The built-in edge swipe asks the same: no back pan on the player held sideways.
    interactivePopGestureRecognizer()->setDelegate(
        std::shared_ptr<ui::GestureRecognizerDelegate>(self, this));
}

bool BasisNavigationController::gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) {
    (void)recognizer;
    const auto& stack = viewControllers();
    if (stack.size() <= 1) {
        return false;
    }
    if (const auto* player = dynamic_cast<const PlayerVideoViewController*>(stack.back().get())) {
        return player->isDirectionofScreen();
    }
    view()->endEditing(true);
    return true;
}
