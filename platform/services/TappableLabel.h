#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Label.h"

namespace svc {

// A label some of whose text ranges can be tapped (the names in a reply line). The ranges are
// given, and reported back, in UTF-16 units, as the phone counts text:
//
//     auto line = ui::make<svc::TappableLabel>(frame);
//     line->setAttributedText(text);
//     line->setTapRanges({{0, 3}, {7, 2}});
//     line->setTapHandler(core::weakCallback(this, &Cell::nameTapped));  // (text, range)
//
// A tap on a character of a range calls the handler with the range's text and the range; a tap
// elsewhere goes on to the views behind, as a plain label's does. A range that reaches past the
// text is cut to it; an empty one is never tapped. The screen text reads the label as a label,
// and a finger aims at each range by its text.
class TappableLabel : public ui::Label {
  public:
    using Handler = std::function<void(const std::string& text, ui::Range utf16Range)>;

  protected:
    explicit TappableLabel(ui::Rect frame = {});

  public:
    const std::vector<ui::Range>& tapRanges() const { return ranges_; }
    void setTapRanges(std::vector<ui::Range> utf16Ranges) { ranges_ = std::move(utf16Ranges); }
    void setTapHandler(Handler handler) { handler_ = std::move(handler); }

    // The range (in UTF-16 units) under `point` (in the label's coordinates), if any.
    std::optional<ui::Range> tapRangeAt(ui::Point point) const;
    // The text of a range given in UTF-16 units.
    std::string textOf(ui::Range utf16Range) const;

    void touchesBegan(const ui::Touch& touch) override;
    void touchesMoved(const ui::Touch& touch) override;
    void touchesEnded(const ui::Touch& touch) override;
    void touchesCancelled(const ui::Touch& touch) override;
    void describe(ui::ScreenWriter& out, const ui::ScreenPlace& at) const override;

  private:
    // Where the laid-out text starts in the label: centred vertically, as a label draws it.
    double textTop(const ui::TextLayout& layout) const;
    // The box of a range's first line, in the label's coordinates.
    ui::Rect firstLineRect(const ui::TextLayout& layout, ui::Range characters) const;

    std::vector<ui::Range> ranges_;
    Handler handler_;
    std::optional<ui::Range> pressed_;  // the range the finger came down on
};

}  // namespace svc
