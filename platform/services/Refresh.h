#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/ui/View.h"

namespace ui {
class Image;
class ImageView;
class Label;
class ScrollView;
}  // namespace ui

namespace svc {

enum class RefreshState { Idle, Pulling, Refreshing, NoMoreData };

// The pull-to-refresh control of tables and collections: a strip attached to an edge of a scroll
// view (setRefreshHeader / setRefreshFooter) that runs its refreshing callback when a person
// pulls, or when beginRefreshing() is called, and shows its state with a title and an
// animation of per-state pictures. The list ends it with endRefreshing().
//
// Make one with ui::make<T>(callback): once made it runs prepare(), where subclasses set their
// pictures and hide what they do not show (calling the base's prepare() first). A subclass
// takes the callback in its constructor (`using RefreshHeader::RefreshHeader;`).
class RefreshComponent : public ui::View {
  public:
    using Callback = std::function<void()>;

    ~RefreshComponent() override;

    void setRefreshingCallback(Callback callback) { callback_ = std::move(callback); }
    RefreshState state() const { return state_; }
    bool isRefreshing() const { return state_ == RefreshState::Refreshing; }
    virtual void beginRefreshing() = 0;
    virtual void endRefreshing() = 0;

    // The pictures shown in a state: while pulling and refreshing they cycle; while idle the
    // header shows the one that matches how far it is pulled. A state without pictures shows
    // none.
    void setImages(std::vector<std::shared_ptr<ui::Image>> images, RefreshState state);
    const std::vector<std::shared_ptr<ui::Image>>& images(RefreshState state) const;
    void setTitle(std::string title, RefreshState state);
    std::string title(RefreshState state) const;

    const std::shared_ptr<ui::ImageView>& gifView() const { return gifView_; }
    const std::shared_ptr<ui::Label>& stateLabel() const { return stateLabel_; }
    // How far the header is pulled, as a share of its height (0 when not pulled).
    double pullingPercent() const { return pullingPercent_; }
    // The scroll view it is attached to, or none.
    ui::ScrollView* scrollView() const { return scrollView_; }

    void willMoveToSuperview(ui::View* newSuperview) override;
    void didMoveToSuperview() override;
    void layoutSubviews() override;

  protected:
    RefreshComponent(double height, Callback refreshing);
    void didMake() override;
    // Default titles; subclasses add their own settings after calling it.
    virtual void prepare();
    virtual void attach(ui::ScrollView& scrollView) = 0;
    virtual void detach(ui::ScrollView& scrollView) = 0;
    virtual void offsetDidChange(ui::ScrollView& scrollView) = 0;
    // A finger began to drag the list.
    virtual void dragDidBegin(ui::ScrollView&) {}
    // The finger that dragged the list lifted (or the drag was cancelled).
    virtual void dragDidEnd(ui::ScrollView& scrollView) = 0;

    void setState(RefreshState state);
    void setPullingPercent(double percent);
    // The refreshing callback, if the control is still refreshing by then.
    void runCallback();
    void placeAt(double y);
    virtual void showState();

    core::ScopedTimer pending_;

  private:
    double height_;
    Callback callback_;
    RefreshState state_ = RefreshState::Idle;
    double pullingPercent_ = 0;
    ui::ScrollView* scrollView_ = nullptr;
    size_t observer_ = 0;
    std::map<RefreshState, std::vector<std::shared_ptr<ui::Image>>> images_;
    std::map<RefreshState, std::string> titles_;
    std::shared_ptr<ui::ImageView> gifView_;
    std::shared_ptr<ui::Label> stateLabel_;
};

// The pull-down control above a list's content. Pulled down its own height or more and let go,
// it stays open (the scroll view's top inset grows by its height while it refreshes) and runs
// the callback once the content has moved there.
class RefreshHeader : public RefreshComponent {
  public:
    static constexpr double kHeight = 54;

  protected:
    explicit RefreshHeader(Callback refreshing = {});

  public:
    void beginRefreshing() override;
    void endRefreshing() override;
    // "最后更新：HH:mm" after the first refresh ended, else "最后更新：无记录".
    const std::shared_ptr<ui::Label>& lastUpdatedTimeLabel() const { return timeLabel_; }

  protected:
    void prepare() override;
    void attach(ui::ScrollView& scrollView) override;
    void detach(ui::ScrollView& scrollView) override;
    void offsetDidChange(ui::ScrollView& scrollView) override;
    void dragDidEnd(ui::ScrollView& scrollView) override;
    void layoutSubviews() override;

  private:
    void restoreInset(ui::ScrollView& scrollView);
    std::shared_ptr<ui::Label> timeLabel_;
    bool insetAdded_ = false;
    bool beginWhenAttached_ = false;
};

// The pull-up control below a list's content that starts refreshing by itself when a person
// scrolls the list to its end (content shorter than the list: when the list is pushed up and let
// go). Its height is added to the scroll view's bottom inset while it is shown.
//
// It starts at most once per drag (the drag and the deceleration after it): lists end the
// refreshing as soon as their request is out, and every later step of the same swipe would
// otherwise ask for another page. Scrolling from code starts it whenever it reaches the end.
class RefreshFooter : public RefreshComponent {
  public:
    static constexpr double kHeight = 44;

  protected:
    explicit RefreshFooter(Callback refreshing = {});

  public:
    void beginRefreshing() override;
    void endRefreshing() override;
    // No more pages: it stays at rest until resetNoMoreData().
    void endRefreshingWithNoMoreData();
    void resetNoMoreData();

    bool automaticallyRefresh() const { return automatic_; }
    void setAutomaticallyRefresh(bool automatic) { automatic_ = automatic; }
    bool refreshingTitleHidden() const { return refreshingTitleHidden_; }
    void setRefreshingTitleHidden(bool hidden);
    void setHidden(bool hidden) override;

  protected:
    void prepare() override;
    void attach(ui::ScrollView& scrollView) override;
    void detach(ui::ScrollView& scrollView) override;
    void offsetDidChange(ui::ScrollView& scrollView) override;
    void dragDidBegin(ui::ScrollView& scrollView) override;
    void dragDidEnd(ui::ScrollView& scrollView) override;
    void showState() override;

  private:
    void setInsetAdded(bool added);
    // A drag has begun when the scroll view first reports one (its own pan handling moves the
    // content before this control hears of the pan).
    void noteDrag(const ui::ScrollView& scrollView);
    // Begins, unless the drag (or its deceleration) that moved the list already began it.
    void beginAutomatically(const ui::ScrollView& scrollView);
    bool automatic_ = true;
    bool refreshingTitleHidden_ = false;
    bool insetAdded_ = false;
    double lastOffsetY_ = 0;
    bool inDrag_ = false;
    bool startedThisDrag_ = false;
};

// A scroll view's header and footer, one of each: setting one replaces the one before, none
// removes it.
void setRefreshHeader(ui::ScrollView& scrollView, std::shared_ptr<RefreshHeader> header);
std::shared_ptr<RefreshHeader> refreshHeader(const ui::ScrollView& scrollView);
void setRefreshFooter(ui::ScrollView& scrollView, std::shared_ptr<RefreshFooter> footer);
std::shared_ptr<RefreshFooter> refreshFooter(const ui::ScrollView& scrollView);
// Ends the refreshing of whichever header and footer the scroll view has.
void endRefreshing(const ui::ScrollView& scrollView);

}  // namespace svc
