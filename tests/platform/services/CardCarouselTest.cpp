/*
 * Checks the card carousel, which asks a data source for the card count, each card and the card
 * size, and tells a delegate about taps and about the card that comes to the middle. One Cards
 * object plays both roles: it builds cards through the carousel's reuse queue and counts how many
 * it had to create, so tests can see that card views are reused. The fixture sets the source and
 * delegate and the fade and scale for side cards, adds the carousel and lays it out. Touches are
 * sent by screen point through TouchDispatch and settled by running the harness.
 */
#include "platform/services/CardCarousel.h"

#include <gmock/gmock.h>

#include "platform/ui/TouchDispatch.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Harness.h"

namespace {

using ::testing::ElementsAre;

// Cards named by their index; records what the carousel tells.
class Cards : public svc::CardCarouselDataSource, public svc::CardCarouselDelegate {
  public:
    int count = 3;
    int made = 0;
    std::vector<int> tapped;
    std::vector<int> middle;

    int numberOfCardsInCarousel(svc::CardCarousel&) override { return count; }
    std::shared_ptr<svc::CarouselCard> cardForIndex(svc::CardCarousel& carousel,
                                                    int index) override {
        // A dequeued card is reused, and only a new one raises made, which is what the bound on
        // made later depends on.
        auto card = carousel.dequeueReusableCard();
        if (!card) {
            card = ui::make<svc::CarouselCard>();
            ++made;
        }
        card->mainImageView()->setImageNamed("card" + std::to_string(index));
        return card;
    }
    // Every card is 200 by 100 points; the frames checked below follow from this.
    std::optional<ui::Size> sizeForCards(svc::CardCarousel&) override { return ui::Size{200, 100}; }
    void didSelectCard(svc::CardCarousel&, const std::shared_ptr<svc::CarouselCard>&,
                       int index) override {
        tapped.push_back(index);
    }
    void didScrollToCard(svc::CardCarousel&, int index) override { middle.push_back(index); }
};

class CardCarouselTest : public testing_support::HarnessTest {
  protected:
    CardCarouselTest() {
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        carousel->setDataSource(cards);
        carousel->setDelegate(cards);
        // Cards beside the middle one show at 0.2 alpha and 0.8 scale.
        carousel->setMinimumPageAlpha(0.2);
        carousel->setMinimumPageScale(0.8);
        screen->view()->addSubview(carousel);
        // Laying out now fills visibleCards before any test looks at them.
        carousel->layoutIfNeeded();
    }
    // Names the visible cards by their image, in the order visibleCards gives them.
    std::vector<std::string> shown() const {
        std::vector<std::string> names;
        for (const auto& card : carousel->visibleCards()) {
            names.push_back(card->mainImageView()->imageName());
        }
        return names;
    }

    std::shared_ptr<ui::ViewController> screen = ui::make<ui::ViewController>();
    std::shared_ptr<ui::Window> window = ui::make<ui::Window>();
    std::shared_ptr<Cards> cards = std::make_shared<Cards>();
    std::shared_ptr<svc::CardCarousel> carousel =
        ui::make<svc::CardCarousel>(ui::Rect{0, 100, 375, 200});
};

TEST_F(CardCarouselTest, ShowsTheMiddleCardWithItsNeighboursSmallerAndFaded) {
    EXPECT_EQ(carousel->pageCount(), 3);
    // With three cards, the last one wraps round to sit left of the first.
    EXPECT_THAT(shown(), ElementsAre("card2", "card0", "card1"));
    const auto cardsNow = carousel->visibleCards();
    // Centred in the 375 by 200 carousel: (375 − 200) / 2 = 87.5 and (200 − 100) / 2 = 50.
    EXPECT_EQ(cardsNow[1]->frame(), (ui::Rect{87.5, 50, 200, 100}));
    EXPECT_EQ(cardsNow[1]->alpha(), 1);
    // 160 by 80 is 0.8 of 200 by 100, and y = (200 − 80) / 2 = 60 keeps it centred vertically.
    EXPECT_EQ(cardsNow[2]->frame(), (ui::Rect{287.5 + 20, 60, 160, 80}));
    EXPECT_DOUBLE_EQ(cardsNow[2]->alpha(), 0.2);
    EXPECT_EQ(cardsNow[1]->mainImageView()->frame(), (ui::Rect{0, 0, 200, 100}));
}

TEST_F(CardCarouselTest, SwipesWrapAroundAndReportTheMiddleCard) {
    // A 200-point drag to the left over 0.25 seconds in 10 steps moves on by one card.
    ui::TouchDispatch::swipe({300, 200}, {100, 200}, 0.25, 10);
    harness.runFor(1);
    EXPECT_EQ(carousel->currentPageIndex(), 1);
    ui::TouchDispatch::swipe({100, 200}, {300, 200}, 0.25, 10);
    // Two drags to the right go 1 → 0 → 2, wrapping from the first card to the last.
    ui::TouchDispatch::swipe({100, 200}, {300, 200}, 0.25, 10);
    harness.runFor(1);
    EXPECT_EQ(carousel->currentPageIndex(), 2);  // round from the first card to the last
    EXPECT_THAT(cards->middle, ElementsAre(1, 0, 2));
    // A short drag snaps back.
    ui::TouchDispatch::swipe({200, 200}, {180, 200}, 0.25, 10);
    harness.runFor(1);
    // The 20-point drag is too short to turn, so the card shown stays 2.
    EXPECT_EQ(carousel->currentPageIndex(), 2);
    // Card views are reused as they leave the sides.
    EXPECT_LE(cards->made, 5);
}

TEST_F(CardCarouselTest, ScrollsToACardTheNearWayAndReportsTaps) {
    carousel->scrollToPage(2);
    EXPECT_EQ(carousel->currentPageIndex(), 2);
    // Card 2 is in the middle, with card 1 to its left and card 0 wrapping round to its right.
    EXPECT_THAT(shown(), ElementsAre("card1", "card2", "card0"));
    carousel->scrollToPage(2);  // already there: nothing to report
    EXPECT_THAT(cards->middle, ElementsAre(2));

    // The carousel spans y 100 to 300 and its middle card spans x 87.5 to 287.5, so this point
    // hits card 2.
    ui::TouchDispatch::tap({187.5, 200});
    harness.runFor(0.5);
    // x 360 falls inside the right neighbour, which spans 307.5 to 467.5, so the tap reports card
    // 0.
    ui::TouchDispatch::tap({360, 200});  // the neighbour on the right
    harness.runFor(0.5);
    EXPECT_THAT(cards->tapped, ElementsAre(2, 0));
}

TEST_F(CardCarouselTest, AdvancesByItselfUntilStopped) {
    // Waiting just past one default interval gives exactly one automatic advance.
    harness.runFor(svc::CardCarousel::kDefaultAutoScrollInterval + 0.1);
    EXPECT_EQ(carousel->currentPageIndex(), 1);
    carousel->stopTimer();
    harness.runFor(60);
    EXPECT_EQ(carousel->currentPageIndex(), 1);
}

TEST_F(CardCarouselTest, OneCardNeitherWrapsNorMoves) {
    cards->count = 1;
    // Reloading picks up the new count of one.
    carousel->reloadData();
    EXPECT_THAT(shown(), ElementsAre("card0"));
    ui::TouchDispatch::swipe({300, 200}, {100, 200}, 0.25, 10);
    harness.runFor(6);
    EXPECT_EQ(carousel->currentPageIndex(), 0);
    // With a single card, neither the swipe nor six seconds of time report a new middle card.
    EXPECT_TRUE(cards->middle.empty());
}

}  // namespace
