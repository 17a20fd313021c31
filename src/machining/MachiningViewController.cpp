/*
 * Runs the machining library screen: a carousel with one card per dataArray entry, and a strip of
 * title buttons below it. The two stay in step through clickTopEvents. A tap on a strip button
 * selects it and scrolls the carousel to its page, while a carousel scroll selects the matching
 * button without scrolling back. Tapping a card builds the screen named in its "class" entry and
 * pushes it with the tab bar hidden.
 */
#include "machining/MachiningViewController.h"

#include "base/Pubilc.h"
#include "machining/BooksRecommendedViewController.h"
#include "machining/MacroCodeViewController.h"
#include "platform/core/Weak.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/NavigationController.h"

namespace {

const ui::Color kStripGrey = Pubilc::colorWithHexString("B0BEC5");
constexpr double kStripButtonWidth = 69;
constexpr double kStripButtonStep = 72;
constexpr double kStripButtonHeight = 40;
// The status and navigation bars, and the tab bar.
constexpr double kNavigationBarsHeight = 64;
constexpr double kTabBarHeight = 49;

}  // namespace

void MachiningViewController::viewDidLoad() {
    AddTitleViewController::viewDidLoad();
    setAnalyticsKeyWordsText("加工库");
    controllerPagesetup();
    createUI();
}

void MachiningViewController::controllerPagesetup() {
    navTitleView()->setVCTitle("加工库");
    navTitleView()->setHiddenTitle(false);
    navTitleView()->writeBBSBtn()->setHidden(true);
    navTitleView()->searchBtn()->setHidden(true);
}

const std::vector<core::Json>& MachiningViewController::dataArray() {
    // Built once on first use. Cards read "img" and "class" from it by index, and strip buttons
    // read "desc".
    if (dataArray_.empty()) {
        dataArray_ = {
            {{"img", "exchange"},
             {"class", MacroCodeViewController::kClassName},
             {"desc", "螺纹编程"}},
            {{"img", "BooksRecommended"},
             {"class", BooksRecommendedViewController::kClassName},
             {"desc", "书籍推荐"}},
        };
    }
    return dataArray_;
}

ui::Size MachiningViewController::cardSize() const {
    const double width = ui::Screen::size().width;
    // Card height matches the carousel's, 34 short of the scroll view at top and bottom. Before
    // basisView_ exists, the height is 0.
    return {width - 84, basisView_ ? basisView_->frame().height() - 68 : 0};
}

void MachiningViewController::createUI() {
    const ui::Size screen = ui::Screen::size();
    const double width = screen.width;
    const auto& cards = dataArray();
    const int n = static_cast<int>(cards.size());

    // The strip's top lies 10 above the scroll view's bottom edge, so the two overlap by 10.
    auto strip = ui::make<ui::View>(
        ui::Rect{0, screen.height - kNavigationBarsHeight - kTabBarHeight - kStripHeight - 10,
                 width, kStripHeight});
    strip->setBackgroundColor(ui::Color::clear());
    view()->addSubview(strip);
    for (int i = 0; i < n; ++i) {
        // Buttons are 69 wide on a 72 step and centred as a group. For a width of 375 and two
        // buttons, the first starts at (375 - 144) / 2 = 115.5 and the second at 187.5.
        auto button = ui::make<ui::Button>(ui::Rect{
            kStripButtonStep * i + (width - kStripButtonStep * n) / 2,
            (kStripHeight - kStripButtonHeight) / 2, kStripButtonWidth, kStripButtonHeight});
        button->setTitle(cards[static_cast<size_t>(i)]["desc"].get<std::string>());
        button->setTitleColor(kStripGrey, ui::ControlState::Normal);
        button->setTitleColor(ui::Color::black(), ui::ControlState::Selected);
        button->titleLabel()->setFont(ui::Font::system(14));
        button->setBackgroundColor(ui::Color::clear());
        button->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
        button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
        button->setTag(kFirstStripTag + i);
        // The action holds the button weakly; a strong capture would let the button keep itself
        // alive through its own action.
        std::weak_ptr<ui::Button> weakButton = button;
        button->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                          core::weakCallback(this, [weakButton](MachiningViewController& s) {
                              if (auto tapped = weakButton.lock()) {
                                  s.clickTopEvents(tapped, false);
                              }
                          }));
        strip->addSubview(button);
        // The first button starts selected. On first load shufflingView_ is not built yet, so no
        // scroll is attempted.
        if (i == 0) {
            clickTopEvents(button, false);
        }
    }

    basisView_ = ui::make<ui::ScrollView>(ui::Rect{
        0, 0, width, screen.height - kStripHeight - kTabBarHeight - kNavigationBarsHeight});
    basisView_->setBackgroundColor(ui::Color::clear());
    view()->addSubview(basisView_);

    shufflingView_ =
        ui::make<svc::CardCarousel>(ui::Rect{0, 34, width, basisView_->frame().height() - 68});
    shufflingView_->setBackgroundColor(ui::Color::clear());
    // shared_from_this requires this controller to be owned by a shared_ptr. The carousel takes it
    // as both delegate and data source.
    const auto self = std::static_pointer_cast<MachiningViewController>(shared_from_this());
    shufflingView_->setDelegate(std::static_pointer_cast<svc::CardCarouselDelegate>(self));
    shufflingView_->setDataSource(std::static_pointer_cast<svc::CardCarouselDataSource>(self));
    shufflingView_->setMinimumPageAlpha(0.2);
    shufflingView_->setMinimumPageScale(0.85);
    shufflingView_->setOrginPageCount(1);
    shufflingView_->stopTimer();
    basisView_->addSubview(shufflingView_);
}

void MachiningViewController::clickTopEvents(const std::shared_ptr<ui::Button>& button,
                                             bool isScroll) {
    button->setSelected(true);
    if (befromBtn_ && befromBtn_ != button) {
        befromBtn_->setSelected(false);
    }
    befromBtn_ = button;
    // The font reset covers only one other button: the first button's partner is the second, and
    // any other button's partner is the first. This matches the two entries of dataArray.
    const int other = button->tag() == kFirstStripTag ? kFirstStripTag + 1 : kFirstStripTag;
    if (auto otherButton = std::dynamic_pointer_cast<ui::Button>(view()->viewWithTag(other))) {
        otherButton->titleLabel()->setFont(ui::Font::system(14));
    }
    button->titleLabel()->setFont(ui::Font::system(16));
    // isScroll is true when the carousel itself moved, so scrolling it again is skipped. The page
    // index is the tag minus kFirstStripTag.
    if (!isScroll && shufflingView_) {
        shufflingView_->scrollToPage(button->tag() - kFirstStripTag, true);
    }
}

int MachiningViewController::numberOfCardsInCarousel(svc::CardCarousel&) {
    return static_cast<int>(dataArray().size());
}

std::shared_ptr<svc::CarouselCard> MachiningViewController::cardForIndex(
    svc::CardCarousel& carousel, int index) {
    // A reused card keeps its size and rounding, but its image is set again for the new index.
    auto card = carousel.dequeueReusableCard();
    if (!card) {
        const ui::Size size = cardSize();
        card = ui::make<svc::CarouselCard>(ui::Rect{0, 0, size.width, size.height});
        card->setCornerRadius(4);
        card->setClipsToBounds(true);
    }
    card->mainImageView()->setImageNamed(
        dataArray()[static_cast<size_t>(index)]["img"].get<std::string>());
    return card;
}

std::optional<ui::Size> MachiningViewController::sizeForCards(svc::CardCarousel&) {
    return cardSize();
}

void MachiningViewController::didSelectCard(svc::CardCarousel&,
                                            const std::shared_ptr<svc::CarouselCard>&, int index) {
    const auto& card = dataArray()[static_cast<size_t>(index)];
    auto screen = ui::ClassRegistry::shared().create(card["class"].get<std::string>());
    auto navigation = navigationController();
    // A class name the registry cannot build, or a missing navigation controller, leaves the tap
    // without effect.
    if (!screen || !navigation) {
        return;
    }
    hideTabbar(screen);
    navigation->pushViewController(screen, true);
}

void MachiningViewController::didScrollToCard(svc::CardCarousel&, int index) {
    // If no strip button has that tag, the selection stays as it was.
    if (auto button =
            std::dynamic_pointer_cast<ui::Button>(view()->viewWithTag(kFirstStripTag + index))) {
        clickTopEvents(button, true);
    }
}
