#include "center/SearchViewController.h"

#include "base/Pubilc.h"
#include "platform/core/Weak.h"

void SearchViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText("搜索");
    setHiddenBackBtn(true);

    const double width = ui::Screen::size().width;
    auto titleView = ui::make<ui::View>(ui::Rect{15, 2, width - 30, 36});
    const double boxWidth = width - 95;
    cancelBtn_ = ui::make<ui::Button>(ui::Rect{boxWidth + 5, 0, 60, 36});
    cancelBtn_->setTitle("取消");
    cancelBtn_->setTitleColor(ui::Color::white());
    cancelBtn_->setBackgroundColor(ui::Color::black());
    cancelBtn_->titleLabel()->setFont(ui::Font::system(15));
    Pubilc::cutRoundView(cancelBtn_, 18);
    cancelBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                          core::weakCallback(this, &SearchViewController::cancelEevents));
    titleView->addSubview(cancelBtn_);
    navigationItem().setTitleView(titleView);
}

void SearchViewController::setPushVcSearType(std::function<void()> callback) {
    pushVcSearType_ = std::move(callback);
    if (pushVcSearType_) {
        pushVcSearType_();
    }
}

void SearchViewController::cancelEevents() {
    view()->endEditing(true);
    dismissViewController(true);
}
