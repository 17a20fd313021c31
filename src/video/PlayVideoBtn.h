#pragma once

#include "platform/ui/Button.h"

// A button that draws its picture above its title: the detail header's four actions
// (PlayVideoBtn, a 46-point picture) and the share panel's targets (ShareBtn, 60 points).
class PlayVideoBtn : public ui::Button {
  protected:
    explicit PlayVideoBtn(ui::Rect frame = {});

  public:
    // The title takes the lower third of the content, centred.
    static ui::Rect titleRectForContentRect(const ui::Rect& content);
    // The picture: 46 by 46 at the top, centred across.
    static ui::Rect imageRectForContentRect(const ui::Rect& content);

    void layoutSubviews() override;
};

class ShareBtn : public ui::Button {
  protected:
    explicit ShareBtn(ui::Rect frame = {});

  public:
    static ui::Rect titleRectForContentRect(const ui::Rect& content);
    // The picture: 60 by 60 at the top, its x (w - 65) / 2.
    static ui::Rect imageRectForContentRect(const ui::Rect& content);

    void layoutSubviews() override;
};
