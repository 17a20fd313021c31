/*
 * Implements a pull-to-refresh header and a load-more footer that live as subviews of a scroll
 * view. When a RefreshComponent is moved into a ScrollView, it registers a content-offset observer
 * and a pan-gesture target and then calls the subclass's attach; when it leaves, it calls detach
 * and removes both. The subclasses turn offset changes and drag ends into Idle, Pulling,
 * Refreshing or NoMoreData, each state showing its own title and pictures, and run the refreshing
 * callback from a timer on the main run loop. The free functions find the first header or footer
 * among the scroll view's direct subviews, or replace it.
 */
#include "platform/services/Refresh.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

#include "platform/core/Clock.h"
#include "platform/core/Weak.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace svc {

namespace {

// With n pictures, the animation loops every n tenths of a second: 8 pictures take 0.8 s.
constexpr double kFrameDuration = 0.1;  // seconds a picture of the animation shows

// Returned by reference for a state without pictures, so images() never hands out a reference to a
// temporary.
const std::vector<std::shared_ptr<ui::Image>> kNoImages;

// Formats hours and minutes in local time; "HH:MM" plus its terminator fits the 8-byte buffer.
// Fractions of a second are cut off.
std::string clockTime(double wallSeconds) {
    const std::time_t t = static_cast<std::time_t>(wallSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

// Returns the first direct subview of type T or a subclass of it, or null; deeper descendants are
// not searched.
template <typename T>
std::shared_ptr<T> findIn(const ui::ScrollView& scrollView) {
    for (const auto& sub : scrollView.subviews()) {
        if (auto found = std::dynamic_pointer_cast<T>(sub)) {
            return found;
        }
    }
    return nullptr;
}

template <typename T>
void replaceIn(ui::ScrollView& scrollView, std::shared_ptr<T> component) {
    // Only the first component found is removed. Passing the component already shown leaves it in
    // place, and passing null only removes the old one.
    if (auto old = findIn<T>(scrollView); old && old != component) {
        old->removeFromSuperview();
    }
    // The superview check keeps a component that is already in this scroll view from being added a
    // second time.
    if (component && component->superviewPointer() != &scrollView) {
        scrollView.addSubview(component);
    }
}

}  // namespace

// ---- RefreshComponent ----

RefreshComponent::RefreshComponent(double height, Callback refreshing)
    : ui::View({0, 0, 0, height}),
      height_(height),
      callback_(std::move(refreshing)),
      gifView_(ui::make<ui::ImageView>()),
      stateLabel_(ui::make<ui::Label>()) {
    // The frame starts with zero width; placeAt widens it to the scroll view's width on attach and
    // on each offset change.
    gifView_->setContentMode(ui::ContentMode::Center);
    stateLabel_->setFont(ui::Font::boldSystem(14));
    stateLabel_->setTextColor(ui::Color::rgb(90, 90, 90));
    stateLabel_->setTextAlignment(ui::TextAlignment::Center);
    addSubview(gifView_);
    addSubview(stateLabel_);
}

RefreshComponent::~RefreshComponent() = default;

// prepare runs here rather than in the constructor, because a virtual call from the base
// constructor would not reach the header's or footer's override.
void RefreshComponent::didMake() {
    ui::View::didMake();
    prepare();
    showState();
}

void RefreshComponent::prepare() {}

void RefreshComponent::setImages(std::vector<std::shared_ptr<ui::Image>> images,
                                 RefreshState state) {
    // Setting pictures or a title for any state refreshes the display at once, even when that
    // state is not the current one.
    images_[state] = std::move(images);
    showState();
}

const std::vector<std::shared_ptr<ui::Image>>& RefreshComponent::images(RefreshState state) const {
    auto it = images_.find(state);
    return it == images_.end() ? kNoImages : it->second;
}

void RefreshComponent::setTitle(std::string title, RefreshState state) {
    titles_[state] = std::move(title);
    showState();
}

std::string RefreshComponent::title(RefreshState state) const {
    auto it = titles_.find(state);
    return it == titles_.end() ? std::string() : it->second;
}

void RefreshComponent::setState(RefreshState state) {
    // Setting the current state again does nothing, so its animation is not restarted.
    if (state != state_) {
        state_ = state;
        showState();
    }
}

void RefreshComponent::setPullingPercent(double percent) {
    pullingPercent_ = percent;
    // Only the idle display depends on the percentage; in other states the value is just stored.
    if (state_ == RefreshState::Idle) {
        showState();
    }
}

void RefreshComponent::showState() {
    stateLabel_->setText(title(state_));
    const auto& frames = images(state_);
    gifView_->setHidden(frames.empty());
    gifView_->stopAnimating();
    if (frames.empty()) {
        gifView_->setAnimationImages({});
        gifView_->setImage(nullptr);
        return;
    }
    if (state_ == RefreshState::Idle) {
        // The idle pictures follow the pull.
        const auto last = static_cast<double>(frames.size() - 1);
        const auto index =
            static_cast<size_t>(std::clamp(pullingPercent_ * frames.size(), 0.0, last));
        gifView_->setAnimationImages({});
        gifView_->setImage(frames[index]);
        return;
    }
    // Every state other than Idle loops all of its pictures, showing the first before the
    // animation starts.
    gifView_->setImage(frames.front());
    gifView_->setAnimationImages(frames);
    gifView_->setAnimationDuration(kFrameDuration * frames.size());
    gifView_->startAnimating();
}

void RefreshComponent::runCallback() {
    // The callback runs only while refreshing, so a timer that fires after refreshing has ended
    // does nothing.
    if (isRefreshing() && callback_) {
        auto keep = callback_;  // the callback may replace or remove this control
        keep();
    }
}

void RefreshComponent::placeAt(double y) {
    // Before attach, the component keeps its own width.
    const double width = scrollView_ ? scrollView_->bounds().width() : frame().width();
    setFrame({0, y, width, height_});
}

void RefreshComponent::willMoveToSuperview(ui::View* newSuperview) {
    // A move within the same scroll view keeps the observer and the gesture target. Any other
    // move, including to no superview, undoes what didMoveToSuperview set up.
    if (scrollView_ && newSuperview != scrollView_) {
        scrollView_->removeContentOffsetObserver(observer_);
        scrollView_->panGestureRecognizer()->removeTarget(static_cast<const ui::View*>(this));
        detach(*scrollView_);
        scrollView_ = nullptr;
        observer_ = 0;
    }
}

void RefreshComponent::didMoveToSuperview() {
    auto* scrollView = dynamic_cast<ui::ScrollView*>(superviewPointer());
    // A superview that is not a scroll view leaves the component unattached, with no observer or
    // gesture target.
    if (!scrollView || scrollView == scrollView_) {
        return;
    }
    scrollView_ = scrollView;
    observer_ = scrollView->addContentOffsetObserver(
        core::weakCallback(this, &RefreshComponent::offsetDidChange));
    // Added after the scroll view's own handling, so the list has begun to settle by then.
    scrollView->panGestureRecognizer()->addTarget(
        std::static_pointer_cast<const void>(shared_from_this()),
        [this, scrollView](ui::GestureRecognizer& pan) {
            using S = ui::GestureRecognizer::State;
            // Began goes to dragDidBegin, while Ended and Cancelled go to dragDidEnd; other states
            // such as Changed are ignored.
            if (pan.state() == S::Began) {
                dragDidBegin(*scrollView);
            } else if (pan.state() == S::Ended || pan.state() == S::Cancelled) {
                dragDidEnd(*scrollView);
            }
        });
    // attach runs after the observer and target are in place, so a refresh begun from attach
    // already tracks offset changes.
    attach(*scrollView);
}

// The base layout stacks the label and the pictures over the whole bounds.
void RefreshComponent::layoutSubviews() {
    const ui::Rect b = bounds();
    stateLabel_->setFrame({0, 0, b.width(), b.height()});
    gifView_->setFrame({0, 0, b.width(), b.height()});
}

// ---- RefreshHeader ----

RefreshHeader::RefreshHeader(Callback refreshing)
    : RefreshComponent(kHeight, std::move(refreshing)), timeLabel_(ui::make<ui::Label>()) {
    timeLabel_->setFont(ui::Font::boldSystem(14));
    timeLabel_->setTextColor(ui::Color::rgb(90, 90, 90));
    timeLabel_->setTextAlignment(ui::TextAlignment::Center);
    // This text stays until the first endRefreshing that ends a running refresh writes the update
    // time.
    timeLabel_->setText("最后更新：无记录");
    addSubview(timeLabel_);
}

void RefreshHeader::prepare() {
    RefreshComponent::prepare();
    // Only the header has a Pulling title; the footer goes from Idle straight to Refreshing.
    setTitle("下拉可以刷新", RefreshState::Idle);
    setTitle("松开立即刷新", RefreshState::Pulling);
    setTitle("正在刷新...", RefreshState::Refreshing);
}

void RefreshHeader::layoutSubviews() {
    const ui::Rect b = bounds();
    // With the time label shown, the state label takes the top half and the time label the bottom
    // half. With either label shown, a width of 375 gives the pictures a 127.5-wide area, centred
    // within it.
    const bool labels = !stateLabel()->isHidden() || !timeLabel_->isHidden();
    const double half = b.height() / 2;
    if (!timeLabel_->isHidden()) {
        stateLabel()->setFrame({0, 0, b.width(), half});
        timeLabel_->setFrame({0, half, b.width(), half});
    } else {
        stateLabel()->setFrame({0, 0, b.width(), b.height()});
    }
    // The pictures sit left of the texts, or in the middle without them.
    gifView()->setFrame(labels ? ui::Rect{0, 0, b.width() / 2 - 60, b.height()}
                               : ui::Rect{0, 0, b.width(), b.height()});
}

void RefreshHeader::attach(ui::ScrollView& scrollView) {
    // The header sits just above the content, at y = -kHeight.
    placeAt(-kHeight);
    scrollView.setAlwaysBounceVertical(true);
    // A beginRefreshing asked for before attach is replayed now, starting from Idle.
    if (beginWhenAttached_) {
        beginWhenAttached_ = false;
        setState(RefreshState::Idle);
        beginRefreshing();
    }
}

void RefreshHeader::detach(ui::ScrollView& scrollView) {
    // Cancelling the timer keeps the callback from running after the header leaves, and the top
    // inset it added is given back.
    pending_.cancel();
    restoreInset(scrollView);
}

void RefreshHeader::restoreInset(ui::ScrollView& scrollView) {
    // The flag makes a second restore harmless: only an inset this header added is taken away.
    if (!insetAdded_) {
        return;
    }
    insetAdded_ = false;
    auto inset = scrollView.contentInset();
    inset.top -= kHeight;
    scrollView.setContentInset(inset);
}

void RefreshHeader::offsetDidChange(ui::ScrollView& scrollView) {
    placeAt(-kHeight);
    if (isRefreshing()) {
        return;
    }
    // pulled is how far the content has been dragged past its resting top. With a top inset of 64
    // and an offset of -124, pulled = -64 - (-124) = 60.
    const double top = -scrollView.contentInset().top;
    const double pulled = top - scrollView.contentOffset().y;
    if (pulled <= 0) {
        setPullingPercent(0);
        if (state() == RefreshState::Pulling) {
            setState(RefreshState::Idle);
        }
        return;
    }
    setPullingPercent(pulled / kHeight);
    if (scrollView.isDragging()) {
        // Only a dragging finger moves between Idle and Pulling. After the finger lets go, the
        // state stays until pulled drops to 0 or below.
        if (state() == RefreshState::Idle && pulled >= kHeight) {
            setState(RefreshState::Pulling);
        } else if (state() == RefreshState::Pulling && pulled < kHeight) {
            setState(RefreshState::Idle);
        }
    }
}

void RefreshHeader::dragDidEnd(ui::ScrollView& scrollView) {
    (void)scrollView;
    if (state() == RefreshState::Pulling) {
        beginRefreshing();  // let go while pulled far enough
    }
}

void RefreshHeader::beginRefreshing() {
    if (isRefreshing()) {
        return;
    }
    auto* scroll = scrollView();
    if (!scroll) {
        // With no scroll view yet, the request is remembered and attach replays it.
        beginWhenAttached_ = true;
        return;
    }
    setPullingPercent(1);
    setState(RefreshState::Refreshing);
    // The top inset grows once per refresh, so the list rests with the header open.
    if (!insetAdded_) {
        insetAdded_ = true;
        auto inset = scroll->contentInset();
        inset.top += kHeight;
        scroll->setContentInset(inset);
    }
    // Open the header, then refresh (as a pull does once the content has settled).
    scroll->setContentOffset({scroll->contentOffset().x, -scroll->contentInset().top}, true);
    // The callback runs after the opening animation's duration. endRefreshing or detach cancels
    // it.
    pending_ = core::ScopedTimer(core::RunLoop::main().schedule(
        ui::ScrollView::kAnimationDuration, core::weakCallback(this, &RefreshHeader::runCallback),
        core::RunLoop::TimerKind::Animation));
}

void RefreshHeader::endRefreshing() {
    // This also drops a begin that was waiting for attach.
    beginWhenAttached_ = false;
    pending_.cancel();
    if (!isRefreshing()) {
        return;
    }
    setPullingPercent(0);
    setState(RefreshState::Idle);
    // Only a refresh that actually ran updates the time.
    timeLabel_->setText("最后更新：" + clockTime(core::Clock::shared()->wallTime()));
    if (auto* scroll = scrollView()) {
        restoreInset(*scroll);
        const double top = -scroll->contentInset().top;
        // Scrolls back only when the content is pulled past its top and no finger is holding it.
        if (scroll->contentOffset().y < top && !scroll->isDragging()) {
            scroll->setContentOffset({scroll->contentOffset().x, top}, true);
        }
    }
}

// ---- RefreshFooter ----

RefreshFooter::RefreshFooter(Callback refreshing)
    : RefreshComponent(kHeight, std::move(refreshing)) {}

void RefreshFooter::prepare() {
    RefreshComponent::prepare();
    // There is no Pulling title: the footer goes straight from Idle to Refreshing.
    setTitle("上拉加载更多", RefreshState::Idle);
    setTitle("正在加载...", RefreshState::Refreshing);
    setTitle("没有更多了", RefreshState::NoMoreData);
}

void RefreshFooter::setRefreshingTitleHidden(bool hidden) {
    refreshingTitleHidden_ = hidden;
    showState();
}

void RefreshFooter::showState() {
    RefreshComponent::showState();
    // Only the text is hidden while refreshing; the pictures still show.
    if (refreshingTitleHidden_ && isRefreshing()) {
        stateLabel()->setText("");
    }
}

void RefreshFooter::setInsetAdded(bool added) {
    auto* scroll = scrollView();
    // Without a scroll view the flag stays unchanged, so attach later applies the inset that
    // matches the hidden state.
    if (!scroll || added == insetAdded_) {
        return;
    }
    insetAdded_ = added;
    auto inset = scroll->contentInset();
    // kHeight is added to or taken from the bottom inset, and the flag keeps it from being counted
    // twice.
    inset.bottom += added ? kHeight : -kHeight;
    scroll->setContentInset(inset);
}

void RefreshFooter::setHidden(bool hidden) {
    RefreshComponent::setHidden(hidden);
    // A hidden footer gives back its space at the bottom.
    setInsetAdded(!hidden);
}

void RefreshFooter::attach(ui::ScrollView& scrollView) {
    // The footer sits right below the content, at y equal to the content height.
    placeAt(scrollView.contentSize().height);
    scrollView.setAlwaysBounceVertical(true);
    setInsetAdded(!isHidden());
    // This is the starting point for telling which way later scrolls move.
    lastOffsetY_ = scrollView.contentOffset().y;
}

void RefreshFooter::detach(ui::ScrollView& scrollView) {
    (void)scrollView;
    pending_.cancel();
    setInsetAdded(false);
}

void RefreshFooter::offsetDidChange(ui::ScrollView& scrollView) {
    placeAt(scrollView.contentSize().height);
    noteDrag(scrollView);
    const double y = scrollView.contentOffset().y;
    // std::exchange stores this offset for the next call and returns the previous one.
    const double lastY = std::exchange(lastOffsetY_, y);
    // Only an idle, automatic, visible footer starts by itself; Refreshing and NoMoreData stay as
    // they are.
    if (state() != RefreshState::Idle || !automatic_ || isHidden()) {
        return;
    }
    const auto inset = scrollView.contentInset();
    const double contentHeight = scrollView.contentSize().height;
    // Scrolling down until the whole footer shows.
    if (inset.top + contentHeight > scrollView.bounds().height() && y > lastY &&
        y >= contentHeight + inset.bottom - scrollView.bounds().height()) {
        // Example: with content 1000 tall, a bottom inset of 44 and a view 600 tall, loading
        // starts once y reaches 444 while moving down. This applies only when the content plus the
        // top inset is taller than the view.
        beginAutomatically(scrollView);
    }
}

void RefreshFooter::dragDidBegin(ui::ScrollView& scrollView) {
    noteDrag(scrollView);
}

void RefreshFooter::noteDrag(const ui::ScrollView& scrollView) {
    // A new drag is noticed on its first dragging offset or on Began, and it gives back the one
    // start allowed per drag.
    if (scrollView.isDragging() && !inDrag_) {
        inDrag_ = true;
        startedThisDrag_ = false;
    }
}

void RefreshFooter::dragDidEnd(ui::ScrollView& scrollView) {
    inDrag_ = false;
    if (state() != RefreshState::Idle || !automatic_ || isHidden()) {
        return;
    }
    // A list shorter than its view, pushed up and let go.
    const auto inset = scrollView.contentInset();
    // A list this short never meets the scroll-down test in offsetDidChange, so letting go while
    // it is pushed above its top starts loading instead.
    if (inset.top + scrollView.contentSize().height <= scrollView.bounds().height() &&
        scrollView.contentOffset().y > -inset.top) {
        beginAutomatically(scrollView);
    }
}

void RefreshFooter::beginAutomatically(const ui::ScrollView& scrollView) {
    // While a finger, or the deceleration it left behind, drives the scroll, only one start per
    // drag is allowed: std::exchange marks the start and a second call returns. Scrolls that no
    // finger drives are not limited.
    const bool byFinger = inDrag_ || scrollView.isDecelerating();
    if (byFinger && std::exchange(startedThisDrag_, true)) {
        return;
    }
    beginRefreshing();
}

void RefreshFooter::beginRefreshing() {
    // A footer in NoMoreData ignores requests until resetNoMoreData.
    if (isRefreshing() || state() == RefreshState::NoMoreData) {
        return;
    }
    setState(RefreshState::Refreshing);
    // The zero-delay timer runs the callback on a later turn of the main loop, after the caller
    // has returned.
    pending_ = core::ScopedTimer(
        core::RunLoop::main().schedule(0, core::weakCallback(this, &RefreshFooter::runCallback)));
}

void RefreshFooter::endRefreshing() {
    // Cancels a callback that has not run yet; a NoMoreData state is left as it is.
    pending_.cancel();
    if (isRefreshing()) {
        setState(RefreshState::Idle);
    }
}

void RefreshFooter::endRefreshingWithNoMoreData() {
    pending_.cancel();
    // Switches to NoMoreData from any state, refreshing or not.
    setState(RefreshState::NoMoreData);
}

void RefreshFooter::resetNoMoreData() {
    if (state() == RefreshState::NoMoreData) {
        setState(RefreshState::Idle);
    }
}

// ---- attaching ----

void setRefreshHeader(ui::ScrollView& scrollView, std::shared_ptr<RefreshHeader> header) {
    // Passing null removes the current header.
    replaceIn(scrollView, std::move(header));
}

std::shared_ptr<RefreshHeader> refreshHeader(const ui::ScrollView& scrollView) {
    return findIn<RefreshHeader>(scrollView);
}

void setRefreshFooter(ui::ScrollView& scrollView, std::shared_ptr<RefreshFooter> footer) {
    replaceIn(scrollView, std::move(footer));
}

std::shared_ptr<RefreshFooter> refreshFooter(const ui::ScrollView& scrollView) {
    return findIn<RefreshFooter>(scrollView);
}

// Ends both the header and the footer; each call does nothing for a component that is not
// refreshing.
void endRefreshing(const ui::ScrollView& scrollView) {
    if (auto header = refreshHeader(scrollView)) {
        header->endRefreshing();
    }
    if (auto footer = refreshFooter(scrollView)) {
        footer->endRefreshing();
    }
}

}  // namespace svc
