#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

// The video detail's share panel, risen from the bottom: "分享到" over the five targets, and
// "关闭", which the screen wires to take the panel away. The targets send nothing: the app holds
// no share operation for a video.
class VideoSharePanel : public ui::View {
  public:
    static constexpr double kHeight = 340;
    static constexpr const char* kTitle = "分享到";
    static constexpr const char* kClose = "关闭";

  protected:
    // As wide as `width`, kHeight high.
    explicit VideoSharePanel(double width);

  public:
    const std::shared_ptr<ui::Button>& closeBtn() const { return closeBtn_; }

  private:
    std::shared_ptr<ui::Button> closeBtn_;
};
