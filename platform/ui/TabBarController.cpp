/*
 * Builds a tab interface from three cooperating types. The controller owns the child screens and
 * the selected index. The bar holds one equal-width button per child, and each button reads its
 * title, badge and image from the child at its index through a weak link to the controller. A tap
 * runs from the button to tapTab, setSelectedIndex and showSelected, which swaps child views under
 * the root, recomputes bar visibility and layout, and runs appearance calls. The bar's visibility
 * combines an app flag with a flag derived from the selected navigation stack. loadView and
 * setViewControllers both rebuild the buttons so their indices match the child list.
 */
#include "platform/ui/TabBarController.h"

#include <algorithm>

#include "platform/core/Text.h"
#include "platform/core/Weak.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDescription.h"

namespace ui {

// ---- TabBarButton ----

TabBarButton::TabBarButton(std::weak_ptr<TabBarController> controller, size_t index)
    : tabs_(std::move(controller)), index_(index) {
    // The callback links to the controller weakly, and the index is captured by value and fixed
    // until the next rebuild.
    addTarget(ControlEvent::TouchUpInside,
              core::weakCallback(tabs_, [index](TabBarController& tabs) { tabs.tapTab(index); }));
}

std::shared_ptr<ViewController> TabBarButton::controller() const {
    auto tabs = tabs_.lock();
    // A button can outlive its controller, or its index can fall past a shrunken child list. Both
    // cases yield null, which the accessors below turn into an empty title, no badge and no image.
    if (!tabs || index_ >= tabs->viewControllers().size()) {
        return nullptr;
    }
    return tabs->viewControllers()[index_];
}

std::string TabBarButton::title() const {
    auto vc = controller();
    if (!vc) {
        return {};
    }
    // An item title wins; an item without one falls back to the screen's title.
    return vc->tabBarItem().title().value_or(vc->title());
}

std::optional<std::string> TabBarButton::badgeValue() const {
    auto vc = controller();
    return vc ? vc->tabBarItem().badgeValue() : std::nullopt;
}

std::string TabBarButton::imageName() const {
    auto vc = controller();
    if (!vc) {
        return {};
    }
    const auto& item = vc->tabBarItem();
    // The selected image is used only while the button is selected and the item has one; otherwise
    // the normal image is used.
    const auto& image = isSelected() && item.selectedImage() ? item.selectedImage() : item.image();
    return image ? image->name() : std::string();
}

// ---- TabBar ----

TabBar::TabBar()
    : View({0, Screen::size().height - Screen::kTabBarHeight, Screen::size().width,
            Screen::kTabBarHeight}) {
    setBackgroundColor(Color::white());
}

void TabBar::setTranslucent(bool translucent) {
    // Only a real change fires the hook, which the controller uses to re-lay out its selected
    // child, since translucency decides whether that child extends under the bar.
    if (translucent == translucent_) {
        return;
    }
    translucent_ = translucent;
    if (translucencyChanged_) {
        translucencyChanged_();
    }
}

void TabBar::setHidden(bool hidden) {
    hiddenByApp_ = hidden;
    // The view is hidden if either source hides it, so the app showing the bar does not override a
    // stack that hides it, and vice versa.
    View::setHidden(hiddenByApp_ || hiddenByStack_);
}

void TabBar::setHiddenByStack(bool hidden) {
    hiddenByStack_ = hidden;
    View::setHidden(hiddenByApp_ || hiddenByStack_);
}

void TabBar::rebuild(const std::weak_ptr<TabBarController>& controller, size_t count) {
    // Old buttons are detached from the view before being dropped, so none stays on screen with a
    // stale index.
    for (const auto& b : buttons_) {
        b->removeFromSuperview();
    }
    buttons_.clear();
    for (size_t i = 0; i < count; ++i) {
        auto button = ui::make<TabBarButton>(controller, i);
        addSubview(button);
        buttons_.push_back(std::move(button));
    }
    layoutButtons();
}

void TabBar::updateButtons(size_t selected) {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        auto vc = buttons_[i]->controller();
        buttons_[i]->setSelected(i == selected);
        // A button whose screen is gone is disabled.
        buttons_[i]->setEnabled(vc && vc->tabBarItem().isEnabled());
    }
}

void TabBar::layoutButtons() {
    if (buttons_.empty()) {
        return;
    }
    // Equal widths: a 320-point bar with 4 buttons gives 80-point buttons at x 0, 80, 160 and 240.
    // The empty check above avoids dividing by zero.
    const double width = bounds().width() / static_cast<double>(buttons_.size());
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setFrame({width * static_cast<double>(i), 0, width, bounds().height()});
    }
}

// ---- TabBarController ----

TabBarController::TabBarController() = default;
TabBarController::~TabBarController() = default;

std::shared_ptr<TabBar> TabBarController::tabBar() {
    // Loading the view is what creates tabBar_, so this returns the bar even before the view has
    // been shown.
    loadViewIfNeeded();
    return tabBar_;
}

void TabBarController::loadView() {
    auto root = ui::make<View>(Screen::bounds());
    root->setBackgroundColor(Color::white());
    setView(root);
    tabBar_ = ui::make<TabBar>();
    root->addSubview(tabBar_);
    // The controller re-lays out its children whenever the bar's translucency changes.
    tabBar_->translucencyChanged_ = core::weakCallback(this, &TabBarController::layoutChildViews);
    // The buttons need a weak link to the controller, so the controller must be owned by a
    // shared_ptr here. Otherwise the link is empty and the buttons show nothing.
    tabBar_->rebuild(std::static_pointer_cast<TabBarController>(weak_from_this().lock()),
                     viewControllers().size());
    if (auto selected = selectedViewController()) {
        // Index 0 puts the selected child's view beneath the bar; layoutChildViews also brings the
        // bar to the front.
        root->insertSubview(selected->view(), 0);
    }
    updateTabBarVisibility();
    layoutChildViews();
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> screens) {
    auto old = selectedViewController();
    // Iterates over a copy because removeFromParentViewController changes the child list being
    // walked.
    for (const auto& c : std::vector(viewControllers())) {
        if (std::find(screens.begin(), screens.end(), c) == screens.end()) {
            c->willMoveToParentViewController(nullptr);
            // The view is detached only if it still sits directly in this root; a view moved
            // elsewhere is left alone.
            if (const auto& v = c->viewIfLoaded(); v && v->superview() == viewIfLoaded()) {
                v->removeFromSuperview();
            }
            c->removeFromParentViewController();
        }
    }
    std::vector<std::shared_ptr<ViewController>> added;
    std::vector<std::shared_ptr<ViewController>> unique;
    for (const auto& s : screens) {
        // Null entries and duplicates are dropped, so [A, B, A] gives two tabs.
        if (!s || std::find(unique.begin(), unique.end(), s) != unique.end()) {
            continue;
        }
        // Screens already owned by another container are skipped rather than taken over; only
        // unparented ones are adopted.
        if (s->parentViewController().get() != this) {
            if (s->parentViewController()) {
                continue;  // belongs to another container
            }
            addChildViewController(s);
            added.push_back(s);
        }
        unique.push_back(s);
    }
    mutableChildren() = unique;
    // If the list shrank past the selection, the first tab becomes selected. An empty list leaves
    // selected_ at 0 with no selected screen.
    if (selected_ >= unique.size()) {
        selected_ = 0;
    }
    // The didMove calls come after the child list is assigned, so a newly added screen already
    // finds itself in viewControllers.
    for (const auto& a : added) {
        a->didMoveToParentViewController(this);
    }
    if (tabBar_) {
        tabBar_->rebuild(std::static_pointer_cast<TabBarController>(weak_from_this().lock()),
                         unique.size());
        tabBar_->updateButtons(selected_);
    }
    // The old and new selected screens are compared as objects, so the switch runs only when the
    // selected screen itself changed, not merely its index.
    showSelected(old);
}

void TabBarController::addTab(const std::shared_ptr<ViewController>& screen) {
    // Goes through setViewControllers, so a duplicate or already parented screen is not added.
    auto screens = viewControllers();
    screens.push_back(screen);
    setViewControllers(std::move(screens));
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    const auto& screens = viewControllers();
    return selected_ < screens.size() ? screens[selected_] : nullptr;
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& screen) {
    const auto& screens = viewControllers();
    const auto it = std::find(screens.begin(), screens.end(), screen);
    if (it != screens.end()) {
        setSelectedIndex(static_cast<size_t>(it - screens.begin()));
    }
}

void TabBarController::setSelectedIndex(size_t index) {
    // Out-of-range or unchanged indices do nothing, including no appearance calls.
    if (index >= viewControllers().size() || index == selected_) {
        return;
    }
    auto old = selectedViewController();
    selected_ = index;
    showSelected(old);
}

void TabBarController::showSelected(const std::shared_ptr<ViewController>& old) {
    auto now = selectedViewController();
    if (now == old) {
        return;
    }
    // Views are swapped only when the root is loaded; otherwise loadView inserts the selected
    // child's view later.
    if (const auto& root = viewIfLoaded()) {
        if (old) {
            if (const auto& v = old->viewIfLoaded(); v && v->superview() == root) {
                v->removeFromSuperview();
            }
        }
        if (now) {
            root->insertSubview(now->view(), 0);
        }
        updateTabBarVisibility();
        layoutChildViews();
    }
    // Appearance calls run only while this controller is visible. Both begin calls precede both
    // end calls, so the disappearance and the appearance happen as one instant switch.
    if (isVisible()) {
        if (old) {
            old->beginAppearanceTransition(false, false);
        }
        if (now) {
            now->beginAppearanceTransition(true, false);
        }
        if (old) {
            old->endAppearanceTransition();
        }
        if (now) {
            now->endAppearanceTransition();
        }
    }
    // The status bar and orientation follow the selected screen, so both are re-queried after each
    // switch.
    Application::shared().updateStatusBar();
    Application::shared().attemptRotationToSupportedOrientation();
}

void TabBarController::tapTab(size_t index) {
    const auto& screens = viewControllers();
    // Taps on disabled items are ignored before the subclass hook is consulted.
    if (index >= screens.size() || !screens[index]->tabBarItem().isEnabled()) {
        return;
    }
    auto screen = screens[index];
    if (!shouldSelectViewController(*screen)) {
        return;
    }
    // Re-tapping the selected tab pops a navigation stack to its root; any other screen gets only
    // didSelectViewController.
    if (index == selected_) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(screen)) {
            nav->popToRootViewController(true);
        }
    } else {
        setSelectedIndex(index);
    }
    // The did-select hook runs both for a switch and for a re-tap.
    didSelectViewController(*screen);
}

bool TabBarController::isTabBarVisible() const {
    return tabBar_ && !tabBar_->isHidden();
}

double TabBarController::bottomBarOverlap(const ViewController& child) const {
    const auto& v = child.viewIfLoaded();
    if (!isTabBarVisible() || !v) {
        return 0;
    }
    // The overlap is the child's bottom edge minus the bar's top edge: a view ending at 568 over a
    // bar starting at 519 overlaps by 49, and a child ending above the bar gives 0.
    return std::max(0.0, v->frame().maxY() - tabBar_->frame().minY());
}

bool TabBarController::updateTabBarVisibility() {
    if (!tabBar_) {
        return false;
    }
    const bool wasVisible = isTabBarVisible();
    bool hide = false;
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(selectedViewController())) {
        const auto& stack = nav->childViewControllers();
        // The stack's first screen is skipped, so only pushed screens can hide the bar, and any of
        // them does, not just the top. A stack [root, detail] where detail has
        // hidesBottomBarWhenPushed hides it.
        hide = std::any_of(stack.begin() + (stack.empty() ? 0 : 1), stack.end(),
                           [](const auto& s) { return s->hidesBottomBarWhenPushed(); });
    }
    tabBar_->setHiddenByStack(hide);
    return wasVisible != isTabBarVisible();
}

void TabBarController::layoutChildViews() {
    const auto& root = viewIfLoaded();
    if (!root || !tabBar_) {
        return;
    }
    const Rect bounds = root->bounds();
    // The bar is pinned to the root's bottom edge at its fixed height, wherever it was before.
    tabBar_->setFrame(
        {0, bounds.height() - Screen::kTabBarHeight, bounds.width(), Screen::kTabBarHeight});
    tabBar_->layoutButtons();
    tabBar_->updateButtons(selected_);
    // Keeps the bar above the child view, which was inserted at index 0.
    root->bringSubviewToFront(tabBar_);
    auto selected = selectedViewController();
    if (!selected || !selected->viewIfLoaded()) {
        return;
    }
    // A navigation stack runs under a translucent bar and insets its screens itself.
    const bool isStack = std::dynamic_pointer_cast<NavigationController>(selected) != nullptr;
    const RectEdges edges = selected->edgesForExtendedLayout();
    // The child runs under the bar in three cases: the bar is hidden; the child is a navigation
    // stack and the bar is translucent; or the child extends its bottom edge and the bar is
    // translucent or it opts into opaque bars. Otherwise it stops kTabBarHeight short of the
    // bottom.
    const bool under = !isTabBarVisible() || (isStack && tabBar_->isTranslucent()) ||
                       ((edges & kRectEdgeBottom) &&
                        (tabBar_->isTranslucent() || selected->extendedLayoutIncludesOpaqueBars()));
    selected->view()->setFrame(
        {0, 0, bounds.width(), under ? bounds.height() : bounds.height() - Screen::kTabBarHeight});
    selected->layoutChildViews();
    selected->viewDidLayoutSubviews();
}

std::vector<std::shared_ptr<ViewController>> TabBarController::appearanceChildren() const {
    // Only the selected child takes part in appearance calls; the other tabs receive none.
    auto selected = selectedViewController();
    if (!selected) {
        return {};
    }
    return {selected};
}

void TabBarButton::describe(ScreenWriter& out, const ScreenPlace& at) const {
    if (!at.onScreen()) {
        return;
    }
    std::string line = kindLine("tab", *this);
    const std::string name = title();
    const std::string image = imageName();
    // The title is preferred over the image name; a tab with neither shows only its kind and
    // flags.
    if (!name.empty()) {
        line += " " + core::quoted(name);
    } else if (!image.empty()) {
        line += " " + picture(image);
    }
    appendFlag(line, isSelected(), "selected");
    appendFlag(line, !isEnabled(), "disabled");
    if (auto badge = badgeValue()) {
        line += " [badge " + *badge + "]";
    }
    // The tap target covers the button's whole visible area and carries the title, the image name
    // and any explicit label as its names.
    ScreenWriter::aim(out.line(*this, at, std::move(line)), *this, at.visible,
                      {name, image, explicitLabel(*this)}, true, isEnabled());
}

void TabBar::describe(ScreenWriter& out, const ScreenPlace& at) const {
    // When readsAtEnd returns true, the bar is not written here.
    if (!out.readsAtEnd(*this, at)) {
        View::describe(out, at);
    }
}

}  // namespace ui
