#include "base/BasisNavigationTitleView.h"

#include <cstdio>

#include "base/Pubilc.h"
#include "platform/core/UserDefaults.h"

BasisNavigationTitleView::BasisNavigationTitleView(ui::Rect frame) : ui::View(frame) {
    setupUI();
}

std::shared_ptr<ui::Button> BasisNavigationTitleView::makeSwitchButton(const ui::Rect& frame,
                                                                       const std::string& title,
                                                                       TitleSwitch which) {
    auto button = ui::make<ui::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(Pubilc::colorWithHexString("B0BEC5"));
    button->setTitleColor(ui::Color::black(), ui::ControlState::Selected);
    button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
    button->titleLabel()->setFont(ui::Font::system(18));
    button->setTag(static_cast<int>(which));
    return button;
}

std::optional<TitleSwitch> BasisNavigationTitleView::switchOf(const ui::Button& button) {
    for (const TitleSwitch which : {TitleSwitch::Recommend, TitleSwitch::Concern}) {
        if (button.tag() == static_cast<int>(which)) {
            return which;
        }
    }
    return std::nullopt;
}

void BasisNavigationTitleView::setupUI() {
    const double width = frame().width();

    navTitleLabel_ = ui::make<ui::Label>(ui::Rect{5, 9, 100, 25});
    navTitleLabel_->setTextAlignment(ui::TextAlignment::Left);
    navTitleLabel_->setFont(ui::Font::boldSystem(18));

    recommendBtn_ = makeSwitchButton({5, 9, 40, 25}, "推荐", TitleSwitch::Recommend);
    const auto first = recommendBtn_->frame();
    concernBtn_ = makeSwitchButton({first.width() + 20, 9, 40, 25}, "关注", TitleSwitch::Concern);

    // The underline sits 3 points left of the selected button and is 6 points wider.
    lineView_ = ui::make<ui::View>(ui::Rect{first.x() - 3, 40, first.width() + 6, 2.5});
    lineView_->setBackgroundColor(ui::Color::black());

    writeBBSBtn_ = ui::make<ui::Button>(ui::Rect{width - 145, 1, 44, 40});
    writeBBSBtn_->setImage(ui::Image::named("writeBBSIcon"));
    writeBBSBtn_->setHidden(true);
    writeBBSBtn_->setEnabled(false);

    searchBtn_ = ui::make<ui::Button>(ui::Rect{width - 100, 1, 44, 40});
    searchBtn_->setImage(ui::Image::named("searchIcon"));

    messageTipsBtn_ = ui::make<ui::Button>(ui::Rect{width - 45, 9, 23, 25});
    messageTipsBtn_->setImage(ui::Image::named("messageIcon"));

    tipsNumberLabel_ = ui::make<ui::Label>(ui::Rect{width - 30, 5, 20, 14});
    tipsNumberLabel_->setBackgroundColor(ui::Color::rgb(255, 0, 0));
    tipsNumberLabel_->setTextColor(ui::Color::white());
    tipsNumberLabel_->setFont(ui::Font::system(10));
    tipsNumberLabel_->setTextAlignment(ui::TextAlignment::Center);
    Pubilc::cutRoundView(tipsNumberLabel_, 7);
    tipsNumberLabel_->setUserInteractionEnabled(true);
    const auto& defaults = core::UserDefaults::standard();
    tipsNumberLabel_->setText(defaults.stringForKey(kTipsKey).value_or(""));
    tipsNumberLabel_->setHidden(defaults.integerForKey(kTipsKey) == 0);

    // In this order, so the badge lies above the message button.
    addSubview(navTitleLabel_);
    addSubview(recommendBtn_);
    addSubview(concernBtn_);
    addSubview(lineView_);
    addSubview(writeBBSBtn_);
    addSubview(searchBtn_);
    addSubview(messageTipsBtn_);
    addSubview(tipsNumberLabel_);
}

void BasisNavigationTitleView::setHiddenTitle(bool hiddenTitle) {
    hiddenTitle_ = hiddenTitle;
    if (hiddenTitle) {
        navTitleLabel_->setHidden(true);
    } else {
        recommendBtn_->setHidden(true);
        concernBtn_->setHidden(true);
        lineView_->setHidden(true);
    }
}

void BasisNavigationTitleView::setVCTitle(std::string title) {
    VCTitle_ = std::move(title);
    navTitleLabel_->setText(VCTitle_);
}

void BasisNavigationTitleView::setBtnTitle(std::string title) {
    btnTitle_ = std::move(title);
    concernBtn_->setTitle(btnTitle_);
}

void BasisNavigationTitleView::setTipsNumber(long long number) {
    tipsNumber_ = number;
    if (number == 0) {
        tipsNumberLabel_->setHidden(true);
        return;
    }
    const std::string text = std::to_string(number);
    tipsNumberLabel_->setHidden(false);
    tipsNumberLabel_->setText(text);
    auto& defaults = core::UserDefaults::standard();
    defaults.setObject(text, kTipsKey);
    defaults.synchronize();
}
