/*
 * Keeps one image view per address side by side in a paging scroll view, each as wide as the
 * carousel, with a page control over the bottom strip. currentIndex works the page out from the
 * scroll offset, and scrollViewDidScroll keeps the page control in step with it. A repeating
 * main-loop timer turns the pages; a drag cancels it, and the end of the drag restarts it.
 * setImageURLStrings rebuilds the pages, and layoutPages runs again on each frame change.
 */
#include "platform/services/BannerCarousel.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Text.h"
#include "platform/core/Weak.h"
#include "platform/services/ImageCache.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScreenDescription.h"

namespace svc {

namespace {
// Height of the strip along the carousel's bottom edge that the page control covers.
constexpr double kPageControlHeight = 20;
}  // namespace

BannerCarousel::BannerCarousel(ui::Rect frame, std::string placeholderName)
    : ui::View(frame),
      placeholderName_(std::move(placeholderName)),
      scrollView_(ui::make<ui::ScrollView>(ui::Rect{0, 0, frame.width(), frame.height()})),
      pageControl_(ui::make<ui::PageControl>()) {
    setClipsToBounds(true);
    scrollView_->setPagingEnabled(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setScrollsToTop(false);
    pageControl_->setHidesForSinglePage(true);
    // The page control only marks the page and takes no touches of its own.
    pageControl_->setUserInteractionEnabled(false);
    addSubview(scrollView_);
    addSubview(pageControl_);
}

void BannerCarousel::didMake() {
    ui::View::didMake();
    // Set here rather than in the constructor: shared_from_this only works once a shared_ptr owns
    // the carousel, which is after construction.
    scrollView_->setDelegate(std::static_pointer_cast<BannerCarousel>(shared_from_this()));
    auto tap = ui::make<ui::TapGestureRecognizer>();
    // Weak target and callback, so the recognizer does not keep the carousel alive.
    tap->addTarget(weak_from_this(), core::weakCallback(this, &BannerCarousel::tapped));
    addGestureRecognizer(tap);
}

void BannerCarousel::setImageURLStrings(std::vector<std::string> urls) {
    urls_ = std::move(urls);
    for (const auto& page : pages_) {
        ImageCache::shared().cancelImageLoad(page.get());
        page->removeFromSuperview();
    }
    pages_.clear();
    for (const auto& url : urls_) {
        auto page = ui::make<ui::ImageView>();
        page->setContentMode(ui::ContentMode::AspectFill);
        page->setClipsToBounds(true);
        ImageCache::shared().setImage(page, url, placeholderName_);
        scrollView_->addSubview(page);
        pages_.push_back(std::move(page));
    }
    pageControl_->setNumberOfPages(static_cast<int>(pages_.size()));
    layoutPages();
    // Back to the first page with the page control at 0; the restarted timer starts a fresh
    // interval from now.
    scrollView_->setContentOffset({0, 0});
    pageControl_->setCurrentPage(0);
    restartTimer();
}

void BannerCarousel::setPageLabels(std::vector<std::string> labels) {
    for (size_t i = 0; i < pages_.size(); ++i) {
        // Pages past the end of labels get an empty label, and extra labels are ignored. Labels
        // are not kept, so pages made by a later setImageURLStrings have none.
        pages_[i]->setAccessibilityLabel(i < labels.size() ? labels[i] : std::string());
    }
}

void BannerCarousel::setShowPageControl(bool show) {
    showPageControl_ = show;
    pageControl_->setHidden(!show);
}

void BannerCarousel::setAutoScrollTimeInterval(double seconds) {
    // A negative interval becomes 0, which switches the turning off.
    interval_ = std::max(seconds, 0.0);
    restartTimer();
}

int BannerCarousel::currentIndex() const {
    const double width = scrollView_->frame().width();
    if (pages_.empty() || width <= 0) {
        return 0;
    }
    // The nearest page to the offset: offset 500 at width 320 gives 1.5625, rounded to page 2. The
    // clamp keeps an overscroll past either end on the first or last page.
    const auto page = static_cast<long>(std::lround(scrollView_->contentOffset().x / width));
    return static_cast<int>(std::clamp(page, 0L, static_cast<long>(pages_.size()) - 1));
}

void BannerCarousel::scrollToIndex(int index, bool animated) {
    if (pages_.empty()) {
        return;
    }
    index = std::clamp(index, 0, static_cast<int>(pages_.size()) - 1);
    // The offset takes the scroll view's width as the page width, which layoutPages keeps true.
    scrollView_->setContentOffset({index * scrollView_->frame().width(), 0}, animated);
    pageControl_->setCurrentPage(index);
}

void BannerCarousel::setFrame(const ui::Rect& frame) {
    ui::View::setFrame(frame);
    if (scrollView_) {
        layoutPages();
    }
}

void BannerCarousel::layoutPages() {
    const ui::Size size = frame().size;
    scrollView_->setFrame({0, 0, size.width, size.height});
    for (size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->setFrame({static_cast<double>(i) * size.width, 0, size.width, size.height});
    }
    scrollView_->setContentSize({size.width * static_cast<double>(pages_.size()), size.height});
    // The page control spans the full width at the bottom 20 points, and is placed even when
    // hidden.
    pageControl_->setFrame({0, size.height - kPageControlHeight, size.width, kPageControlHeight});
}

void BannerCarousel::restartTimer() {
    timer_.cancel();
    // With one page or none, or an interval of 0, no timer runs; the cancel above still stops any
    // older one.
    if (interval_ > 0 && pages_.size() > 1) {
        timer_ = core::ScopedTimer(core::RunLoop::main().scheduleRepeating(
            interval_, core::weakCallback(this, &BannerCarousel::turn)));
    }
}

void BannerCarousel::turn() {
    // A tick that comes during a drag is skipped, and the next tick tries again.
    if (pages_.size() < 2 || scrollView_->isDragging()) {
        return;
    }
    const int next = (currentIndex() + 1) % static_cast<int>(pages_.size());
    // The wrap from the last page to the first jumps without animation, and other turns animate:
    // with 3 pages, from index 2 next is 0.
    scrollToIndex(next, next != 0);
}

void BannerCarousel::tapped() {
    if (pages_.empty()) {
        return;
    }
    if (auto delegate = delegate_.lock()) {
        // The index is the page shown at the time of the tap, not one found from where the tap
        // landed.
        delegate->cycleScrollViewDidSelectItemAtIndex(*this, currentIndex());
    }
}

void BannerCarousel::scrollViewDidScroll(ui::ScrollView&) {
    pageControl_->setCurrentPage(currentIndex());
}

void BannerCarousel::scrollViewWillBeginDragging(ui::ScrollView&) {
    timer_.cancel();
}

void BannerCarousel::scrollViewDidEndDragging(ui::ScrollView&, bool) {
    restartTimer();
}

void BannerCarousel::describe(ui::ScreenWriter& out, const ui::ScreenPlace& at) const {
    // Off screen or without pages, the carousel is described as a plain container.
    if (!at.onScreen() || pages_.empty()) {
        return out.container(*this, at);
    }
    const int index = currentIndex();
    const auto& page = *pages_[static_cast<size_t>(index)];
    const std::string label = ui::explicitLabel(page);
    std::string line = ui::kindLine("banner", *this) + " " + std::to_string(index + 1) + "/" +
                       std::to_string(pages_.size());
    if (!label.empty()) {
        line += " " + core::quoted(label);
    }
    const std::string name = page.imageName();
    if (!name.empty()) {
        line += " " + ui::picture(name);
    }
    // Registers the label and "banner" as words a tap can name; the tap lands on the carousel,
    // whose recognizer reports the page shown.
    ui::ScreenWriter::aim(out.line(*this, at, std::move(line)), *this, at.visible,
                          {label, "banner"});
}

}  // namespace svc
