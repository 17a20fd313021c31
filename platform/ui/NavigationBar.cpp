/*
 * Lays out the bar from the navigation items of two weakly held screens, the top one and the one
 * below it. refresh takes out everything it placed last time. It then puts the back button and the
 * left item views from the left edge rightwards, and the right item views from the right edge
 * leftwards. The title view or title label goes in the room left between them. showItems changes
 * which screens are watched and installs refresh as each item's change handler, so editing an item
 * lays out the bar again. Buttons for title or image items are made once per item and reused while
 * the item lives. describe reports the bar to a ScreenWriter through the same queries the layout
 * uses.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>

#include "platform/core/Text.h"
#include "platform/core/Weak.h"
#include "platform/ui/ScreenDescription.h"
#include "platform/ui/SystemText.h"
#include "platform/ui/ViewController.h"

namespace ui {

namespace {
// Points: the outer margin before the first left item and after the last right item, the gap
// between neighbouring item views, and the back button's fixed x.
constexpr double kEdgeMargin = 16;
constexpr double kItemSpacing = 8;
constexpr double kBackButtonX = 8;
// Tint given to system buttons and the back button while tint_ is unset.
const Color kDefaultTint = Color::rgb(0, 122, 255);
const Font kTitleFont = Font::boldSystem(17);
const Font kItemFont = Font::system(17);
}  // namespace

// The bar starts below the status bar at full screen width. The label and back button are made
// once, stay subviews for the bar's life, and refresh only hides or shows them.
NavigationBar::NavigationBar()
    : View({0, Screen::kStatusBarHeight, Screen::size().width, Screen::kNavigationBarHeight}),
      titleLabel_(ui::make<Label>()),
      backButton_(ui::make<Button>(ButtonType::System)) {
    titleLabel_->setFont(kTitleFont);
    titleLabel_->setTextAlignment(TextAlignment::Center);
    addSubview(titleLabel_);
    backButton_->titleLabel()->setFont(kItemFont);
    backButton_->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    backButton_->setHidden(true);
    addSubview(backButton_);
}

// Clears the change handlers that watch installed, on whichever of the two screens is still alive.
NavigationBar::~NavigationBar() {
    unwatch(top_);
    unwatch(back_);
}

// Refreshes so the new font and colour reach the title label at once.
void NavigationBar::setTitleTextAttributes(const TextAttributes& attributes) {
    titleAttributes_ = attributes;
    refresh();
}

// Calls back only on a real change. The navigation controller sets translucencyChanged_ to its
// child layout, because translucency decides whether content goes under the bar.
void NavigationBar::setTranslucent(bool translucent) {
    if (translucent == translucent_) {
        return;
    }
    translucent_ = translucent;
    if (translucencyChanged_) {
        translucencyChanged_();
    }
}

std::string NavigationBar::title() const {
    auto top = top_.lock();
    // Empty when there is no top screen or when a title view replaces the text. An item title set
    // to an empty string still wins over the screen's title, because value_or falls back only when
    // the title is unset.
    if (!top || top->navigationItem().titleView()) {
        return {};
    }
    return top->navigationItem().title().value_or(top->title());
}

std::shared_ptr<View> NavigationBar::titleView() const {
    auto top = top_.lock();
    return top ? top->navigationItem().titleView() : nullptr;
}

// Both screens must still be alive. Any left item takes the back button's place.
bool NavigationBar::showsBackButton() const {
    auto top = top_.lock();
    return top && back_.lock() && !top->navigationItem().hidesBackButton() &&
           top->navigationItem().leftBarButtonItems().empty();
}

std::string NavigationBar::backButtonTitle() const {
    auto back = back_.lock();
    if (!back) {
        return {};
    }
    const auto& item = back->navigationItem();
    // Example: with no back title, no item title and the previous screen titled "Inbox", the
    // result is "Inbox". If every one of these is empty, the result is the system word for Back.
    if (item.backButtonTitle()) {
        return *item.backButtonTitle();
    }
    std::string title = item.title().value_or(back->title());
    return title.empty() ? systemText(SystemWord::Back) : title;
}

BarButtonItems NavigationBar::leftItems() const {
    auto top = top_.lock();
    return top ? top->navigationItem().leftBarButtonItems() : BarButtonItems{};
}

BarButtonItems NavigationBar::rightItems() const {
    auto top = top_.lock();
    return top ? top->navigationItem().rightBarButtonItems() : BarButtonItems{};
}

// Only looks up, never creates. A custom view is returned whether or not it sits in the bar. A
// made button is returned only while this bar is its superview, so an item that refresh took out
// gives null. Items are matched by address because the item comes by reference.
std::shared_ptr<View> NavigationBar::viewForItem(const BarButtonItem& item) const {
    if (item.customView()) {
        return item.customView();
    }
    for (const auto& [weak, button] : itemButtons_) {
        if (weak.lock().get() == &item) {
            return button->superview().get() == this ? button : nullptr;
        }
    }
    return nullptr;
}

// Gives the item's custom view, else the button already cached for this item, else a new button.
// The item's image or title is read only when its button is made.
std::shared_ptr<View> NavigationBar::makeItemView(const std::shared_ptr<BarButtonItem>& item) {
    if (item->customView()) {
        return item->customView();
    }
    for (const auto& [weak, button] : itemButtons_) {
        if (weak.lock() == item) {
            return button;
        }
    }
    auto button = ui::make<Button>(ButtonType::System);
    button->titleLabel()->setFont(kItemFont);
    if (item->image()) {
        button->setImage(item->image());
    } else {
        button->setTitle(item->title());
    }
    button->addTarget(ControlEvent::TouchUpInside,
                      core::weakCallback(item, [](BarButtonItem& tapped) {
                          if (tapped.isEnabled() && tapped.action()) {
                              auto action = tapped.action();  // the action may replace itself
                              action();
                          }
                      }));
    button->sizeToFit();
    // At least 30 points wide and 44 high, so a short title or small icon still gives room to tap.
    // place later centres it vertically.
    button->setFrame({0, 0, std::max(button->frame().width(), 30.0), 44});
    itemButtons_.emplace_back(item, button);
    return button;
}

// The change handler is bound to refresh on this bar. A null screen, such as a missing previous
// screen, is skipped.
void NavigationBar::watch(const std::shared_ptr<ViewController>& vc) {
    if (!vc) {
        return;
    }
    vc->navigationItem().setChangeHandler(core::weakCallback(this, &NavigationBar::refresh));
}

// Only a screen that is still alive needs its handler cleared.
void NavigationBar::unwatch(const std::weak_ptr<ViewController>& weak) {
    if (auto vc = weak.lock()) {
        vc->navigationItem().setChangeHandler(nullptr);
    }
}

// The old screens' handlers are cleared before top_ and back_ change, so a screen that left the
// bar no longer refreshes it. A screen that stays is unwatched and then watched again.
void NavigationBar::showItems(const std::shared_ptr<ViewController>& top,
                              const std::shared_ptr<ViewController>& back) {
    unwatch(top_);
    unwatch(back_);
    top_ = top;
    back_ = back;
    watch(top);
    watch(back);
    refresh();
}

// Copies the action before running it, so the action can reset backAction_ without destroying the
// function that is running.
void NavigationBar::goBack() {
    if (backAction_) {
        auto action = backAction_;
        action();
    }
}

// Only a change of size lays the bar out again. A pure move keeps the layout, which depends only
// on bounds.
void NavigationBar::setFrame(const Rect& frame) {
    const bool resized = frame.size != this->frame().size;
    View::setFrame(frame);
    if (resized) {
        refresh();
    }
}

// Removes only views whose superview is still this bar. A title view or custom view that was moved
// elsewhere is left where it is.
void NavigationBar::refresh() {
    for (const auto& v : placed_) {
        if (v->superview().get() == this) {
            v->removeFromSuperview();
        }
    }
    placed_.clear();
    // Drops cached buttons whose item is gone, so the cache does not grow as screens come and go.
    std::erase_if(itemButtons_, [](const auto& entry) { return entry.first.expired(); });
    // The label and back button start hidden, and each shows again only if its case applies below.
    // With no top screen the bar stays empty.
    titleLabel_->setHidden(true);
    backButton_->setHidden(true);
    auto top = top_.lock();
    if (!top) {
        return;
    }
    const double width = bounds().width();
    const double height = bounds().height();
    const Color tint = tint_.value_or(kDefaultTint);
    // Keeps v's size and centres it vertically at x, so in a 44-high bar a 30-high view lands at y
    // 7. System buttons take the tint. placed_ records v so the next refresh can take it out.
    auto place = [&](const std::shared_ptr<View>& v, double x) {
        const Size size = v->frame().size;
        v->setFrame({x, (height - size.height) / 2, size.width, size.height});
        if (auto* button = dynamic_cast<Button*>(v.get());
            button && button->buttonType() == ButtonType::System) {
            button->setTintColor(tint);
        }
        addSubview(v);
        placed_.push_back(v);
    };

    const auto& item = top->navigationItem();
    double leftEnd = 0;
    double x = kEdgeMargin;
    if (showsBackButton()) {
        // The back button outlives refreshes, so its target is added once. Adding it on every
        // refresh would stack duplicate targets.
        if (!backButton_->hasActions(ControlEvent::TouchUpInside)) {
            backButton_->addTarget(ControlEvent::TouchUpInside,
                                   core::weakCallback(this, &NavigationBar::goBack));
        }
        backButton_->setTitle(backButtonTitle());
        backButton_->setTintColor(tint);
        backButton_->sizeToFit();
        // The back button spans the bar's full height at kBackButtonX. Left items start
        // kItemSpacing after its right edge.
        backButton_->setFrame({kBackButtonX, 0, backButton_->frame().width(), height});
        backButton_->setHidden(false);
        x = backButton_->frame().maxX() + kItemSpacing;
        leftEnd = x;
    }
    for (const auto& bar : item.leftBarButtonItems()) {
        if (auto v = makeItemView(bar)) {
            place(v, x);
            x = v->frame().maxX() + kItemSpacing;
            leftEnd = x;
        }
    }
    // Example: width 320 with one 30-wide right item. x starts at 304, the item is placed at 274,
    // and rightStart becomes 266.
    double rightStart = width;
    x = width - kEdgeMargin;
    for (const auto& bar : item.rightBarButtonItems()) {
        if (auto v = makeItemView(bar)) {
            place(v, x - v->frame().width());
            x = v->frame().minX() - kItemSpacing;
            rightStart = x;
        }
    }
    if (const auto& titleView = item.titleView()) {
        // Put back in the bar whenever its screen is on top again, also after the app took it
        // out of the bar.
        const double w = titleView->frame().width();
        // The title view is centred, then moved left of the right items, then moved right of the
        // left items, so the left side wins on overlap. Example: width 320, w 200, leftEnd 70,
        // rightStart 266. The centre is 60, min(60, 66) gives 60, and max(60, 70) gives 70.
        double tx = (width - w) / 2;
        tx = std::min(tx, rightStart - w);
        tx = std::max(tx, leftEnd);
        place(titleView, tx);
        return;
    }
    // The title stays centred: as wide as the wider side's items leave on both sides.
    const double inset = std::max(leftEnd, width - rightStart);
    titleLabel_->setText(title());
    titleLabel_->setFont(titleAttributes_.font.value_or(kTitleFont));
    titleLabel_->setTextColor(titleAttributes_.foregroundColor.value_or(Color::black()));
    // max keeps the width at zero or more when the items take more than half the bar.
    titleLabel_->setFrame({inset, 0, std::max(0.0, width - 2 * inset), height});
    titleLabel_->setHidden(false);
}

// Writes "nav" and, when plain text shows, the quoted title. Then it aims at the title label and
// at the visible back button, each clipped to at.clip. Finally it visits the left item views, the
// title view and the right item views, but only those still inside this bar.
void NavigationBar::describe(ScreenWriter& out, const ScreenPlace& at) const {
    out.readsFirst();
    std::string line = "nav";
    const std::string shownTitle = title();
    const auto custom = titleView();
    if (!custom && !shownTitle.empty()) {
        line += " " + core::quoted(shownTitle);
    }
    auto& node = out.line(*this, at, std::move(line));
    // The title is aimed at only when some of the label's on-screen rectangle survives the clip.
    if (!custom && !shownTitle.empty() && titleLabel_) {
        const Rect rect =
            titleLabel_->convertRect(titleLabel_->bounds(), nullptr).intersection(at.clip);
        if (!rect.isEmpty()) {
            ScreenWriter::aim(node, *titleLabel_, rect, {shownTitle});
        }
    }
    if (showsBackButton()) {
        const auto& back = *backButton_;
        const Rect rect = back.convertRect(back.bounds(), nullptr).intersection(at.clip);
        // The back button counts only when it is not hidden, not almost fully transparent (alpha
        // below 0.01), and partly inside the clip. It is aimed at with its title, image name and
        // explicit label.
        if (!back.isHidden() && back.alpha() >= 0.01 && !rect.isEmpty()) {
            const std::string backTitle = back.currentTitle();
            ScreenWriter::aim(
                out.line(back, {at.inner(), rect, at.clip}, "back " + core::quoted(backTitle)),
                back, rect, {backTitle, back.shownImageName(), explicitLabel(back)}, true,
                back.isEnabled());
        }
    }
    const auto visitItems = [&](const BarButtonItems& items) {
        for (const auto& item : items) {
            auto view = viewForItem(*item);
            if (view && view->isDescendantOf(this)) {
                out.visit(*view, at.inner(), at.clip);
            }
        }
    };
    visitItems(leftItems());
    if (custom && custom->isDescendantOf(this)) {
        out.visit(*custom, at.inner(), at.clip);
    }
    visitItems(rightItems());
}

}  // namespace ui
