/*
 * Shows cards from a data source on a row of integer slots, with a fractional position_ marking
 * the slot that is centred. layoutCards places the slots near position_, shrinking and fading each
 * by its distance. It keeps the cards already shown for a slot, asks the data source only for new
 * slots, and puts cards that leave into a reuse pool. Pans move position_ smoothly, and settle
 * snaps it to a slot and tells the delegate when the page changes. With wraps(), slots run without
 * end and indexAt maps them onto pages.
 */
#include "platform/services/CardCarousel.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Weak.h"

namespace svc {

CarouselCard::CarouselCard(ui::Rect frame) : View(frame) {
    // The image view fills the card and follows its bounds through setFrame.
    mainImageView_ = ui::make<ui::ImageView>(bounds());
    mainImageView_->setContentMode(ui::ContentMode::ScaleToFill);
    addSubview(mainImageView_);
}

void CarouselCard::setFrame(const ui::Rect& frame) {
    View::setFrame(frame);
    if (mainImageView_) {
        mainImageView_->setFrame(bounds());
    }
}

CardCarousel::CardCarousel(ui::Rect frame) : View(frame) {}

CardCarousel::~CardCarousel() = default;

void CardCarousel::didMake() {
    View::didMake();
    // The recognizer and the timer both call back through weak callbacks, so neither keeps the
    // carousel alive.
    pan_ = ui::make<ui::PanGestureRecognizer>(core::weakCallback(this, &CardCarousel::handlePan));
    addGestureRecognizer(pan_);
    // Auto-scroll starts with startTimer's default interval as soon as the carousel is made.
    startTimer();
}

void CardCarousel::setDataSource(std::weak_ptr<CardCarouselDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    // The data is reloaded lazily, on the next layout pass.
    loaded_ = false;
    setNeedsLayout();
}

void CardCarousel::startTimer(double interval) {
    autoScroll_ = core::ScopedTimer(core::RunLoop::main().scheduleRepeating(
        interval, core::weakCallback(this, &CardCarousel::advance)));
}

void CardCarousel::stopTimer() {
    autoScroll_.cancel();
}

int CardCarousel::indexAt(long long slot) const {
    if (pageCount_ <= 0) {
        return 0;
    }
    const long long count = pageCount_;
    // Adding count before the second modulo keeps negative slots in range: slot -1 with 5 pages
    // gives ((-1 % 5) + 5) % 5 = 4.
    return static_cast<int>(((slot % count) + count) % count);
}

int CardCarousel::currentPageIndex() const {
    return indexAt(std::llround(position_));
}

ui::Size CardCarousel::cardSize() {
    if (auto d = delegate()) {
        if (auto size = d->sizeForCards(*this)) {
            return *size;
        }
    }
    // Without a size from the delegate, a card is the bounds' width less 84 points (at least 1)
    // and the full height.
    return {std::max(bounds().width() - 84, 1.0), bounds().height()};
}

void CardCarousel::reloadData() {
    // Every shown card goes back to the reuse pool, where the data source can take it again
    // through dequeueReusableCard.
    for (auto& [slot, card] : cards_) {
        card->removeFromSuperview();
        reusable_.push_back(card);
    }
    cards_.clear();
    const auto source = dataSource();
    // A negative count from the data source is taken as no cards.
    pageCount_ = source ? std::max(source->numberOfCardsInCarousel(*this), 0) : 0;
    loaded_ = true;
    if (!wraps()) {
        // Without wrapping the position stays among the pages; with no pages it becomes 0.
        position_ = std::clamp(position_, 0.0, std::max(pageCount_ - 1, 0) * 1.0);
    }
    // The current slot counts as reported, so the next settle reports only a change from the page
    // shown now.
    reported_ = std::llround(position_);
    layoutCards();
}

void CardCarousel::setFrame(const ui::Rect& frame) {
    View::setFrame(frame);
    if (loaded_) {
        layoutCards();
    }
}

void CardCarousel::layoutSubviews() {
    if (!loaded_) {
        reloadData();
    } else {
        layoutCards();
    }
}

void CardCarousel::layoutCards() {
    const auto source = dataSource();
    const ui::Size size = cardSize();
    const double step = size.width;
    const long long middle = std::llround(position_);
    std::map<long long, std::shared_ptr<CarouselCard>> shown;
    if (source && pageCount_ > 0 && step > 0) {
        // Only the nearest slot and the two on each side are tried: at position 3.4 the middle is
        // 3, so slots 1 to 5.
        for (long long slot = middle - 2; slot <= middle + 2; ++slot) {
            if (!wraps() && (slot < 0 || slot >= pageCount_)) {
                continue;
            }
            // The distance is capped at 1. With a minimumScale_ of 0.8, say, a neighbour one step
            // away is drawn at 0.8 of the card size and the centred card at full size.
            const double distance = std::min(std::fabs(slot - position_), 1.0);
            const double scale = 1 - (1 - minimumScale_) * distance;
            // Slots sit one card width apart, and a slot is centred when it equals position_.
            const double centreX = bounds().width() / 2 + (slot - position_) * step;
            const ui::Size scaled{size.width * scale, size.height * scale};
            const ui::Rect frame{centreX - scaled.width / 2,
                                 (bounds().height() - scaled.height) / 2, scaled.width,
                                 scaled.height};
            // A slot whose card would lie wholly outside the bounds is not shown; any card it had
            // goes to the pool below.
            if (!frame.intersects(bounds())) {
                continue;
            }
            std::shared_ptr<CarouselCard> card;
            // A card already shown for this slot is kept and taken out of cards_, so whatever is
            // left in cards_ afterwards has left the view.
            if (auto it = cards_.find(slot); it != cards_.end()) {
                card = it->second;
                cards_.erase(it);
            } else {
                card = source->cardForIndex(*this, indexAt(slot));
                if (!card) {
                    continue;
                }
                // A recycled card keeps the recognizer it was given before, so only a card without
                // any recognizer gets one.
                if (card->gestureRecognizers().empty()) {
                    card->addGestureRecognizer(ui::make<ui::TapGestureRecognizer>(
                        core::weakCallback(this, &CardCarousel::cardTapped)));
                }
            }
            card->setFrame(frame);
            // Alpha falls with the same capped distance, down to minimumAlpha_ one step away.
            card->setAlpha(1 - (1 - minimumAlpha_) * distance);
            shown[slot] = card;
        }
    }
    for (auto& [slot, card] : cards_) {
        card->removeFromSuperview();
        reusable_.push_back(card);
    }
    cards_ = std::move(shown);
    // Left to right in the view tree, as a person reads them.
    for (auto& [slot, card] : cards_) {
        addSubview(card);
    }
}

std::shared_ptr<CarouselCard> CardCarousel::dequeueReusableCard() {
    if (reusable_.empty()) {
        return nullptr;
    }
    auto card = reusable_.back();
    reusable_.pop_back();
    return card;
}

std::vector<std::shared_ptr<CarouselCard>> CardCarousel::visibleCards() const {
    std::vector<std::shared_ptr<CarouselCard>> cards;
    for (const auto& [slot, card] : cards_) {
        cards.push_back(card);
    }
    return cards;
}

void CardCarousel::settle(long long slot) {
    if (!wraps()) {
        // Without wrapping the slot is held within 0 to pageCount_ - 1.
        slot = std::clamp<long long>(slot, 0, std::max(pageCount_ - 1, 0));
    }
    position_ = static_cast<double>(slot);
    layoutCards();
    const int index = indexAt(slot);
    // The delegate hears only of a change of page: with wrapping, slot 5 and slot 0 of 5 pages are
    // the same page, so a move between them reports nothing.
    if (index != indexAt(reported_)) {
        reported_ = slot;
        if (auto d = delegate()) {
            d->didScrollToCard(*this, index);
        }
    }
    // reported_ follows the slot even when nothing is reported, so the next comparison is made
    // against the page shown now.
    reported_ = slot;
}

void CardCarousel::scrollToPage(int index, bool) {
    if (!loaded_) {
        reloadData();
    }
    if (index < 0 || index >= pageCount_) {
        return;
    }
    const long long middle = std::llround(position_);
    long long best = middle;
    long long bestDistance = -1;
    // Searches one full cycle on each side for the nearest slot that shows the page, so wrapping
    // takes the shorter way: from slot 1 with 5 pages, page 4 is at slot -1 (distance 2), not at
    // slot 4 (distance 3). On a tie the lower slot wins.
    for (long long slot = middle - pageCount_; slot <= middle + pageCount_; ++slot) {
        // Without wrapping, only the slot equal to the index qualifies.
        if (indexAt(slot) != index || (!wraps() && slot != index)) {
            continue;
        }
        const long long distance = std::llabs(slot - middle);
        if (bestDistance < 0 || distance < bestDistance) {
            best = slot;
            bestDistance = distance;
        }
    }
    settle(best);
}

void CardCarousel::advance() {
    // No turn with fewer than two pages, or while a pan is moving.
    if (pageCount_ < 2 || pan_->state() == ui::GestureRecognizer::State::Changed) {
        return;
    }
    const long long next = std::llround(position_) + 1;
    // Without wrapping, a turn past the last page jumps back to slot 0.
    settle(!wraps() && next >= pageCount_ ? 0 : next);
}

void CardCarousel::handlePan(ui::GestureRecognizer& recognizer) {
    auto& pan = static_cast<ui::PanGestureRecognizer&>(recognizer);
    const double step = cardSize().width;
    if (step <= 0 || pageCount_ == 0) {
        return;
    }
    switch (pan.state()) {
        case ui::GestureRecognizer::State::Began:
            dragStart_ = position_;
            break;
        case ui::GestureRecognizer::State::Changed:
            // Dragging left (a negative translation) raises the position; a drag of one card width
            // moves one slot.
            position_ = dragStart_ - pan.translationInView(this).x / step;
            layoutCards();
            break;
        case ui::GestureRecognizer::State::Ended:
        case ui::GestureRecognizer::State::Cancelled: {
            const double moved = position_ - dragStart_;
            const long long from = std::llround(dragStart_);
            // A finished or cancelled drag moves at most one page from where it began, and only if
            // it went past kPageThreshold of a card width; otherwise the card snaps back.
            settle(moved > kPageThreshold ? from + 1 : moved < -kPageThreshold ? from - 1 : from);
            break;
        }
        default:
            break;
    }
}

void CardCarousel::cardTapped(ui::GestureRecognizer& tap) {
    const auto view = tap.view();
    for (const auto& [slot, card] : cards_) {
        // Only a card shown at present reports a tap, with the page of its slot.
        if (card == view) {
            if (auto d = delegate()) {
                d->didSelectCard(*this, card, indexAt(slot));
            }
            return;
        }
    }
}

}  // namespace svc
