#pragma once

#include <memory>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The player's brightness indicator, one for the app context: a rounded square in the middle of
// the screen that shows the screen brightness as 16 marks whenever it changes and fades away 3
// seconds after it appeared.
class CTPBrightnessView : public ui::View {
  public:
    static constexpr double kSide = 155;
    static constexpr int kMarks = 16;
    static constexpr double kVisibleSeconds = 3.0;
    static constexpr double kFadeSeconds = 0.8;
    static constexpr double kMoveSeconds = 0.25;

  protected:
    CTPBrightnessView();
    void didMake() override;

  public:
    // The app context's indicator, made on first use and put into the key window (when there is
    // one).
    static std::shared_ptr<CTPBrightnessView> sharedBrightnessView();

    // Shows the marks for a brightness from 0 to 1: the whole part of 15 x brightness, plus
    // one (mark 0 always shows).
    void updateLongView(double brightness);
    // The number of marks shown now.
    int shownMarks() const;

    // A change of brightness: shows the indicator when it is invisible (the 3 seconds count
    // from then) and updates the marks.
    void brightnessDidChange(double brightness);
    void appearSoundView();
    void disAppearSoundView();
    // The device turned: the next layout pass moves the indicator to the new centre, animated.
    void updateLayer();

    bool orientationDidChange() const { return orientationDidChange_; }
    const std::shared_ptr<ui::ImageView>& backImage() const { return backImage_; }
    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::shared_ptr<ui::View>& longView() const { return longView_; }
    const std::vector<std::shared_ptr<ui::ImageView>>& tipArray() const { return tipArray_; }
    // Whether the fade-out is pending.
    bool hasTimer() const { return timer_.isActive(); }

    void willMoveToSuperview(ui::View* superview) override;
    void layoutSubviews() override;
    // `brightness "亮度" 8/16` while visible: its title and the marks lit.
    void describe(ui::ScreenWriter& out, const ui::ScreenPlace& at) const override;

  private:
    void createTips();
    void addtimer();
    void removeTimer();
    void updateTimer();
    // Puts the indicator on top of the key window, when it is not in it already.
    void attachToKeyWindow();

    bool orientationDidChange_ = false;
    std::shared_ptr<ui::View> background_;
    std::shared_ptr<ui::ImageView> backImage_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::View> longView_;
    std::vector<std::shared_ptr<ui::ImageView>> tipArray_;
    core::ScopedTimer timer_;
    core::ObserverToken orientationObserver_;
    core::ObserverToken brightnessObserver_;
};
