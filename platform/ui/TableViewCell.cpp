/*
 * Implements a table row view and a section header/footer view. The cell wraps a content view and
 * adds optional pieces: text, detail and image views made on first request, an accessory, a
 * background view, and an editing control and delete button that only TableView shows and hides
 * through friend access. Methods that change which pieces exist call layoutSubviews directly, so
 * frames are current as soon as they return. layoutSubviews reserves the left edge for the editing
 * control and the right edge for the accessory or delete button, then places the image and labels
 * inside the content view by style. The header/footer view keeps one gray label inset 15 points
 * inside its frame.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>

#include "platform/core/Text.h"
#include "platform/ui/ScreenDescription.h"

namespace ui {

// Starts as a screen-wide row 44 points high, and the content view gets the same frame until
// layout narrows it.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, Screen::size().width, 44}),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(ui::make<View>(Rect{0, 0, Screen::size().width, 44})) {
    setBackgroundColor(Color::white());
    addSubview(contentView_);
}

// Made once inside the content view and laid out at once, so the returned label already has its
// frame.
const std::shared_ptr<Label>& TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = ui::make<Label>();
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
        layoutSubviews();
    }
    return textLabel_;
}

// Returns nullptr for the Default style, so callers must check. Otherwise the label is made once:
// 12-point for Subtitle and 17-point otherwise, and gray and right-aligned for Value1. Value1
// shares the text label's full-width frame, so the detail sits at the line's right end.
std::shared_ptr<Label> TableViewCell::detailTextLabel() {
    if (style_ == TableViewCellStyle::Default) {
        return nullptr;
    }
    if (!detailTextLabel_) {
        detailTextLabel_ = ui::make<Label>();
        detailTextLabel_->setFont(Font::system(style_ == TableViewCellStyle::Subtitle ? 12 : 17));
        detailTextLabel_->setTextColor(style_ == TableViewCellStyle::Value1 ? Color::gray()
                                                                            : Color::black());
        if (style_ == TableViewCellStyle::Value1) {
            detailTextLabel_->setTextAlignment(TextAlignment::Right);
        }
        contentView_->addSubview(detailTextLabel_);
        layoutSubviews();
    }
    return detailTextLabel_;
}

// Inserted at index 0, behind views already in the content view; it only gets a frame once it
// holds an image.
const std::shared_ptr<ImageView>& TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = ui::make<ImageView>();
        contentView_->insertSubview(imageView_, 0);
        layoutSubviews();
    }
    return imageView_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    accessoryType_ = type;
    layoutSubviews();
}

// A direct subview of the cell, outside the shrinking content view; nullptr removes it and falls
// back to the accessory type's width.
void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
    if (accessoryView_) {
        accessoryView_->removeFromSuperview();
    }
    accessoryView_ = std::move(view);
    if (accessoryView_) {
        addSubview(accessoryView_);
    }
    layoutSubviews();
}

// Inserted at index 0 of the cell, beneath the content view, and stretched to the bounds in
// layoutSubviews.
void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) {
        backgroundView_->removeFromSuperview();
    }
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        insertSubview(backgroundView_, 0);
    }
    layoutSubviews();
}

// Only records the flag; nothing is redrawn here, so overrides must show the state.
void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
}

// Leaving editing mode also drops the editing control and any delete button.
void TableViewCell::setEditing(bool editing, bool) {
    editing_ = editing;
    if (!editing) {
        hideEditingControl();
        hideDeleteConfirmation();
    }
    layoutSubviews();
}

// Replaces any earlier control with a 38-point, full-height button at the cell's left edge;
// layoutSubviews shifts the content view right by that width.
void TableViewCell::showEditingControl(std::function<void()> action) {
    hideEditingControl();
    editingControl_ = ui::make<Button>(Rect{0, 0, kEditingControlWidth, bounds().height()});
    editingControl_->setImage(Image::named("table-delete-control"));
    editingControl_->addTarget(ControlEvent::TouchUpInside,
                               [action = std::move(action)](Control&) { action(); });
    addSubview(editingControl_);
    layoutSubviews();
}

void TableViewCell::hideEditingControl() {
    if (editingControl_) {
        editingControl_->removeFromSuperview();
        editingControl_.reset();
        layoutSubviews();
    }
}

// Any earlier button is dropped first; the width comes from the title, in layoutSubviews.
void TableViewCell::showDeleteConfirmation(const std::string& title, std::function<void()> action) {
    hideDeleteConfirmation();
    deleteButton_ = ui::make<Button>();
    deleteButton_->setTitle(title);
    deleteButton_->setTitleColor(Color::white());
    deleteButton_->setBackgroundColor(Color::rgb(255, 59, 48));
    deleteButton_->addTarget(ControlEvent::TouchUpInside,
                             [action = std::move(action)](Control&) { action(); });
    addSubview(deleteButton_);
    layoutSubviews();
}

void TableViewCell::hideDeleteConfirmation() {
    if (deleteButton_) {
        deleteButton_->removeFromSuperview();
        deleteButton_.reset();
        layoutSubviews();
    }
}

// Right margin taken from the content view: a custom view's width plus 16 (40 for a 24-wide view),
// else 33 for any built-in type and 0 for None.
double TableViewCell::accessoryWidth() const {
    if (accessoryView_) {
        return accessoryView_->frame().width() + 16;
    }
    return accessoryType_ == TableViewCellAccessoryType::None ? 0 : 33;
}

// Sizes are compared before View::setFrame replaces the frame, so only a resize triggers relayout.
void TableViewCell::setFrame(const Rect& frame) {
    const bool resized = frame.size != this->frame().size;
    View::setFrame(frame);
    if (resized) {
        layoutSubviews();
    }
}

// Example, a 320x44 cell with a checkmark and an editing control: left 38, right 33, content 249
// wide. A delete button whose title fits in 50 is 80 wide at x 240 and raises right to 80, leaving
// 202. The width is floored at 0.
void TableViewCell::layoutSubviews() {
    const Rect b = bounds();
    if (backgroundView_) {
        backgroundView_->setFrame(b);
    }
    const double left = editingControl_ ? kEditingControlWidth : 0;
    double right = accessoryWidth();
    if (deleteButton_) {
        const double w = deleteButton_->sizeThatFits({}).width + 30;
        deleteButton_->setFrame({b.width() - w, 0, w, b.height()});
        right = std::max(right, w);
    }
    if (editingControl_) {
        editingControl_->setFrame({0, 0, kEditingControlWidth, b.height()});
    }
    // Keeps the view's own size, centred vertically, 15 from the right edge: a 24x24 view in
    // 320x44 lands at (281, 10).
    if (accessoryView_) {
        const Size s = accessoryView_->frame().size;
        accessoryView_->setFrame(
            {b.width() - s.width - 15, (b.height() - s.height) / 2, s.width, s.height});
    }
    contentView_->setFrame({left, 0, std::max(0.0, b.width() - left - right), b.height()});

    // Text starts 15 in; an image of positive width pushes it to 15 + width + 15, e.g. 60 for a
    // 30-wide image.
    const Rect c = contentView_->bounds();
    double x = 15;
    if (imageView_ && imageView_->image()) {
        const Size s = imageView_->image()->size();
        imageView_->setFrame({15, (c.height() - s.height) / 2, s.width, s.height});
        x = s.width > 0 ? 15 + s.width + 15 : 15;
    }
    const double width = std::max(0.0, c.width() - x - 15);
    // Subtitle puts a 21-point text line ending at the middle over a 16-point detail line; in a
    // 44-high cell they span 1–22 and 22–38.
    if (style_ == TableViewCellStyle::Subtitle && detailTextLabel_) {
        if (textLabel_) {
            textLabel_->setFrame({x, c.height() / 2 - 21, width, 21});
        }
        detailTextLabel_->setFrame({x, c.height() / 2, width, 16});
    } else if (style_ == TableViewCellStyle::Value2 && detailTextLabel_) {
        if (textLabel_) {
            textLabel_->setFrame({x, 0, width * 0.3, c.height()});
        }
        detailTextLabel_->setFrame({x + width * 0.3 + 6, 0, width * 0.7 - 6, c.height()});
    } else {
        if (textLabel_) {
            textLabel_->setFrame({x, 0, width, c.height()});
        }
        if (detailTextLabel_) {
            detailTextLabel_->setFrame({x, 0, width, c.height()});
        }
    }
}

// Reads the text label without creating it, so a cell that never made one yields an empty string.
std::string TableViewCell::accessibilityLabel() const {
    auto own = View::accessibilityLabel();
    if (!own.empty()) {
        return own;
    }
    return textLabel_ ? textLabel_->text() : std::string();
}

TableViewHeaderFooterView::TableViewHeaderFooterView(std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(ui::make<View>()),
      textLabel_(ui::make<Label>()) {
    textLabel_->setFont(Font::system(14));
    textLabel_->setTextColor(Color::gray());
    addSubview(contentView_);
    contentView_->addSubview(textLabel_);
}

// Sizing happens on each frame change: content fills the bounds and the label is inset 15 per
// side, width floored at 0.
void TableViewHeaderFooterView::setFrame(const Rect& frame) {
    View::setFrame(frame);
    contentView_->setFrame(bounds());
    textLabel_->setFrame({15, 0, std::max(0.0, frame.width() - 30), frame.height()});
}

// Reports the cell as a row with its selection state, only while its place is on screen.
void TableViewCell::describe(ScreenWriter& out, const ScreenPlace& at) const {
    if (at.onScreen()) {
        out.row(*this, at, "row", isSelected());
    }
}

}  // namespace ui
