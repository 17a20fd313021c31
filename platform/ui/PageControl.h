#pragma once

#include <optional>

#include "platform/ui/Control.h"

namespace ui {

// Dots for the pages of a pager, the current one marked. A tap on the left half goes one page
// back, on the right half one page on, and sends ValueChanged.
class PageControl : public Control {
  protected:
    explicit PageControl(Rect frame = {}) : Control(frame) {}

  public:
    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int pages);
    int currentPage() const { return current_; }
    // Clamped to the pages; sends nothing.
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return hidesForSingle_; }
    void setHidesForSinglePage(bool hides) { hidesForSingle_ = hides; }
    // Whether the dots show (not with a single page when hidesForSinglePage, nor with none).
    bool showsDots() const { return pages_ > (hidesForSingle_ ? 1 : 0); }
    const std::optional<Color>& pageIndicatorTintColor() const { return dotTint_; }
    void setPageIndicatorTintColor(std::optional<Color> color) { dotTint_ = color; }
    const std::optional<Color>& currentPageIndicatorTintColor() const { return currentTint_; }
    void setCurrentPageIndicatorTintColor(std::optional<Color> color) { currentTint_ = color; }
    // The size the dots need for `pages` pages.
    static Size sizeForNumberOfPages(int pages);

    void endTracking(const Touch& touch) override;
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  private:
    int pages_ = 0;
    int current_ = 0;
    bool hidesForSingle_ = false;
    std::optional<Color> dotTint_;
    std::optional<Color> currentTint_;
};

}  // namespace ui
