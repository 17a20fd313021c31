/*
 * Lays out a bordered text view and a rounded submit button, then checks and posts the text on a
 * tap. submitEvents ends editing first so the text is final, and alerts on blank text. A text that
 * checkTextLimit refuses is not sent, and any other text is sent untrimmed. Only the success
 * handler, which holds the screen weakly, clears the text.
 */
#include "account/UserFeedbackViewController.h"

#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Text.h"
#include "platform/core/Weak.h"
#include "store/UserInfo.h"

namespace {

constexpr double kFormSide = 15;
constexpr double kTextHeight = 200;
constexpr double kTextCorner = 10;
constexpr double kTextBorder = 0.5;
constexpr double kSubmitHeight = 40;
constexpr double kSubmitCorner = 20;

}  // namespace

void UserFeedbackViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    // The form leaves kFormSide on both sides: on a 375-point view it is 345 points wide.
    const double width = view()->bounds().size.width - 2 * kFormSide;

    descTextView_ = ui::make<ui::TextView>(ui::Rect{kFormSide, 20, width, kTextHeight});
    descTextView_->setTag(kTextTag);
    descTextView_->setFont(ui::Font::system(15));
    descTextView_->setBackgroundColor(ui::Color::white());
    Pubilc::setBorderRaidus(kTextCorner, kTextBorder, Pubilc::colorWithHexString("CFD8DC"),
                            descTextView_);
    view()->addSubview(descTextView_);

    // The button sits 30 points below the text view's bottom edge: 20 + 200 + 30 = 250.
    submitBtn_ =
        ui::make<ui::Button>(ui::Rect{kFormSide, 20 + kTextHeight + 30, width, kSubmitHeight});
    submitBtn_->setTitle("提交");
    submitBtn_->setTitleColor(ui::Color::white());
    submitBtn_->setBackgroundColor(Pubilc::colorWithHexString("0EBAF4"));
    Pubilc::cutRoundView(submitBtn_, kSubmitCorner);
    submitBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                          core::weakCallback(this, &UserFeedbackViewController::submitEvents));
    view()->addSubview(submitBtn_);
}

void UserFeedbackViewController::submitEvents() {
    view()->endEditing(true);
    // The server refuses an empty text with a message that names no field.
    if (core::trimmed(descTextView_->text()).empty()) {
        createAlertforMessage(*this, kNoContent);
        return;
    }
    // The untrimmed text is measured, so leading and trailing blanks count toward
    // protocol::limits::kFeedback; a false here ends the tap with no request.
    if (!checkTextLimit(*this, descTextView_->text(), kContentName, protocol::limits::kFeedback)) {
        return;
    }
    std::weak_ptr<UserFeedbackViewController> screen =
        std::static_pointer_cast<UserFeedbackViewController>(shared_from_this());
    RequestHelper::shareInstance().post<protocol::feedback::kSend>(
        {.ssTitle = "", .ssContent = descTextView_->text(), .ssHideName = 0},
        [screen](const protocol::NoData&) {
            // Once the screen is gone the reply changes nothing; failures go to alertFailureOn
            // with the same weak screen.
            if (const auto shown = screen.lock()) {
                shown->descTextView_->setText("");
            }
        },
        alertFailureOn(screen), true);
}
