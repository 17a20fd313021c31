#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "video/CTPPlayerState.h"

// The controls drawn over the video: the top and bottom bars, the back button, play/pause with
// the two times, the buffered share and the position slider, full screen, the lock, the spinner,
// the repeat button, the centre label, the big play button, and the download and resolution
// buttons (hidden unless the player offers them). It decides the controls' looks and places and
// can show, hide and reset them, and shows what a state of the player shows; the player makes
// itself the controls' target. A tap on the slider and a chosen resolution are reported through
// two callbacks.
class CTPPlayerControllerView : public ui::View {
  public:
    using ResolutionBlock = std::function<void(const std::shared_ptr<ui::Button>&)>;
    using TapBlock = std::function<void(double share)>;

    static constexpr double kTopBarHeight = 80;
    static constexpr double kBottomBarHeight = 50;
    static constexpr int kResolutionTagBase = 200;

    // Where the back button stands, relative to the overlay.
    struct BackGeometry {
        double top = 15;
        double leading = 7;
        double side = 60;
    };

  protected:
    explicit CTPPlayerControllerView(ui::Rect frame = {});
    void didMake() override;

  public:
    // The bars and the lock button show (alpha 1) or hide (alpha 0); hiding also closes the
    // resolution menu.
    void showControlView();
    void hideControlView();
    // Slider and progress at 0, both times "00:00", the centre label, repeat and big play
    // buttons and the resolution menu hidden, the background clear, the download button enabled.
    void resetControlView();
    // The same, but the slider, the progress and the times keep their values.
    void resetControlViewForResolution();
    // What the player's state shows: the spinner while it waits for data, the start button's
    // pause picture while the movie is meant to play (and at its end), the back button whenever
    // no movie is on, the download button disabled once the movie failed.
    void showState(CTPPlayerState state);

    // The resolution button: opens the menu while selected.
    void resolutionAction(const std::shared_ptr<ui::Button>& button);
    // A menu button: closes the menu, titles the resolution button with it, reports it.
    void changeResolution(const std::shared_ptr<ui::Button>& button);
    // The slider's tap: reports the tap's share of the slider's width.
    void tapSliderAction(ui::GestureRecognizer& recognizer);
    // Titles the resolution button with the first name and builds the menu below it (buttons
    // tagged 200 + i, 30 points high each).
    void setResolutionArray(std::vector<std::string> names);
    const std::vector<std::string>& resolutionArray() const { return resolutionArray_; }

    void setResolutionBlock(ResolutionBlock block) { resolutionBlock_ = std::move(block); }
    void setTapBlock(TapBlock block) { tapBlock_ = std::move(block); }
    bool hasTapBlock() const { return static_cast<bool>(tapBlock_); }

    // The player moves the back button between portrait and full screen.
    void setBackGeometry(BackGeometry geometry);
    const BackGeometry& backGeometry() const { return backGeometry_; }

    const std::shared_ptr<ui::ImageView>& topImageView() const { return topImageView_; }
    const std::shared_ptr<ui::ImageView>& bottomImageView() const { return bottomImageView_; }
    const std::shared_ptr<ui::Button>& backBtn() const { return backBtn_; }
    const std::shared_ptr<ui::Button>& startBtn() const { return startBtn_; }
    const std::shared_ptr<ui::Label>& currentTimeLabel() const { return currentTimeLabel_; }
    const std::shared_ptr<ui::Label>& totalTimeLabel() const { return totalTimeLabel_; }
    const std::shared_ptr<ui::ProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ui::Slider>& videoSlider() const { return videoSlider_; }
    const std::shared_ptr<ui::Button>& fullScreenBtn() const { return fullScreenBtn_; }
    const std::shared_ptr<ui::Button>& lockBtn() const { return lockBtn_; }
    const std::shared_ptr<ui::Label>& horizontalLabel() const { return horizontalLabel_; }
    const std::shared_ptr<ui::ActivityIndicator>& activity() const { return activity_; }
    const std::shared_ptr<ui::Button>& repeatBtn() const { return repeatBtn_; }
    const std::shared_ptr<ui::Button>& downLoadBtn() const { return downLoadBtn_; }
    const std::shared_ptr<ui::Button>& resolutionBtn() const { return resolutionBtn_; }
    const std::shared_ptr<ui::Button>& playeBtn() const { return playeBtn_; }
    const std::shared_ptr<ui::View>& resolutionView() const { return resolutionView_; }

    // Places every control as its constraints say, for the overlay's size.
    void layoutSubviews() override;

  private:
    void makeSubViewsConstraints();

    std::shared_ptr<ui::ImageView> topImageView_;
    std::shared_ptr<ui::ImageView> bottomImageView_;
    std::shared_ptr<ui::Button> backBtn_;
    std::shared_ptr<ui::Button> startBtn_;
    std::shared_ptr<ui::Label> currentTimeLabel_;
    std::shared_ptr<ui::Label> totalTimeLabel_;
    std::shared_ptr<ui::ProgressView> progressView_;
    std::shared_ptr<ui::Slider> videoSlider_;
    std::shared_ptr<ui::Button> fullScreenBtn_;
    std::shared_ptr<ui::Button> lockBtn_;
    std::shared_ptr<ui::Label> horizontalLabel_;
    std::shared_ptr<ui::ActivityIndicator> activity_;
    std::shared_ptr<ui::Button> repeatBtn_;
    std::shared_ptr<ui::Button> downLoadBtn_;
    std::shared_ptr<ui::Button> resolutionBtn_;
    std::shared_ptr<ui::Button> playeBtn_;
    std::shared_ptr<ui::View> resolutionView_;
    std::shared_ptr<ui::TapGestureRecognizer> sliderTap_;
    std::vector<std::string> resolutionArray_;
    ResolutionBlock resolutionBlock_;
    TapBlock tapBlock_;
    BackGeometry backGeometry_;
};
