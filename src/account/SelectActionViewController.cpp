/*
 * Signed-out welcome screen: a full-screen paging scroll view of three pictures, with a row of
 * page dots above two buttons that push the registration or sign-in screen. buildInterface makes
 * the pager, dots and buttons, then setUI adds the pictures and styling, so setUI must run second.
 * The dots' selected flags and pageWidths_ are the shared state. Scrolling rewrites them,
 * layoutButtonsAndDots turns the widths into frames, and layoutPages reads the selected dot to
 * keep the same page after a resize.
 */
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
#include "platform/ui/ScreenDescription.h"

namespace {

constexpr double kButtonHeight = 50;
constexpr double kDotHeight = 10;
constexpr double kDotGap = 8;
constexpr double kDotsAboveButtons = 30;

// The row that holds the page dots. The dots move with the pager and do nothing when tapped, so
// the row takes no touches (a finger on it drags the pager beneath) and the screen text reads it
// as the page indicator, `pages N/M`, the current page being the selected dot's.
class PageDotsRow : public ui::View {
  protected:
    PageDotsRow() = default;

  public:
    // Off screen the row is written as a plain container. On screen it is one line whose page
    // number is the 1-based position of the first selected button, or 1 if none is selected; the
    // second of three selected gives pages 2/3.
    void describe(ui::ScreenWriter& out, const ui::ScreenPlace& at) const override {
        if (!at.onScreen()) {
            out.container(*this, at);
            return;
        }
        const auto& dots = subviews();
        const auto current = std::find_if(dots.begin(), dots.end(), [](const auto& dot) {
            const auto* button = dynamic_cast<const ui::Button*>(dot.get());
            return button && button->isSelected();
        });
        out.line(*this, at,
                 ui::kindLine("pages", *this) + " " +
                     std::to_string(current == dots.end() ? 1 : current - dots.begin() + 1) + "/" +
                     std::to_string(dots.size()));
    }
};

}  // namespace

void SelectActionViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    // The bar is hidden on appearing and shown again on leaving, with the same animation flag, so
    // screens pushed from here get it back.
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
    // setUI relies on the pager, buttons and dots that buildInterface makes.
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
    // The aliasing constructor shares ownership of the whole controller while pointing at its
    // delegate base.
    superView_->setDelegate(std::shared_ptr<ui::ScrollViewDelegate>(shared_from_this(), this));
    view()->addSubview(superView_);

    dotsRow_ = ui::make<PageDotsRow>();
    dotsRow_->setUserInteractionEnabled(false);
    view()->addSubview(dotsRow_);
    for (int i = 0; i < kPages; ++i) {
        auto dot = ui::make<ui::Button>();
        dot->setBackgroundColor(ui::Color::white());
        // Only the first dot starts selected, matching page 0; all start narrow until setUI widens
        // the first.
        dot->setSelected(i == 0);
        pageButtons_.push_back(dot);
        pageWidths_.push_back(kDotWidth);
        dotsRow_->addSubview(dot);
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
        // Buttons are added after the pager and the dots, so they sit on top of both.
        view()->addSubview(button);
        return button;
    };
    registerBtn_ = makeButton("注册", &SelectActionViewController::clickRegisterEvents);
    loginBtn_ = makeButton("登录", &SelectActionViewController::clickLoginEvents);
    layoutButtonsAndDots();
}

void SelectActionViewController::setUI() {
    const ui::Size screen = ui::Screen::size();
    for (int i = 0; i < kPages; ++i) {
        auto picture = ui::make<ui::ImageView>();
        picture->setImageNamed("wecome" + std::to_string(i));
        picture->setContentMode(ui::ContentMode::AspectFill);
        picture->setClipsToBounds(true);
        superView_->addSubview(picture);
        pictures_.push_back(picture);
    }
    layoutPages();

    const ui::Color border = Pubilc::colorWithHexString("253238");
    Pubilc::setBorderRaidus(25, 1, border, registerBtn_);
    Pubilc::setBorderRaidus(25, 1, border, loginBtn_);
    for (const auto& dot : pageButtons_) {
        Pubilc::setBorderRaidus(5, 0.8, ui::Color::black(), dot);
    }
    pageWidths_.front() = kCurrentDotWidth;
    layoutButtonsAndDots();
    pageButtons_.front()->setBackgroundColor(ui::Color::black());

    // A 480-point-tall screen pulls the buttons down to 11 points from the bottom instead of 40,
    // and the layout is redone with that margin.
    if (screen.height == 480) {
        buttomMarin_ = kShortScreenButtonMargin;
        layoutButtonsAndDots();
    }
}

void SelectActionViewController::viewDidLayoutSubviews() {
    BasisViewController::viewDidLayoutSubviews();
    // superView_ is null until viewDidLoad has built it. Comparing with laidOutFor_ redoes the
    // layout only when the screen size changed, not on every layout pass.
    if (superView_ && ui::Screen::size() != laidOutFor_) {
        layoutPages();
        layoutButtonsAndDots();
    }
}

void SelectActionViewController::layoutPages() {
    const ui::Size screen = ui::Screen::size();
    // The page is read from the dots before anything moves, so the offset keeps it: page 2 is
    // offset 750 at width 375 and becomes 828 at width 414.
    const size_t page = currentPage();
    laidOutFor_ = screen;
    superView_->setFrame({0, 0, screen.width, screen.height});
    superView_->setContentSize({kPages * screen.width, screen.height});
    for (size_t i = 0; i < pictures_.size(); ++i) {
        pictures_[i]->setFrame(
            {static_cast<double>(i) * screen.width, 0, screen.width, screen.height});
    }
    superView_->setContentOffset({static_cast<double>(page) * screen.width, 0});
}

void SelectActionViewController::layoutButtonsAndDots() {
    const ui::Size screen = ui::Screen::size();
    // Margins are 25 points on the left, between and on the right. At width 375 each button is 150
    // wide, with register at x 25 and login at x 200; at height 667 with margin 40, both sit at y
    // 577.
    const double buttonWidth = (screen.width - 75) / 2;
    const double buttonY = screen.height - buttomMarin_ - kButtonHeight;
    registerBtn_->setFrame({25, buttonY, buttonWidth, kButtonHeight});
    loginBtn_->setFrame({50 + buttonWidth, buttonY, buttonWidth, kButtonHeight});

    // The row is as wide as the dots plus the gaps: 20 + 10 + 10 + 2 × 8 = 56. At width 375 that
    // puts it at x 159.5 and y 547, 30 above the buttons, with the dots at x 0, 28 and 46 inside
    // it.
    double total = kDotGap * (kPages - 1);
    for (const double width : pageWidths_) {
        total += width;
    }
    dotsRow_->setFrame(
        {(screen.width - total) / 2, buttonY - kDotsAboveButtons, total, kDotHeight});
    double x = 0;
    for (size_t i = 0; i < pageButtons_.size(); ++i) {
        pageButtons_[i]->setFrame({x, 0, pageWidths_[i], kDotHeight});
        x += pageWidths_[i] + kDotGap;
    }
}

size_t SelectActionViewController::currentPage() const {
    const auto current = std::find_if(pageButtons_.begin(), pageButtons_.end(),
                                      [](const auto& dot) { return dot->isSelected(); });
    // With no dot selected this falls back to page 0.
    return current == pageButtons_.end() ? 0 : static_cast<size_t>(current - pageButtons_.begin());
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
    // The page is the offset divided by the screen width, truncated and kept non-negative: offset
    // 750 at width 375 is page 2.
    const auto page = static_cast<size_t>(std::max(0.0, scrollView.contentOffset().x / width));
    for (size_t i = 0; i < pageButtons_.size(); ++i) {
        pageButtons_[i]->setBackgroundColor(ui::Color::white());
        pageButtons_[i]->setSelected(i == page);
        pageWidths_[i] = kDotWidth;
    }
    // Every dot is reset first; only an index inside the dots is widened, blackened and laid out
    // again.
    if (page < pageButtons_.size()) {
        pageWidths_[page] = kCurrentDotWidth;
        layoutButtonsAndDots();
        pageButtons_[page]->setBackgroundColor(ui::Color::black());
    }
}
