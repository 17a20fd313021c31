#pragma once

#include <memory>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "store/Notifications.h"

// The recogniser on the post body's table cell that opens its inline pictures. As soon as a
// finger touches (it does not wait for the tap to end) it looks for the text view of the cell
// (the last text view among the subviews of the first subview of the cell's content view); when
// the finger is on a picture of that text, it keeps the picture (cImages) and posts
// "OPENBIGIMAGE" with the picture (a std::shared_ptr<ui::Image>) as the notification's object.
// A touch elsewhere, past the text's end or on a plain character posts nothing. As a tap
// recogniser it also runs its target-actions on a recognised tap.
//
//     cell->addGestureRecognizer(ui::make<CcTapGesture>(core::weakCallback(this,
//     &Detail::openText)));
class CcTapGesture : public ui::TapGestureRecognizer {
  public:
    static constexpr const char* kOpenBigImage = notifications::kOpenBigImage;

  protected:
    // initWithTarget:action: — the action runs on a recognised tap.
    explicit CcTapGesture(Action action = {}) : ui::TapGestureRecognizer(std::move(action)) {}

  public:
    // The picture of the last inline picture found.
    const std::shared_ptr<ui::Image>& cImages() const { return cImages_; }
    const std::shared_ptr<ui::TextAttachment>& textAttachment() const { return textAttachment_; }

    void touchesBegan(const ui::Touch& touch) override;

  private:
    std::shared_ptr<ui::Image> cImages_;
    std::shared_ptr<ui::TextAttachment> textAttachment_;
};
