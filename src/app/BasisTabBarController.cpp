#include "app/BasisTabBarController.h"

#include <algorithm>

#include "app/BasisNavigationController.h"
#include "app/ScreenClasses.h"
#include "center/MyPersonalCenterViewController.h"
#include "forum/ExchangeRecommendViewController.h"
#include "machining/MachiningViewController.h"
#include "video/CTPPlayerView.h"
#include "video/PlayerVideoViewController.h"
#include "video/SkillRecommendViewController.h"

namespace {
bool isPlayer(const std::shared_ptr<ui::ViewController>& screen) {
    return dynamic_cast<const PlayerVideoViewController*>(screen.get()) != nullptr;
}
}  // namespace

void BasisTabBarController::viewDidLoad() {
    ui::TabBarController::viewDidLoad();
    tabBar()->setTintColor(ui::Color::black());

    registerScreenClasses();
    setupChildNavigationControllerWithClass<BasisNavigationController>(
        "tabbar1", MachiningViewController::kClassName, "加工库");
    setupChildNavigationControllerWithClass<BasisNavigationController>(
        "tabbar2", SkillRecommendViewController::kClassName, "技术流");
    setupChildNavigationControllerWithClass<BasisNavigationController>(
        "tabbar3", ExchangeRecommendViewController::kClassName, "机械圈");
    setupChildNavigationControllerWithClass<BasisNavigationController>(
        "tabbar4", MyPersonalCenterViewController::kClassName, "我");
    setSelectedIndex(0);
}

std::shared_ptr<ui::NavigationController> BasisTabBarController::tab(size_t index) const {
    const auto& tabs = viewControllers();
    return index < tabs.size() ? std::dynamic_pointer_cast<ui::NavigationController>(tabs[index])
                               : nullptr;
}

bool BasisTabBarController::shouldAutorotate() const {
    auto skill = tab(kSkillTab);
    const auto top = skill ? skill->topViewController() : nullptr;
    const auto* player = dynamic_cast<const PlayerVideoViewController*>(top.get());
    // The lock is the player's own: the one in front decides.
    return player && !(player->playerView() && player->playerView()->isLocked());
}

ui::InterfaceOrientationMask BasisTabBarController::supportedInterfaceOrientations() const {
    if (auto skill = tab(kSkillTab); skill && isPlayer(skill->topViewController())) {
        return ui::kOrientationMaskAllButUpsideDown;
    }
    if (auto exchange = tab(kExchangeTab)) {
        const auto& stack = exchange->viewControllers();
        if (std::any_of(stack.begin(), stack.end(), isPlayer)) {
            return ui::kOrientationMaskAllButUpsideDown;
        }
    }
    return ui::kOrientationMaskPortrait;
}
