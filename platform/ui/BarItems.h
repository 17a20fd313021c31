#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class Image;
class View;

// An item of a navigation bar: either the app's own view (a button it built) or a title or image
// that the bar shows as a plain button calling `action`.
class BarButtonItem {
  public:
    using Action = std::function<void()>;

    explicit BarButtonItem(std::shared_ptr<View> customView);
    BarButtonItem(std::string title, Action action);
    BarButtonItem(std::shared_ptr<Image> image, Action action);

    const std::shared_ptr<View>& customView() const { return customView_; }
    const std::string& title() const { return title_; }
    const std::shared_ptr<Image>& image() const { return image_; }
    const Action& action() const { return action_; }
    void setAction(Action action) { action_ = std::move(action); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

  private:
    std::shared_ptr<View> customView_;
    std::string title_;
    std::shared_ptr<Image> image_;
    Action action_;
    bool enabled_ = true;
    int tag_ = 0;
};

using BarButtonItems = std::vector<std::shared_ptr<BarButtonItem>>;

// What a screen shows in the navigation bar while it is on top: a title (or a title view in its
// place), bar items on either side, and whether the automatic back button is hidden.
class NavigationItem {
  public:
    // The item's own title; unset, the bar shows its screen's title.
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    const std::shared_ptr<View>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> view);

    std::shared_ptr<BarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);
    const BarButtonItems& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(BarButtonItems items);
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);
    const BarButtonItems& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(BarButtonItems items);

    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides);
    // The title the next screen's automatic back button shows for this item.
    const std::optional<std::string>& backButtonTitle() const { return backTitle_; }
    void setBackButtonTitle(std::optional<std::string> title) { backTitle_ = std::move(title); }

    // The bar that shows this item calls `onChange` when the item changes; none otherwise.
    void setChangeHandler(std::function<void()> onChange) { onChange_ = std::move(onChange); }
    // Tells the bar showing this item to show it again (its screen's title changed).
    void changed();

  private:
    // Puts `items` in `slot`; the custom views of the items before leave the bar.
    void replaceItems(BarButtonItems& slot, BarButtonItems items);

    std::optional<std::string> title_;
    std::shared_ptr<View> titleView_;
    BarButtonItems left_;
    BarButtonItems right_;
    bool hidesBackButton_ = false;
    std::optional<std::string> backTitle_;
    std::function<void()> onChange_;
};

// A screen's entry in the tab bar.
class TabBarItem {
  public:
    // The item's own title; unset, the tab shows its screen's title.
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
    const std::shared_ptr<Image>& selectedImage() const { return selectedImage_; }
    void setSelectedImage(std::shared_ptr<Image> image) { selectedImage_ = std::move(image); }
    // The red badge's text; none hides the badge.
    const std::optional<std::string>& badgeValue() const { return badge_; }
    void setBadgeValue(std::optional<std::string> badge) { badge_ = std::move(badge); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

  private:
    std::optional<std::string> title_;
    std::shared_ptr<Image> image_;
    std::shared_ptr<Image> selectedImage_;
    std::optional<std::string> badge_;
    bool enabled_ = true;
    int tag_ = 0;
};

}  // namespace ui
