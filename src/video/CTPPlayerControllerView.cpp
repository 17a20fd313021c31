/*
 * Builds the controls drawn over the video, places them by hand in layoutSubviews and switches
 * what they show for the player's state. The constructor makes and styles each control and nests
 * them: the bars and the free controls on the overlay, the playback row inside the bottom bar, the
 * download and resolution buttons inside the top bar. didMake wires the resolution button and the
 * slider's tap, then resets the controls. Layout reads backGeometry_ and resolutionArray_, so
 * setBackGeometry and setResolutionArray run a layout pass at once. The resolution menu is rebuilt
 * by setResolutionArray and opened or closed through the resolution button's selected flag.
 */
#include "video/CTPPlayerControllerView.h"

#include <algorithm>

#include "platform/core/Weak.h"
#include "platform/ui/Image.h"

namespace {

// Fixed sizes read by layoutSubviews; the time labels are 43 by 20 and the play, pause and
// full-screen buttons 30 square.
constexpr double kTimeLabelWidth = 43;
constexpr double kTimeLabelHeight = 20;
constexpr double kSmallButton = 30;
constexpr double kResolutionRowHeight = 30;
constexpr double kResolutionWidth = 40;

// A custom button with the named picture; callers add the pictures for the selected or disabled
// state themselves.
std::shared_ptr<ui::Button> pictureButton(const std::string& normal) {
    auto button = ui::make<ui::Button>(ui::ButtonType::Custom);
    button->setImage(ui::Image::named(normal));
    return button;
}

// The one styling shared by the current and total time labels.
std::shared_ptr<ui::Label> timeLabel() {
    auto label = ui::make<ui::Label>();
    label->setTextColor(ui::Color::white());
    label->setFont(ui::Font::system(12));
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

// A control's own size: its picture's, or `fallback` where the picture has none.
ui::Size naturalSize(const ui::View& view, double fallback) {
    // A view that is not a button, or a button whose sizeThatFits gives a zero side, keeps the
    // square fallback; a repeat button without a picture gets 44 by 44.
    ui::Size size{fallback, fallback};
    if (const auto* button = dynamic_cast<const ui::Button*>(&view)) {
        const ui::Size fits = button->sizeThatFits({});
        if (fits.width > 0 && fits.height > 0) {
            size = fits;
        }
    }
    return size;
}

ui::Rect centredIn(const ui::Rect& bounds, ui::Size size) {
    // For bounds 320 by 180 and size 150 by 33 this gives x 85 and y 73.5.
    return {bounds.midX() - size.width / 2, bounds.midY() - size.height / 2, size.width,
            size.height};
}

}  // namespace

CTPPlayerControllerView::CTPPlayerControllerView(ui::Rect frame) : ui::View(frame) {
    topImageView_ = ui::make<ui::ImageView>();
    topImageView_->setImageNamed("top_shadow");
    // Both bars hold controls added below, so they are made to take touches.
    topImageView_->setUserInteractionEnabled(true);
    bottomImageView_ = ui::make<ui::ImageView>();
    bottomImageView_->setImageNamed("bottom_shadow");
    bottomImageView_->setUserInteractionEnabled(true);

    backBtn_ = pictureButton("back_full");
    backBtn_->setBackgroundColor(ui::Color::clear());

    startBtn_ = pictureButton("play");
    // showState selects the start button while the movie is meant to play, so the pause picture
    // shows then.
    startBtn_->setImage(ui::Image::named("pause"), ui::ControlState::Selected);

    currentTimeLabel_ = timeLabel();
    totalTimeLabel_ = timeLabel();

    progressView_ = ui::make<ui::ProgressView>();
    progressView_->setProgressTintColor(ui::Color::white(0.5));
    progressView_->setTrackTintColor(ui::Color::clear());

    videoSlider_ = ui::make<ui::Slider>();
    videoSlider_->setThumbImage(ui::Image::named("slider"));
    videoSlider_->setMinimumValue(0);
    videoSlider_->setMaximumValue(1);
    videoSlider_->setMinimumTrackTintColor(ui::Color::white());
    videoSlider_->setMaximumTrackTintColor(ui::Color{0.5, 0.5, 0.5, 0.5});

    fullScreenBtn_ = pictureButton("fullscreen");
    fullScreenBtn_->setImage(ui::Image::named("shrinkscreen"), ui::ControlState::Selected);

    lockBtn_ = pictureButton("unlock-nor");
    // Selected means locked: the lock picture replaces the open one.
    lockBtn_->setImage(ui::Image::named("lock-nor"), ui::ControlState::Selected);

    horizontalLabel_ = ui::make<ui::Label>();
    horizontalLabel_->setTextColor(ui::Color::white());
    horizontalLabel_->setTextAlignment(ui::TextAlignment::Center);
    horizontalLabel_->setFont(ui::Font::system(15));
    // The platform fills it with the "management_mask" pattern: a dark translucent strip.
    horizontalLabel_->setBackgroundColor(ui::Color::black(0.5));

    activity_ = ui::make<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::White);

    repeatBtn_ = pictureButton("repeat_video");

    downLoadBtn_ = pictureButton("download");
    // The not-download picture shows once showState disables the button for a failed movie, or the
    // player disables it for a local file.
    downLoadBtn_->setImage(ui::Image::named("not_download"), ui::ControlState::Disabled);

    resolutionBtn_ = ui::make<ui::Button>(ui::ButtonType::Custom);
    resolutionBtn_->titleLabel()->setFont(ui::Font::system(14));
    resolutionBtn_->setBackgroundColor(ui::Color::black(0.7));

    playeBtn_ = pictureButton("play_btn");

    // Controls placed against the whole overlay are added to it; the playback row goes into the
    // bottom bar, so its frames in layoutSubviews count from the bar's top left corner.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             topImageView_, bottomImageView_, lockBtn_, backBtn_, activity_, repeatBtn_,
             horizontalLabel_, playeBtn_}) {
        addSubview(view);
    }
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             startBtn_, currentTimeLabel_, progressView_, videoSlider_, fullScreenBtn_,
             totalTimeLabel_}) {
        bottomImageView_->addSubview(view);
    }
    // The download and resolution buttons live in the top bar, which starts at the overlay's
    // origin, so their frames line up with the back button on the overlay.
    topImageView_->addSubview(downLoadBtn_);
    topImageView_->addSubview(resolutionBtn_);
    // Only asks for a layout pass; every frame is set in layoutSubviews.
    makeSubViewsConstraints();
}

void CTPPlayerControllerView::didMake() {
    ui::View::didMake();
    // The wiring waits for didMake because weak_from_this is empty while the constructor runs.
    resolutionBtn_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, [](CTPPlayerControllerView& overlay, ui::Control& sender) {
            // The sender is the resolution button, so the cast to Button holds.
            overlay.resolutionAction(
                std::static_pointer_cast<ui::Button>(sender.shared_from_this()));
        }));
    // A tap anywhere on the slider is turned into a share of its width by tapSliderAction.
    sliderTap_ = ui::make<ui::TapGestureRecognizer>();
    sliderTap_->addTarget(weak_from_this(),
                          core::weakCallback(this, &CTPPlayerControllerView::tapSliderAction));
    videoSlider_->addGestureRecognizer(sliderTap_);
    activity_->stopAnimating();
    // Both stay hidden until the player shows them; setHasDownload unhides the download button.
    downLoadBtn_->setHidden(true);
    resolutionBtn_->setHidden(true);
    // Puts the slider, progress and times at their starting values.
    resetControlView();
}

void CTPPlayerControllerView::makeSubViewsConstraints() {
    setNeedsLayout();
}

void CTPPlayerControllerView::setBackGeometry(BackGeometry geometry) {
    // The back button moves right away, not at the next pass.
    backGeometry_ = geometry;
    setNeedsLayout();
    layoutIfNeeded();
}

void CTPPlayerControllerView::layoutSubviews() {
    ui::View::layoutSubviews();
    const ui::Rect area = bounds();
    const double width = area.width();

    topImageView_->setFrame({0, 0, width, kTopBarHeight});
    bottomImageView_->setFrame({0, area.height() - kBottomBarHeight, width, kBottomBarHeight});

    const auto& back = backGeometry_;
    backBtn_->setFrame({back.leading, back.top, back.side, back.side});
    const double backMiddle = back.top + back.side / 2;
    // Download is 40 by 49, 10 from the right edge and centred on the back button's middle: with
    // the default geometry the middle is 15 + 60 / 2 = 45, so its top is 20.5.
    const ui::Rect download{width - 10 - 40, backMiddle - 49.0 / 2, 40, 49};
    downLoadBtn_->setFrame(download);
    // The resolution button sits 10 to the left of the download button on the same middle line;
    // with the defaults its top is 45 - 15 = 30.
    const ui::Rect resolution{download.x() - 10 - kResolutionWidth,
                              backMiddle - kResolutionRowHeight / 2, kResolutionWidth,
                              kResolutionRowHeight};
    resolutionBtn_->setFrame(resolution);

    // The bottom bar's row, all on the start button's middle line.
    const ui::Rect start{5, kBottomBarHeight - 5 - kSmallButton, kSmallButton, kSmallButton};
    // In the bar's own coordinates the start button's top is 50 - 5 - 30 = 15, so the row's middle
    // is 30.
    const double row = start.midY();
    startBtn_->setFrame(start);
    // The time label overlaps the start button by 3: x is 35 - 3 = 32 and it ends at 75.
    const ui::Rect current{start.maxX() - 3, row - kTimeLabelHeight / 2, kTimeLabelWidth,
                           kTimeLabelHeight};
    currentTimeLabel_->setFrame(current);
    const ui::Rect full{width - 5 - kSmallButton, row - kSmallButton / 2, kSmallButton,
                        kSmallButton};
    fullScreenBtn_->setFrame(full);
    // The total label also overlaps the full-screen button by 3, ending at width - 32.
    const ui::Rect total{full.x() + 3 - kTimeLabelWidth, row - kTimeLabelHeight / 2,
                         kTimeLabelWidth, kTimeLabelHeight};
    totalTimeLabel_->setFrame(total);
    const double trackX = current.maxX() + 4;
    // The track fills what is left with 4 on each side; for width 320 it starts at 79 and is 320 -
    // 75 - 4 - 79 = 162 wide, and it never goes below 0 on a narrow overlay.
    const double trackWidth = std::max(0.0, total.x() - 4 - trackX);
    progressView_->setFrame({trackX, row - 1, trackWidth, 2});
    // The slider is 30 high around the time label's middle minus 1, so for the row at 30 it spans
    // 14 to 44.
    videoSlider_->setFrame({trackX, current.midY() - 1 - 15, trackWidth, 30});

    lockBtn_->setFrame({15, area.midY() - 20, 40, 40});
    horizontalLabel_->setFrame(centredIn(area, {150, 33}));
    activity_->setFrame(centredIn(area, {20, 20}));
    // The repeat and big play buttons take their picture's size when there is one, otherwise 44
    // and 60 square.
    repeatBtn_->setFrame(centredIn(area, naturalSize(*repeatBtn_, 44)));
    playeBtn_->setFrame(centredIn(area, naturalSize(*playeBtn_, 60)));
    if (resolutionView_) {
        // The menu hangs right below the resolution button, one 30-high row per name; the top bar
        // starts at the overlay's origin, so the button's frame is valid on the overlay too.
        resolutionView_->setFrame(
            {resolution.x(), resolution.maxY(), kResolutionWidth,
             kResolutionRowHeight * static_cast<double>(resolutionArray_.size())});
    }
}

void CTPPlayerControllerView::showControlView() {
    // Only alpha changes here; any animation is the caller's.
    topImageView_->setAlpha(1);
    bottomImageView_->setAlpha(1);
    lockBtn_->setAlpha(1);
}

void CTPPlayerControllerView::hideControlView() {
    topImageView_->setAlpha(0);
    bottomImageView_->setAlpha(0);
    lockBtn_->setAlpha(0);
    // Selecting first makes resolutionAction flip the flag to unselected, which always closes the
    // menu.
    resolutionBtn_->setSelected(true);
    resolutionAction(resolutionBtn_);
}

void CTPPlayerControllerView::resetControlView() {
    // The times go back to "00:00" and both bars to 0 before the shared reset of the centre
    // controls.
    videoSlider_->setValue(0);
    progressView_->setProgress(0);
    currentTimeLabel_->setText("00:00");
    totalTimeLabel_->setText("00:00");
    resetControlViewForResolution();
}

void CTPPlayerControllerView::resetControlViewForResolution() {
    horizontalLabel_->setHidden(true);
    repeatBtn_->setHidden(true);
    if (resolutionView_) {
        resolutionView_->setHidden(true);
    }
    playeBtn_->setHidden(true);
    downLoadBtn_->setEnabled(true);
    // The darkened background set at the movie's end is cleared here.
    setBackgroundColor(ui::Color::clear());
}

void CTPPlayerControllerView::showState(CTPPlayerState state) {
    if (state == CTPPlayerState::Failed) {
        downLoadBtn_->setEnabled(false);
    }
    if (state == CTPPlayerState::Buffering) {
        activity_->startAnimating();
    } else {
        activity_->stopAnimating();
    }
    // Buffering, Playing, Interrupted and Ended show the pause picture; Empty, Ready, Paused and
    // Failed show play.
    startBtn_->setSelected(wantsPlayback(state) || state == CTPPlayerState::Interrupted ||
                           state == CTPPlayerState::Ended);
    // This only raises the back button; with a movie on, its alpha is left as it was.
    if (!showsMovie(state)) {
        backBtn_->setAlpha(1);
    }
}

void CTPPlayerControllerView::resolutionAction(const std::shared_ptr<ui::Button>& button) {
    // The flag is flipped first and the menu follows its new value; before setResolutionArray has
    // built a menu only the flag changes.
    button->setSelected(!button->isSelected());
    if (resolutionView_) {
        resolutionView_->setHidden(!button->isSelected());
    }
}

void CTPPlayerControllerView::changeResolution(const std::shared_ptr<ui::Button>& button) {
    if (resolutionView_) {
        resolutionView_->setHidden(true);
    }
    resolutionBtn_->setSelected(false);
    // The chosen button's normal title becomes the resolution button's title; the callback gets
    // the button, whose tag 200 + i tells which name it was.
    resolutionBtn_->setTitle(button->titleForState(ui::ControlState::Normal));
    if (resolutionBlock_) {
        resolutionBlock_(button);
    }
}

void CTPPlayerControllerView::tapSliderAction(ui::GestureRecognizer& recognizer) {
    auto* slider = dynamic_cast<ui::Slider*>(recognizer.viewPointer());
    // The width check avoids a division by zero for a slider not laid out yet.
    if (!slider || !tapBlock_ || slider->bounds().width() <= 0) {
        return;
    }
    // A tap at x 81 on a slider 162 wide reports 0.5; the share is not clamped here.
    tapBlock_(recognizer.locationInView(slider).x / slider->bounds().width());
}

void CTPPlayerControllerView::setResolutionArray(std::vector<std::string> names) {
    resolutionArray_ = std::move(names);
    // An empty list clears the title, and an empty, hidden menu is still built.
    resolutionBtn_->setTitle(resolutionArray_.empty() ? std::nullopt
                                                      : std::optional(resolutionArray_.front()));
    if (resolutionView_) {
        // The old menu leaves the overlay first, so only one menu is ever attached.
        resolutionView_->removeFromSuperview();
    }
    resolutionView_ = ui::make<ui::View>();
    resolutionView_->setHidden(true);
    resolutionView_->setBackgroundColor(ui::Color::black(0.7));
    addSubview(resolutionView_);
    for (size_t i = 0; i < resolutionArray_.size(); ++i) {
        auto choice =
            ui::make<ui::Button>(ui::Rect{0, kResolutionRowHeight * static_cast<double>(i),
                                          kResolutionWidth, kResolutionRowHeight},
                                 ui::ButtonType::Custom);
        choice->setTag(kResolutionTagBase + static_cast<int>(i));
        choice->titleLabel()->setFont(ui::Font::system(14));
        choice->setTitle(resolutionArray_[i]);
        choice->addTarget(
            weak_from_this(), ui::ControlEvent::TouchUpInside,
            core::weakCallback(this, [](CTPPlayerControllerView& overlay, ui::Control& sender) {
                overlay.changeResolution(
                    std::static_pointer_cast<ui::Button>(sender.shared_from_this()));
            }));
        resolutionView_->addSubview(choice);
    }
    // The layout pass sizes the new menu to its number of rows.
    setNeedsLayout();
    layoutIfNeeded();
}
