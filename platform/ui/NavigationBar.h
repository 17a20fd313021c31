#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/BarItems.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

class ViewController;

enum class BarStyle { Default, Black };

// The 44-point bar at the top of a navigation controller. It shows the top screen's navigation
// item: the title (or the item's title view in its place), the left items or the automatic back
// button, and the right items. Item views are laid out from the edges inwards; the title view
// keeps its size and is centred where the items leave room.
class NavigationBar : public View {
  protected:
    NavigationBar();

  public:
    ~NavigationBar() override;

    // Appearance.
    const std::optional<Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> color) { tint_ = color; }
    const std::optional<Color>& barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<Color> color) { barTint_ = color; }
    // The title's font and foreground colour (bold 17 points, black unless set).
    const TextAttributes& titleTextAttributes() const { return titleAttributes_; }
    void setTitleTextAttributes(const TextAttributes& attributes);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);
    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style) { barStyle_ = style; }
    const std::shared_ptr<Image>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<Image> image) { backgroundImage_ = std::move(image); }
    const std::shared_ptr<Image>& shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<Image> image) { shadowImage_ = std::move(image); }

    // What the bar shows now.
    std::shared_ptr<ViewController> topController() const { return top_.lock(); }
    std::shared_ptr<ViewController> backController() const { return back_.lock(); }
    // The top item's title, else its screen's title; empty while a title view shows.
    std::string title() const;
    // The top item's title view, shown in the bar; none when the item has none.
    std::shared_ptr<View> titleView() const;
    // The automatic back button shows when there is a screen to go back to, the top item does
    // not hide it and has no left items of its own.
    bool showsBackButton() const;
    // The back button's text: the previous item's back title, else its title, else "Back".
    std::string backButtonTitle() const;
    BarButtonItems leftItems() const;
    BarButtonItems rightItems() const;
    // The views a finger taps: the label showing the title, the automatic back button (hidden
    // when it does not show), and each item's view (its custom view, or the button the bar made
    // for a title or image item; none for an item not on the bar now).
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Button>& backButton() const { return backButton_; }
    std::shared_ptr<View> viewForItem(const BarButtonItem& item) const;

    // For the navigation controller.
    void showItems(const std::shared_ptr<ViewController>& top,
                   const std::shared_ptr<ViewController>& back);
    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
    // Runs the back button's action (the driver's `back` when the automatic button shows).
    void goBack();
    // Places the item views again.
    void refresh();

    void setFrame(const Rect& frame) override;
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  private:
    std::shared_ptr<View> makeItemView(const std::shared_ptr<BarButtonItem>& item);
    void watch(const std::shared_ptr<ViewController>& vc);
    void unwatch(const std::weak_ptr<ViewController>& vc);

    std::optional<Color> tint_;
    std::optional<Color> barTint_;
    TextAttributes titleAttributes_;
    bool translucent_ = true;
    BarStyle barStyle_ = BarStyle::Default;
    std::shared_ptr<Image> backgroundImage_;
    std::shared_ptr<Image> shadowImage_;

    std::weak_ptr<ViewController> top_;
    std::weak_ptr<ViewController> back_;
    std::vector<std::shared_ptr<View>> placed_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Button> backButton_;
    // Buttons made for title and image items, by item.
    std::vector<std::pair<std::weak_ptr<BarButtonItem>, std::shared_ptr<Button>>> itemButtons_;
    std::function<void()> backAction_;
    std::function<void()> translucencyChanged_;

    friend class NavigationController;
};

}  // namespace ui
