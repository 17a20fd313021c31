#pragma once

#include <cstddef>
#include <memory>

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

// The stretchy background of a scroll view's header (UIScrollView+PullBig.h sets it up): it sits
// behind everything in the scroll view, holds the big view, and grows when the list is pulled
// down beyond its top so that the picture's top follows the top of the visible area while its
// bottom stays put.
//
// Its first layout places it and the header above the content (the scroll view's top inset
// grows by the header's height H, whose top T is then the threshold of the stretch) and scrolls
// the header fully into view. Pulled p points beyond T, it is scaled by (H + p) / H about its
// centre and moved up p / 2; otherwise it is untransformed. Later changes of the header's size
// are not followed.
class PullBigEffectView : public ui::View {
  protected:
    explicit PullBigEffectView(ui::Rect frame = {}) : ui::View(frame) {}

  public:
    ~PullBigEffectView() override;

    // The scroll view's content inset as the first layout set it.
    const ui::EdgeInsets& contentInset() const { return contentInset_; }
    // True until the first layout; offsets are ignored meanwhile.
    bool isfirstLayoutSubviews() const { return firstLayoutSubviews_; }
    void setFirstLayoutSubviews(bool first) { firstLayoutSubviews_ = first; }
    double headerH() const { return headerH_; }

    // The stretch for a content offset (its vertical part y).
    void animationHandle(ui::Point offset);

    // The view that stretches (held as this view's subview) and the header over it.
    std::shared_ptr<ui::View> bigView() const;
    const std::shared_ptr<ui::View>& headerView() const { return header_; }
    void setViews(const std::shared_ptr<ui::View>& bigView, std::shared_ptr<ui::View> headerView);

    void willMoveToSuperview(ui::View* newSuperview) override;
    void layoutSubviews() override;

  private:
    void stopObserving();
    ui::ScrollView* scrollView() const;

    std::shared_ptr<ui::View> header_;
    ui::EdgeInsets contentInset_;
    bool firstLayoutSubviews_ = true;
    double headerH_ = 0;
    std::weak_ptr<ui::View> observed_;  // the scroll view whose offset is followed
    std::size_t observer_ = 0;
};
