#pragma once

#include <memory>
#include <string>

#include "base/AddTitleViewController.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"

// The root while a user is signed in: the four tabs "加工库", "技术流", "机械圈" and "我", each a
// navigation container around its subsystem's root. It decides the orientations of the whole
// app, so the video player can turn to landscape.
class BasisTabBarController : public ui::TabBarController {
  protected:
    BasisTabBarController() = default;

  public:
    // The tabs' places, which the orientation rules read whatever tab is selected.
    static constexpr size_t kSkillTab = 1;
    static constexpr size_t kExchangeTab = 2;

    std::string className() const override { return "BasisTabBarController"; }

    void viewDidLoad() override;

    // Makes one tab: a root of the named class, followed push messages when its direct base is
    // AddTitleViewController, the title on the root and the picture on a `Navigation` container
    // around it. An unknown class adds nothing.
    template <class Navigation>
    void setupChildNavigationControllerWithClass(const std::string& tabBarImageName,
                                                 const std::string& rootViewControllerClass,
                                                 const std::string& rootViewControllerWithTitle);

    // Only while the "技术流" tab shows the video player with its lock off.
    bool shouldAutorotate() const override;
    // Portrait and both landscapes while the "技术流" tab shows the video player or the "机械圈"
    // tab holds one anywhere on its stack; portrait only otherwise.
    ui::InterfaceOrientationMask supportedInterfaceOrientations() const override;

  private:
    std::shared_ptr<ui::NavigationController> tab(size_t index) const;
};

template <class Navigation>
void BasisTabBarController::setupChildNavigationControllerWithClass(
    const std::string& tabBarImageName, const std::string& rootViewControllerClass,
    const std::string& rootViewControllerWithTitle) {
    const auto& registry = ui::ClassRegistry::shared();
    auto root = registry.create(rootViewControllerClass);
    if (!root) {
        return;
    }
    if (registry.isDirectBase(rootViewControllerClass, AddTitleViewController::kClassName)) {
        if (auto titled = std::dynamic_pointer_cast<AddTitleViewController>(root)) {
            titled->registerNewsApns();
        }
    }
    root->setTitle(rootViewControllerWithTitle);
    auto navigation = ui::make<Navigation>(root);
    navigation->tabBarItem().setImage(ui::Image::named(tabBarImageName));
    navigation->tabBarItem().setBadgeValue(std::nullopt);
    addTab(navigation);
}
