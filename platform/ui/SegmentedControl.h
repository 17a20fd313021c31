#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

namespace ui {

// A row of segments, one selected. A tap on another segment selects it and sends ValueChanged;
// setting the selected segment by code sends nothing.
class SegmentedControl : public Control {
  public:
    static constexpr int kNoSegment = -1;

  protected:
    explicit SegmentedControl(std::vector<std::string> items = {}, Rect frame = {});

  public:
    int numberOfSegments() const { return static_cast<int>(segments_.size()); }
    void insertSegmentWithTitle(std::string title, int index, bool animated = false);
    void insertSegmentWithImage(std::shared_ptr<Image> image, int index, bool animated = false);
    void removeSegmentAtIndex(int index, bool animated = false);
    void removeAllSegments();

    void setTitle(std::string title, int segment);
    std::string titleForSegmentAtIndex(int segment) const;
    void setImage(std::shared_ptr<Image> image, int segment);
    std::shared_ptr<Image> imageForSegmentAtIndex(int segment) const;
    void setEnabledForSegment(bool enabled, int segment);
    bool isEnabledForSegmentAtIndex(int segment) const;
    // 0 shares the width out evenly.
    void setWidthForSegment(double width, int segment);
    double widthForSegmentAtIndex(int segment) const;
    // A segment's box in the control's coordinates.
    Rect rectForSegmentAtIndex(int segment) const;
    // The segment under a point, or kNoSegment.
    int segmentAtPoint(Point point) const;

    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool momentary) { momentary_ = momentary; }
    const Color& tintColor() const { return tint_; }
    void setTintColor(const Color& color) { tint_ = color; }

    void endTracking(const Touch& touch) override;
    std::string accessibilityLabel() const override;
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  private:
    struct Segment {
        std::string title;
        std::shared_ptr<Image> image;
        bool enabled = true;
        double width = 0;
    };
    bool valid(int segment) const { return segment >= 0 && segment < numberOfSegments(); }

    std::vector<Segment> segments_;
    int selected_ = kNoSegment;
    bool momentary_ = false;
    Color tint_ = Color::rgb(0, 122, 255);
};

}  // namespace ui
