#include "platform/ui/NavigationBar.h"

#include <algorithm>

#include "platform/ui/ViewController.h"

namespace ui {

namespace {
constexpr double kEdgeMargin = 16;
constexpr double kItemSpacing = 8;
}  // namespace

NavigationBar::NavigationBar()
    : View({0, Screen::kStatusBarHeight, Screen::size().width, Screen::kNavigationBarHeight}) {}

NavigationBar::~NavigationBar() {
    unwatch(top_);
    unwatch(back_);
}

void NavigationBar::setTitleTextAttributes(const TextAttributes& attributes) {
    titleAttributes_ = attributes;
    refresh();
}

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
    if (!top || top->navigationItem().titleView()) {
        return {};
    }
    return top->navigationItem().title().value_or(top->title());
}

std::shared_ptr<View> NavigationBar::titleView() const {
    auto top = top_.lock();
    return top ? top->navigationItem().titleView() : nullptr;
}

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
    if (item.backButtonTitle()) {
        return *item.backButtonTitle();
    }
    std::string title = item.title().value_or(back->title());
    return title.empty() ? "Back" : title;
}

BarButtonItems NavigationBar::leftItems() const {
    auto top = top_.lock();
    return top ? top->navigationItem().leftBarButtonItems() : BarButtonItems{};
}

BarButtonItems NavigationBar::rightItems() const {
    auto top = top_.lock();
    return top ? top->navigationItem().rightBarButtonItems() : BarButtonItems{};
}

void NavigationBar::watch(const std::shared_ptr<ViewController>& vc) {
    if (!vc) {
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    vc->navigationItem().setChangeHandler([weak] {
        if (auto bar = weak.lock()) {
            static_cast<NavigationBar*>(bar.get())->refresh();
        }
    });
}

void NavigationBar::unwatch(const std::weak_ptr<ViewController>& weak) {
    if (auto vc = weak.lock()) {
        vc->navigationItem().setChangeHandler(nullptr);
    }
}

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

void NavigationBar::goBack() {
    if (backAction_) {
        auto action = backAction_;
        action();
    }
}

void NavigationBar::setFrame(const Rect& frame) {
    const bool resized = frame.size != this->frame().size;
    View::setFrame(frame);
    if (resized) {
        refresh();
    }
}

void NavigationBar::refresh() {
    for (const auto& v : placed_) {
        if (v->superview().get() == this) {
            v->removeFromSuperview();
        }
    }
    placed_.clear();
    auto top = top_.lock();
    if (!top) {
        return;
    }
    const double width = bounds().width();
    const double height = bounds().height();
    auto place = [&](const std::shared_ptr<View>& v, double x) {
        const Size size = v->frame().size;
        v->setFrame({x, (height - size.height) / 2, size.width, size.height});
        addSubview(v);
        placed_.push_back(v);
    };

    const auto& item = top->navigationItem();
    double leftEnd = 0;
    double x = kEdgeMargin;
    for (const auto& bar : item.leftBarButtonItems()) {
        if (const auto& v = bar->customView()) {
            place(v, x);
            x = v->frame().maxX() + kItemSpacing;
            leftEnd = x;
        }
    }
    double rightStart = width;
    x = width - kEdgeMargin;
    for (const auto& bar : item.rightBarButtonItems()) {
        if (const auto& v = bar->customView()) {
            place(v, x - v->frame().width());
            x = v->frame().minX() - kItemSpacing;
            rightStart = x;
        }
    }
    if (const auto& titleView = item.titleView()) {
        // Put back in the bar whenever its screen is on top again, also after the app took it
        // out of the bar.
        const double w = titleView->frame().width();
        double tx = (width - w) / 2;
        tx = std::min(tx, rightStart - w);
        tx = std::max(tx, leftEnd);
        place(titleView, tx);
    }
}

}  // namespace ui
