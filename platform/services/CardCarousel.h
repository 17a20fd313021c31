#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

namespace svc {

class CardCarousel;

// A card of the carousel: a view with its main picture filling it.
class CarouselCard : public ui::View {
  protected:
    explicit CarouselCard(ui::Rect frame = {});

  public:
    const std::shared_ptr<ui::ImageView>& mainImageView() const { return mainImageView_; }
    void setFrame(const ui::Rect& frame) override;

  private:
    std::shared_ptr<ui::ImageView> mainImageView_;
};

// Where the cards come from. Held weakly.
class CardCarouselDataSource {
  public:
    virtual ~CardCarouselDataSource() = default;
    virtual int numberOfCardsInCarousel(CardCarousel& carousel) = 0;
    // The card for an index from 0 to the count less one: a reused one
    // (CardCarousel::dequeueReusableCard) or a new one.
    virtual std::shared_ptr<CarouselCard> cardForIndex(CardCarousel& carousel, int index) = 0;
};

// What the carousel asks and tells. Held weakly; every method is optional.
class CardCarouselDelegate {
  public:
    virtual ~CardCarouselDelegate() = default;
    // The size of every card; the carousel's own size less 84 points across when not answered.
    virtual std::optional<ui::Size> sizeForCards(CardCarousel&) { return std::nullopt; }
    // A tap on a card (the middle one or a neighbour).
    virtual void didSelectCard(CardCarousel&, const std::shared_ptr<CarouselCard>&, int) {}
    // Another card came to the middle.
    virtual void didScrollToCard(CardCarousel&, int) {}
};

// A paged carousel of cards: one card in the middle, its neighbours beside it, smaller and faded
// by their distance (to the minimum scale and alpha one card away). A swipe moves one card on; with
// two cards or more it wraps around from the last card to the first. It may advance by itself on
// a timer, unless stopped. The card views are the data source's, reused as they leave the sides.
class CardCarousel : public ui::View {
  public:
    // A swipe longer than this share of a card moves on a card (else the carousel snaps back).
    static constexpr double kPageThreshold = 0.15;
    static constexpr double kDefaultAutoScrollInterval = 5;

  protected:
    explicit CardCarousel(ui::Rect frame = {});

  public:
    ~CardCarousel() override;

    std::shared_ptr<CardCarouselDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<CardCarouselDataSource> dataSource);
    std::shared_ptr<CardCarouselDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CardCarouselDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    double minimumPageAlpha() const { return minimumAlpha_; }
    void setMinimumPageAlpha(double alpha) { minimumAlpha_ = alpha; }
    double minimumPageScale() const { return minimumScale_; }
    void setMinimumPageScale(double scale) { minimumScale_ = scale; }
    // The count assumed before the data source is first asked (when the cards are laid out).
    int orginPageCount() const { return pageCount_; }
    void setOrginPageCount(int count) { pageCount_ = count; }
    int pageCount() const { return pageCount_; }

    // The automatic advance: one card on every interval; on by default.
    bool isAutoScrolling() const { return autoScroll_.isActive(); }
    void startTimer(double interval = kDefaultAutoScrollInterval);
    void stopTimer();

    // The card in the middle.
    int currentPageIndex() const;
    // Brings the card to the middle (the nearer way round when it wraps).
    void scrollToPage(int index, bool animated = true);
    // Asks the data source for everything again.
    void reloadData();

    // A card that left the sides, for the data source to fill again; none when there is none.
    [[nodiscard]] std::shared_ptr<CarouselCard> dequeueReusableCard();
    // The cards on screen, left to right.
    std::vector<std::shared_ptr<CarouselCard>> visibleCards() const;

    void setFrame(const ui::Rect& frame) override;
    void layoutSubviews() override;

  protected:
    void didMake() override;

  private:
    bool wraps() const { return pageCount_ >= 2; }
    int indexAt(long long slot) const;
    ui::Size cardSize();
    void layoutCards();
    void settle(long long slot);
    void handlePan(ui::GestureRecognizer& pan);
    void cardTapped(ui::GestureRecognizer& tap);
    void advance();

    std::weak_ptr<CardCarouselDataSource> dataSource_;
    std::weak_ptr<CardCarouselDelegate> delegate_;
    double minimumAlpha_ = 1;
    double minimumScale_ = 1;
    int pageCount_ = 0;
    bool loaded_ = false;
    // Where the cards stand, in cards: slot k is in the middle at position k. Slots count on past
    // the ends (the index is the slot modulo the count when the carousel wraps).
    double position_ = 0;
    double dragStart_ = 0;
    long long reported_ = 0;
    std::map<long long, std::shared_ptr<CarouselCard>> cards_;  // by slot
    std::vector<std::shared_ptr<CarouselCard>> reusable_;
    std::shared_ptr<ui::PanGestureRecognizer> pan_;
    core::ScopedTimer autoScroll_;
};

}  // namespace svc
