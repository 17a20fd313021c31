#include "base/BasisViewController.h"

#include "platform/core/Weak.h"
#include "platform/services/Analytics.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr ui::EdgeInsets kBarButtonInsets{0, -30, 0, 0};

}  // namespace

void BasisViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(backgroundColor());
    setEdgesForExtendedLayout(ui::kRectEdgeNone);
    makeBarOpaque();
    auto frame = view()->frame();
    frame.size = ui::Screen::size();
    view()->setFrame(frame);
}

void BasisViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    svc::Analytics::shared().pageBegin(analyticsKeyWordsText_);
    // A container may load its first screen's view before its own set-up made the bar
    // translucent; the bar under these screens is opaque all the same.
    makeBarOpaque();
    installBackButton();
}

void BasisViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    svc::Analytics::shared().pageEnd(analyticsKeyWordsText_);
}

void BasisViewController::makeBarOpaque() {
    if (auto navigation = navigationController()) {
        navigation->navigationBar()->setTranslucent(false);
    }
}

void BasisViewController::installBackButton() {
    auto navigation = navigationController();
    if (!navigation || navigation->viewControllers().empty() ||
        navigation->viewControllers().front().get() == this) {
        return;
    }
    backBtn_ = ui::make<ui::Button>(ui::Rect{0, 0, 40, 40});
    backBtn_->setImage(ui::Image::named("backItemIcon"));
    backBtn_->setContentEdgeInsets(kBarButtonInsets);
    backBtn_->setHidden(hiddenBackBtn_);
    backBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                        core::weakCallback(this, &BasisViewController::goBack));
    navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(backBtn_));
}

void BasisViewController::goBack() {
    if (auto navigation = navigationController()) {
        navigation->popViewController(true);
    }
}

void BasisViewController::setBaseItemWithObject(const BarItemObject& object,
                                                BarItemDirection direction,
                                                std::function<void()> action) {
    std::shared_ptr<ui::Button> button;
    const double width = ui::Screen::size().width;
    if (const auto* text = std::get_if<std::string>(&object)) {
        button = ui::make<ui::Button>(ui::Rect{width - 50, 0, 50, 40});
        button->titleLabel()->setFont(ui::Font::system(15));
        button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
        button->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
        button->setTitleColor(ui::Color::black());
        button->setTitle(*text);
    } else if (const auto* image = std::get_if<std::shared_ptr<ui::Image>>(&object);
               image && *image) {
        button = ui::make<ui::Button>(ui::Rect{width - 100, 0, 100, 40});
        button->titleLabel()->setFont(ui::Font::system(15));
        button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
        button->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
        button->imageView()->setContentMode(ui::ContentMode::ScaleToFill);
        button->setImage(*image);
        button->setTitleColor(ui::Color::black());
    }

    std::shared_ptr<ui::BarButtonItem> item;
    if (button) {
        button->setContentEdgeInsets(kBarButtonInsets);
        button->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                          core::weakCallback(this, &BasisViewController::baseHandle));
        item = std::make_shared<ui::BarButtonItem>(button);
    }
    if (direction == BarItemDirection::Left) {
        navigationItem().setLeftBarButtonItem(item);
    } else if (direction == BarItemDirection::Right) {
        navigationItem().setRightBarButtonItem(item);
    }
    action_ = std::move(action);
}

void BasisViewController::baseHandle() {
    if (action_) {
        // A copy: the action may set a new one.
        auto run = action_;
        run();
    }
}

std::shared_ptr<ui::Button> BasisViewController::textBarButton(const ui::Rect& frame,
                                                               const std::string& title,
                                                               const ui::Color& color) {
    auto button = ui::make<ui::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(color);
    button->titleLabel()->setFont(ui::Font::system(15));
    button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    button->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    return button;
}

void BasisViewController::hideTabbar(const std::shared_ptr<ui::ViewController>& screen) {
    if (screen) {
        screen->setHidesBottomBarWhenPushed(true);
    }
}
