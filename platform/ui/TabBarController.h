#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/BarItems.h"
#include "platform/ui/Control.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace ui {

class TabBarController;

// One tab in the tab bar: shows its screen's tab item; a tap (touch up inside) selects the tab.
// Selected while its tab is selected, disabled while its item is.
class TabBarButton : public Control {
  protected:
    TabBarButton(std::weak_ptr<TabBarController> controller, size_t index);

  public:
    size_t index() const { return index_; }
    std::shared_ptr<ViewController> controller() const;
    // The item's title, else its screen's title.
    std::string title() const;
    std::optional<std::string> badgeValue() const;
    // The name of the picture it shows: the selected image while selected (when the item has
    // one), else the image; empty without one.
    std::string imageName() const;
    // The title, as the screen text names the button.
    std::string accessibilityLabel() const override { return title(); }
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  private:
    std::weak_ptr<TabBarController> tabs_;
    size_t index_;
};

// The 49-point bar at the bottom of a tab bar controller, one button per tab, equal widths.
// Hidden when the app hides it or while the selected navigation stack hides the bottom bar.
class TabBar : public View {
  protected:
    TabBar();

  public:
    const std::optional<Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> color) { tint_ = color; }
    const std::optional<Color>& barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<Color> color) { barTint_ = color; }
    const std::optional<Color>& unselectedItemTintColor() const { return unselectedTint_; }
    void setUnselectedItemTintColor(std::optional<Color> color) { unselectedTint_ = color; }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);
    const std::shared_ptr<Image>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<Image> image) { backgroundImage_ = std::move(image); }
    const std::shared_ptr<Image>& shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<Image> image) { shadowImage_ = std::move(image); }

    const std::vector<std::shared_ptr<TabBarButton>>& buttons() const { return buttons_; }

    // Hidden by the app (the bar also hides for a pushed screen; see TabBarController).
    void setHidden(bool hidden) override;
    bool isHiddenByApp() const { return hiddenByApp_; }
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  private:
    friend class TabBarController;
    void setHiddenByStack(bool hidden);
    void rebuild(const std::weak_ptr<TabBarController>& controller, size_t count);
    void layoutButtons();
    // Marks the selected tab's button and disables the buttons of disabled items.
    void updateButtons(size_t selected);

    std::optional<Color> tint_;
    std::optional<Color> barTint_;
    std::optional<Color> unselectedTint_;
    bool translucent_ = true;
    std::shared_ptr<Image> backgroundImage_;
    std::shared_ptr<Image> shadowImage_;
    bool hiddenByApp_ = false;
    bool hiddenByStack_ = false;
    std::vector<std::shared_ptr<TabBarButton>> buttons_;
    std::function<void()> translucencyChanged_;
};

// Screens side by side behind a tab bar; one is selected and shown. Switching tabs sends the
// outgoing screen's disappearance calls and the incoming one's appearance calls at once (no
// animation). The orientation queries and status bar preferences go to the selected screen
// unless a subclass answers them itself.
class TabBarController : public ViewController {
  protected:
    TabBarController();

  public:
    ~TabBarController() override;

    std::string className() const override { return "TabBarController"; }

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const {
        return childViewControllers();
    }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> screens);
    // Appends one tab.
    void addTab(const std::shared_ptr<ViewController>& screen);

    size_t selectedIndex() const { return selected_; }
    void setSelectedIndex(size_t index);
    std::shared_ptr<ViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<ViewController>& screen);
    // A person taps tab `index`: it is selected when shouldSelectViewController allows it;
    // tapping the selected tab takes its navigation stack back to the root.
    void tapTab(size_t index);

    // The bar (loads the view).
    std::shared_ptr<TabBar> tabBar();
    // Shown on screen now: not hidden by the app or by the selected stack.
    bool isTabBarVisible() const;
    // How far the visible tab bar covers the bottom of `child`'s view (0 when hidden).
    double bottomBarOverlap(const ViewController& child) const;
    // Reads the selected navigation stack again (after a push or pop); true when the tab bar
    // was shown or hidden by it.
    bool updateTabBarVisibility();

    // Hooks for subclasses (the platform's tab bar delegate).
    virtual bool shouldSelectViewController(const ViewController&) { return true; }
    virtual void didSelectViewController(const ViewController&) {}

    void loadView() override;
    void layoutChildViews() override;

  protected:
    std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;
    std::shared_ptr<ViewController> shownChild() const override { return selectedViewController(); }

  private:
    void showSelected(const std::shared_ptr<ViewController>& old);

    std::shared_ptr<TabBar> tabBar_;
    size_t selected_ = 0;
};

}  // namespace ui
