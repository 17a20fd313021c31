#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"

namespace svc {

class BannerCarousel;

// Hears of taps on the banner's pictures. Held weakly.
class BannerCarouselDelegate {
  public:
    virtual ~BannerCarouselDelegate() = default;
    virtual void cycleScrollViewDidSelectItemAtIndex(BannerCarousel& carousel, int index) = 0;
};

// A banner of pictures loaded by address (through the image cache), one page each, paged by a
// swipe and, when an interval is set, turned to the next page by itself (after the last, back
// to the first); a drag holds the turning until the finger lifts. A page control under the
// pictures marks the page unless switched off; a tap on a picture tells the delegate its index.
// The screen text reads `banner N/M "LABEL"` for the page shown; a tap on "banner" or on the
// label is a tap on that page.
//
//     auto banner = ui::make<svc::BannerCarousel>(frame, "placeholder");
//     banner->setShowPageControl(false);
//     banner->setAutoScrollTimeInterval(5);
//     banner->setDelegate(weak_from_this());
//     banner->setImageURLStrings(addresses);
class BannerCarousel : public ui::View, public ui::ScrollViewDelegate {
  protected:
    // `placeholderName`: the named picture a page shows until its own arrives (none: nothing).
    explicit BannerCarousel(ui::Rect frame, std::string placeholderName = {});
    void didMake() override;

  public:
    // The pages, one per address, in order; the first page shows.
    void setImageURLStrings(std::vector<std::string> urls);
    const std::vector<std::string>& imageURLStrings() const { return urls_; }
    // What each page is called, for people who cannot see it (and the screen text); by index.
    void setPageLabels(std::vector<std::string> labels);

    bool showPageControl() const { return showPageControl_; }
    void setShowPageControl(bool show);
    // Seconds between turns; 0 switches the turning off (the default).
    double autoScrollTimeInterval() const { return interval_; }
    void setAutoScrollTimeInterval(double seconds);

    std::shared_ptr<BannerCarouselDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<BannerCarouselDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The page shown (0 without pages).
    int currentIndex() const;
    void scrollToIndex(int index, bool animated);

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::PageControl>& pageControl() const { return pageControl_; }
    const std::vector<std::shared_ptr<ui::ImageView>>& pages() const { return pages_; }

    void setFrame(const ui::Rect& frame) override;
    void describe(ui::ScreenWriter& out, const ui::ScreenPlace& at) const override;

    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

  private:
    void layoutPages();
    void restartTimer();
    void turn();
    void tapped();

    std::string placeholderName_;
    std::vector<std::string> urls_;
    std::vector<std::shared_ptr<ui::ImageView>> pages_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::PageControl> pageControl_;
    bool showPageControl_ = true;
    double interval_ = 0;
    core::ScopedTimer timer_;
    std::weak_ptr<BannerCarouselDelegate> delegate_;
};

}  // namespace svc
