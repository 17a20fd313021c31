/*
 * Builds bar button items and keeps a navigation item's title, title view, left and right item
 * lists and back-button flag. After each of these changes it calls the single change handler, so
 * the bar showing the item can show it again. Replacing a title view or an item list first takes
 * the outgoing custom views out of their superviews.
 */
#include "platform/ui/BarItems.h"

#include "platform/ui/View.h"

namespace ui {

BarButtonItem::BarButtonItem(std::shared_ptr<View> customView)
    : customView_(std::move(customView)) {}

BarButtonItem::BarButtonItem(std::string title, Action action)
    : title_(std::move(title)), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(std::shared_ptr<Image> image, Action action)
    : image_(std::move(image)), action_(std::move(action)) {}

void NavigationItem::changed() {
    if (onChange_) {
        // Copy: the handler may replace itself.
        auto handler = onChange_;
        handler();
    }
}

void NavigationItem::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    changed();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
    // The old title view is removed only when it is replaced by a different view; setting the same
    // view again leaves it in place.
    if (titleView_ && titleView_ != view) {
        titleView_->removeFromSuperview();
    }
    titleView_ = std::move(view);
    changed();
}

namespace {
BarButtonItems oneItem(std::shared_ptr<BarButtonItem> item) {
    // A null item becomes an empty list, so the single-item getter then returns null.
    return item ? BarButtonItems{std::move(item)} : BarButtonItems{};
}
}  // namespace

void NavigationItem::replaceItems(BarButtonItems& slot, BarButtonItems items) {
    for (const auto& old : slot) {
        // Every old item's custom view is taken out, including ones that appear again in `items`;
        // changed() then tells the bar to show the new list.
        if (old->customView()) {
            old->customView()->removeFromSuperview();
        }
    }
    slot = std::move(items);
    changed();
}

std::shared_ptr<BarButtonItem> NavigationItem::leftBarButtonItem() const {
    // The single-item getters return the first entry of the list.
    return left_.empty() ? nullptr : left_.front();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    replaceItems(left_, oneItem(std::move(item)));
}

void NavigationItem::setLeftBarButtonItems(BarButtonItems items) {
    replaceItems(left_, std::move(items));
}

std::shared_ptr<BarButtonItem> NavigationItem::rightBarButtonItem() const {
    return right_.empty() ? nullptr : right_.front();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    replaceItems(right_, oneItem(std::move(item)));
}

void NavigationItem::setRightBarButtonItems(BarButtonItems items) {
    replaceItems(right_, std::move(items));
}

void NavigationItem::setHidesBackButton(bool hides) {
    hidesBackButton_ = hides;
    changed();
}

}  // namespace ui
