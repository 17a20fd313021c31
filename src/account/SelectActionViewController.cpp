#include "account/SelectActionViewController.h"

#include <algorithm>
#include <string>

#include "account/LoginViewController.h"
#include "account/RegisterViewController.h"
#include "base/Pubilc.h"
#include "platform/core/Weak.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr double kButtonHeight = 50;
constexpr double kDotHeight = 10;
constexpr double kDotGap = 8;
constexpr double kDotsAboveButtons = 30;

}  // namespace

void SelectActionViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, animated);
    }
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void SelectActionViewController::viewWillDisappear(bool animated) {
    BasisViewController::viewWillDisappear(animated);
    if (auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, animated);
    }
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void SelectActionViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText("选择登陆、注册");
    buildInterface();
    setUI();
}

// The screen's interface: the pager under everything, the dots and the two buttons over it.
void SelectActionViewController::buildInterface() {
    const ui::Size screen = ui::Screen::size();
    view()->setFrame({0, 0, screen.width, screen.height});

    superView_ = ui::make<ui::ScrollView>(ui::Rect{0, 0, screen.width, screen.height});
    superView_->setPagingEnabled(true);
    superView_->setShowsHorizontalScrollIndicator(false);
    superView_->setBounces(false);
    superView_->setDelegate(std::shared_ptr<ui::ScrollViewDelegate>(shared_from_this(), this));
    view()->addSubview(superView_);

    for (int i = 0; i < kPages; ++i) {
        auto dot = ui::make<ui::Button>();
        dot->setBackgroundColor(ui::Color::white());
        // The dots carry no title; the screen reader and the terminal name them by page, the
        // current one selected.
        dot->setAccessibilityLabel("第" + std::to_string(i + 1) + "页");
        dot->setSelected(i == 0);
        pageButtons_.push_back(dot);
        pageWidths_.push_back(kDotWidth);
        view()->addSubview(dot);
    }

    const auto makeButton = [this](const char* title,
                                   void (SelectActionViewController::*handler)()) {
        auto button = ui::make<ui::Button>();
        button->setTitle(title);
        button->setTitleColor(Pubilc::colorWithHexString("253238"));
        button->titleLabel()->setFont(ui::Font::system(17));
        button->setBackgroundColor(ui::Color::white(0.85));
        button->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                          core::weakCallback(this, handler));
        view()->addSubview(button);
        return button;
    };
    registerBtn_ = makeButton("注册", &SelectActionViewController::clickRegisterEvents);
    loginBtn_ = makeButton("登录", &SelectActionViewController::clickLoginEvents);
    layoutButtonsAndDots();
}

void SelectActionViewController::setUI() {
    const ui::Size screen = ui::Screen::size();
    superView_->setContentSize({kPages * screen.width, screen.height});
    for (int i = 0; i < kPages; ++i) {
        auto picture =
            ui::make<ui::ImageView>(ui::Rect{i * screen.width, 0, screen.width, screen.height});
        picture->setImageNamed("wecome" + std::to_string(i));
        picture->setContentMode(ui::ContentMode::AspectFill);
        picture->setClipsToBounds(true);
        superView_->addSubview(picture);
    }

    const ui::Color border = Pubilc::colorWithHexString("253238");
    Pubilc::setBorderRaidus(25, 1, border, registerBtn_);
    Pubilc::setBorderRaidus(25, 1, border, loginBtn_);
    for (const auto& dot : pageButtons_) {
        Pubilc::setBorderRaidus(5, 0.8, ui::Color::black(), dot);
    }
    pageWidths_.front() = kCurrentDotWidth;
    layoutButtonsAndDots();
    pageButtons_.front()->setBackgroundColor(ui::Color::black());

    if (screen.height == 480) {
        buttomMarin_ = kShortScreenButtonMargin;
        layoutButtonsAndDots();
    }
}

void SelectActionViewController::layoutButtonsAndDots() {
    const ui::Size screen = ui::Screen::size();
    const double buttonWidth = (screen.width - 75) / 2;
    const double buttonY = screen.height - buttomMarin_ - kButtonHeight;
    registerBtn_->setFrame({25, buttonY, buttonWidth, kButtonHeight});
    loginBtn_->setFrame({50 + buttonWidth, buttonY, buttonWidth, kButtonHeight});

    double total = kDotGap * (kPages - 1);
    for (const double width : pageWidths_) {
        total += width;
    }
    double x = (screen.width - total) / 2;
    const double y = buttonY - kDotsAboveButtons;
    for (size_t i = 0; i < pageButtons_.size(); ++i) {
        pageButtons_[i]->setFrame({x, y, pageWidths_[i], kDotHeight});
        x += pageWidths_[i] + kDotGap;
    }
}

void SelectActionViewController::clickRegisterEvents() {
    if (auto navigation = navigationController()) {
        navigation->pushViewController(ui::make<RegisterViewController>(), true);
    }
}

void SelectActionViewController::clickLoginEvents() {
    if (auto navigation = navigationController()) {
        navigation->pushViewController(ui::make<LoginViewController>(), true);
    }
}

void SelectActionViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    const double width = ui::Screen::size().width;
    const auto page = static_cast<size_t>(std::max(0.0, scrollView.contentOffset().x / width));
    for (size_t i = 0; i < pageButtons_.size(); ++i) {
        pageButtons_[i]->setBackgroundColor(ui::Color::white());
        pageButtons_[i]->setSelected(i == page);
        pageWidths_[i] = kDotWidth;
    }
    if (page < pageButtons_.size()) {
        pageWidths_[page] = kCurrentDotWidth;
        layoutButtonsAndDots();
        pageButtons_[page]->setBackgroundColor(ui::Color::black());
    }
}
