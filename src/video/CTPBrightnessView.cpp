/*
 * A brightness indicator laid over the key window: a rounded square with an icon, the title "亮度"
 * and a bar of white marks, one view per app context through its service slot. Once made it
 * observes orientation and screen-brightness notifications. A brightness change shows it when it
 * is fully hidden, sets how many marks show and starts a timer whose end fades it out. Layout
 * keeps it centred on the screen, animating the move after the device turns.
 */
#include "video/CTPBrightnessView.h"

#include <any>
#include <cmath>

#include "platform/core/ServiceSlot.h"
#include "platform/core/Text.h"
#include "platform/core/Weak.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenDescription.h"

namespace {

const ui::Color kDarkBrown{0.25, 0.22, 0.21, 1};

// Where the indicator's centre stands on the main screen: 5 points above the middle while the
// device is upright (and, once it has turned, also while it lies face up).
ui::Point indicatorCentre(bool animated) {
    const ui::Size screen = ui::Screen::size();
    const auto device = ui::Device::current().orientation();
    const bool raised = device == ui::DeviceOrientation::Portrait ||
                        (animated && device == ui::DeviceOrientation::FaceUp);
    // For a screen 812 high the centre's y is 401 when raised and 406 otherwise.
    return {screen.width / 2, raised ? (screen.height - 10) / 2 : screen.height / 2};
}

}  // namespace

std::shared_ptr<CTPBrightnessView> CTPBrightnessView::sharedBrightnessView() {
    bool made = false;
    auto& overlay = core::serviceSlot<CTPBrightnessView>.get("CTPBrightnessView", [&made] {
        made = true;
        return ui::make<CTPBrightnessView>();
    });
    auto shared = std::static_pointer_cast<CTPBrightnessView>(overlay.shared_from_this());
    // made is true only when the slot ran the lambda; attaching after get has returned keeps the
    // window work outside the slot's lock.
    if (made) {
        shared->attachToKeyWindow();
    }
    return shared;
}

CTPBrightnessView::CTPBrightnessView() {
    const ui::Size screen = ui::Screen::size();
    // The origin, not the centre, sits at the screen's middle here; layoutSubviews moves the
    // centre there.
    setFrame({screen.width / 2, screen.height / 2, kSide, kSide});
    setCornerRadius(10);
    setClipsToBounds(true);

    background_ = ui::make<ui::View>(bounds());
    background_->setBackgroundColor(ui::Color::white());
    background_->setAlpha(0.97);
    addSubview(background_);

    backImage_ = ui::make<ui::ImageView>(ui::Rect{0, 0, 79, 76});
    backImage_->setImageNamed("brightness");
    backImage_->setCenter({kSide / 2, kSide / 2});
    addSubview(backImage_);

    title_ = ui::make<ui::Label>(ui::Rect{0, 5, kSide, 30});
    title_->setFont(ui::Font::boldSystem(16));
    title_->setTextColor(kDarkBrown);
    title_->setTextAlignment(ui::TextAlignment::Center);
    title_->setText("亮度");
    addSubview(title_);

    // createTips reads this bar's width, so the bar has to exist before it is called.
    longView_ = ui::make<ui::View>(ui::Rect{13, 132, kSide - 26, 7});
    longView_->setBackgroundColor(kDarkBrown);
    addSubview(longView_);

    createTips();
    setAlpha(0);
}

void CTPBrightnessView::didMake() {
    ui::View::didMake();
    auto& center = core::NotificationCenter::defaultCenter();
    orientationObserver_ =
        center.addObserver(ui::kDeviceOrientationDidChangeNotification,
                           core::weakCallback(this, &CTPBrightnessView::updateLayer));
    brightnessObserver_ = center.addObserver(
        ui::kScreenBrightnessDidChangeNotification,
        core::weakCallback(this, [](CTPBrightnessView& view, const core::Notification& n) {
            // The notification's object has to hold a double; with any other type any_cast gives
            // nullptr and the change is ignored.
            if (const auto* brightness = std::any_cast<double>(&n.object)) {
                view.brightnessDidChange(*brightness);
            }
        }));
}

void CTPBrightnessView::createTips() {
    tipArray_.clear();
    tipArray_.reserve(kMarks);
    // Each mark is followed by a 1-point gap and the first starts 1 point in, so mark i starts at
    // (width + 1) × i + 1.
    const double width = (longView_->bounds().width() - 17) / kMarks;
    for (int i = 0; i < kMarks; ++i) {
        auto mark = ui::make<ui::ImageView>(ui::Rect{(width + 1) * i + 1, 1, width, 5});
        mark->setBackgroundColor(ui::Color::white());
        longView_->addSubview(mark);
        tipArray_.push_back(std::move(mark));
    }
    // The marks begin at the current brightness, though the view stays at alpha 0 until a change.
    updateLongView(ui::Application::shared().screenBrightness());
}

void CTPBrightnessView::updateLongView(double brightness) {
    // The whole part of 15 x brightness; the tiny allowance keeps k/15 itself from landing just
    // under k (0.4 x 15 is 5.999... in binary).
    const double scaled = std::floor(brightness * 15 + 1e-9);
    for (int i = 0; i < kMarks; ++i) {
        // Mark i shows while i ≤ floor(15 × b): at 0.5 that is 7, so marks 0 to 7 show, 8 in all;
        // at 0 mark 0 still shows.
        tipArray_[static_cast<size_t>(i)]->setHidden(i > scaled);
    }
}

int CTPBrightnessView::shownMarks() const {
    int shown = 0;
    for (const auto& mark : tipArray_) {
        shown += mark->isHidden() ? 0 : 1;
    }
    return shown;
}

void CTPBrightnessView::brightnessDidChange(double brightness) {
    appearSoundView();
    updateLongView(brightness);
}

void CTPBrightnessView::appearSoundView() {
    // Only a fully hidden view appears; while it shows, later changes set the marks but do not
    // restart the timer, so it fades kVisibleSeconds after it appeared.
    if (alpha() != 0) {
        return;
    }
    attachToKeyWindow();
    setAlpha(1);
    updateTimer();
}

void CTPBrightnessView::disAppearSoundView() {
    if (alpha() != 1) {
        return;
    }
    ui::View::animate(kFadeSeconds, [this] { setAlpha(0); });
}

void CTPBrightnessView::updateTimer() {
    // addtimer keeps a timer that is still active, so cancelling first is what makes this a
    // restart.
    removeTimer();
    addtimer();
}

void CTPBrightnessView::removeTimer() {
    timer_.cancel();
}

void CTPBrightnessView::addtimer() {
    if (timer_.isActive()) {
        return;
    }
    timer_ = core::ScopedTimer(core::RunLoop::main().schedule(
        kVisibleSeconds, core::weakCallback(this, &CTPBrightnessView::disAppearSoundView)));
}

void CTPBrightnessView::updateLayer() {
    orientationDidChange_ = true;
    // The flag makes the next layoutSubviews animate the move; that animation's completion clears
    // it.
    setNeedsLayout();
}

void CTPBrightnessView::willMoveToSuperview(ui::View* superview) {
    ui::View::willMoveToSuperview(superview);
    setNeedsLayout();
}

void CTPBrightnessView::layoutSubviews() {
    ui::View::layoutSubviews();
    if (orientationDidChange_) {
        // While the flag is set every layout pass animates, and a device lying face up counts as
        // upright.
        const ui::Point centre = indicatorCentre(true);
        ui::View::animate(
            kMoveSeconds, [this, centre] { setCenter(centre); },
            core::weakCallback(
                this, [](CTPBrightnessView& view, bool) { view.orientationDidChange_ = false; }));
    } else {
        setCenter(indicatorCentre(false));
    }
    backImage_->setCenter({kSide / 2, kSide / 2});
}

void CTPBrightnessView::attachToKeyWindow() {
    auto window = ui::Application::shared().keyWindow();
    if (!window) {
        return;
    }
    // Already in that window: brought to the front, so it stays above views added since.
    if (superviewPointer() != window.get()) {
        window->addSubview(shared_from_this());
    } else {
        window->bringSubviewToFront(shared_from_this());
    }
    setNeedsLayout();
}

void CTPBrightnessView::describe(ui::ScreenWriter& out, const ui::ScreenPlace& at) const {
    if (!at.onScreen()) {
        return out.container(*this, at);
    }
    // On screen it is one line: its kind, the quoted title, then the marks shown over kMarks.
    out.line(*this, at,
             ui::kindLine("brightness", *this) + " " + core::quoted(title_->text()) + " " +
                 std::to_string(shownMarks()) + "/" + std::to_string(kMarks));
}
