#include "base/CcTapGesture.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "store/Notifications.h"

namespace {

// The body's text view: the last text view among the subviews of the first subview of the
// cell's content view.
std::shared_ptr<ui::TextView> bodyTextView(ui::View* cellView) {
    auto* cell = dynamic_cast<ui::TableViewCell*>(cellView);
    if (!cell || !cell->contentView() || cell->contentView()->subviews().empty()) {
        return nullptr;
    }
    const auto& holder = cell->contentView()->subviews().front();
    std::shared_ptr<ui::TextView> found;
    for (const auto& sub : holder->subviews()) {
        if (auto text = std::dynamic_pointer_cast<ui::TextView>(sub)) {
            found = text;
        }
    }
    return found;
}

}  // namespace

void CcTapGesture::touchesBegan(const ui::Touch& touch) {
    ui::TapGestureRecognizer::touchesBegan(touch);
    if (state() == State::Failed) {
        return;
    }
    const auto textView = bodyTextView(viewPointer());
    if (!textView) {
        return;
    }
    // The finger in the text view's own coordinates (its scrolled content included), then in
    // its text container.
    const ui::Point inView = textView->locationIn(touch);
    const ui::Rect shown = textView->bounds();
    if (!shown.contains(inView)) {
        return;
    }
    const ui::EdgeInsets& inset = textView->textContainerInset();
    const size_t index =
        textView->characterIndexAtPoint({inView.x - inset.left, inView.y - inset.top});
    const ui::AttributedString text = textView->displayedText();
    if (index >= text.length()) {
        return;
    }
    textAttachment_ = text.attachmentAt(index);
    if (textAttachment_ && textAttachment_->image) {
        cImages_ = textAttachment_->image;
        core::NotificationCenter::defaultCenter().post(notifications::kOpenBigImage, cImages_);
    }
}
