/*
 * Builds and runs the loading overlay. The constructor lays out the box, the picture and the
 * caption, then starts the spin. The spin is a chain of one-shot timers: each step turns the
 * picture, and its timer calls endAnimation, which schedules the next step. hide only sets a flag,
 * which the chain reads at the end of a step. coverRequests hands the request layer a way to make
 * an overlay and later hide it.
 */
#include "base/LodingHUD.h"

#include <numbers>

#include "base/Pubilc.h"
#include "net/RequestHelper.h"
#include "platform/core/Weak.h"
#include "platform/ui/Window.h"

void LodingHUD::coverRequests() {
    RequestHelper::setWindowCover([](ui::Window& window) -> std::function<void()> {
        auto hud = ui::make<LodingHUD>(window);
        window.addSubview(hud);
        // The returned closure holds the overlay weakly, so a request that calls back after the
        // overlay has gone hides nothing.
        return [weakHud = std::weak_ptr<LodingHUD>(hud)] {
            if (auto overlay = weakHud.lock()) {
                overlay->hide(true);
            }
        };
    });
}

LodingHUD::LodingHUD(ui::Rect frame) : ui::View(frame) {
    contentView_ = ui::make<ui::View>(ui::Rect{0, 0, 120, 90});
    // The midpoint of the overlay's frame, taken as is in the overlay's own coordinates.
    contentView_->setCenter(frame.center());
    contentView_->setBackgroundColor(ui::Color::black(0.9));
    Pubilc::cutRoundView(contentView_, 13);
    addSubview(contentView_);
    initLoingAnimation();
    startAnimation();
}

void LodingHUD::initLoingAnimation() {
    // At x 40 and 40 wide, the picture leaves 40 points on each side of the 120-wide box and sits
    // centred; the caption below it at y 58 spans the whole width.
    animationImg_ = ui::make<ui::ImageView>(ui::Rect{40, 15, 40, 40});
    animationImg_->setImageNamed("loadingImg");
    animationImg_->setBackgroundColor(ui::Color::clear());
    contentView_->addSubview(animationImg_);

    lodingLabel_ = ui::make<ui::Label>(ui::Rect{0, 58, 120, 16}, "请稍后");
    lodingLabel_->setTextColor(ui::Color::white());
    lodingLabel_->setFont(ui::Font::system(13.5));
    lodingLabel_->setTextAlignment(ui::TextAlignment::Center);
    lodingLabel_->setBackgroundColor(ui::Color::clear());
    contentView_->addSubview(lodingLabel_);
}

void LodingHUD::startAnimation() {
    animationImg_->setTransform(ui::Transform::rotation(angle_ * std::numbers::pi / 360));
    // The timer dies with the overlay, so `this` is alive whenever it fires.
    timer_ =
        core::ScopedTimer(core::RunLoop::main().schedule(kStepSeconds, [this] { endAnimation(); }));
}

void LodingHUD::endAnimation() {
    if (!stopAnimation_) {
        // Adding 5 per 0.01-second step reaches angle 720 after 144 steps, which is 2π radians:
        // one full turn every 1.44 seconds.
        angle_ += kAngleStep;
        startAnimation();
        return;
    }
    // Only the box fades; the overlay keeps taking touches until the removal runs after 0.5
    // seconds, and the weak callback skips the removal if the overlay is gone by then.
    ui::View::animate(
        kFadeSeconds, [this] { contentView_->setAlpha(0); },
        core::weakCallback(this, &ui::View::removeFromSuperview));
}

void LodingHUD::hide(bool hide) {
    // The flag is read only when the pending step ends, up to 0.01 seconds later.
    stopAnimation_ = hide;
}

void LodingHUD::hide(bool hide, double afterDelay) {
    core::RunLoop::main().schedule(
        afterDelay, core::weakCallback(this, [hide](LodingHUD& hud) { hud.hideDelayed(hide); }));
}
