/*
 * Builds the shared layout of the account screens. makeForm creates a scroll view the size of the
 * screen's view and adds it to that view. The add* helpers then place fields and buttons into that
 * form at a y the caller chooses. Their widths come from the form's current frame, so the form
 * must be made and sized before any helper runs. The form's tap recognizer ends editing wherever
 * the user taps, and it does not swallow the taps that fields and buttons need.
 */
#include "account/AccountForm.h"

#include "account/SmsResendCountdown.h"
#include "base/Pubilc.h"
#include "platform/ui/GestureRecognizer.h"

namespace account_form {

namespace {
// Width of the code button. On a 375-point form it spans x 255 to 345. A code field with
// kCodeFieldTrailing 100 is 375 − 60 − 100 = 215 wide, runs from 30 to 245, and so leaves a
// 10-point gap before the button.
constexpr double kCodeButtonWidth = 90;
}  // namespace

std::shared_ptr<ui::ScrollView> makeForm(ui::ViewController& screen) {
    auto form = ui::make<ui::ScrollView>(screen.view()->bounds());
    form->setAlwaysBounceVertical(true);
    form->setShowsVerticalScrollIndicator(false);
    auto headle = ui::make<ui::TapGestureRecognizer>();
    // Without this, the recognizer would cancel the touches that the fields and buttons under the
    // tap should still receive.
    headle->setCancelsTouchesInView(false);
    // Captured weakly so the tap handler does not own the form. If the form is gone, a tap does
    // nothing.
    std::weak_ptr<ui::View> weakForm = form;
    headle->addTarget([weakForm](ui::GestureRecognizer&) {
        if (auto shown = weakForm.lock()) {
            shown->endEditing(true);
        }
    });
    form->addGestureRecognizer(headle);
    screen.view()->addSubview(form);
    return form;
}

std::shared_ptr<ui::TextField> addField(ui::ScrollView& form, int tag, double y,
                                        const std::string& placeholder, ui::KeyboardType keyboard,
                                        bool secure, double trailing) {
    // Both margins and the trailing room are taken off the form's width. For example, 375 − 60 − 0
    // = 315, or 215 with trailing 100.
    const double width = form.frame().width() - 2 * kSide - trailing;
    auto field = ui::make<ui::TextField>(ui::Rect{kSide, y, width, kFieldHeight});
    field->setTag(tag);
    field->setPlaceholder(placeholder);
    field->setKeyboardType(keyboard);
    field->setSecureTextEntry(secure);
    field->setFont(ui::Font::system(15));
    field->setBorderStyle(ui::TextBorderStyle::None);
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    field->setBackgroundColor(ui::Color::white());
    Pubilc::cutRoundView(field, 4);
    form.addSubview(field);
    return field;
}

std::shared_ptr<ui::Button> addMainButton(ui::ScrollView& form, const std::string& title,
                                          double y) {
    auto button =
        ui::make<ui::Button>(ui::Rect{kSide, y, form.frame().width() - 2 * kSide, kButtonHeight});
    button->setTitle(title);
    button->setTitleColor(ui::Color::white());
    button->titleLabel()->setFont(ui::Font::system(17));
    button->setBackgroundColor(Pubilc::colorWithHexString("253238"));
    form.addSubview(button);
    return button;
}

std::shared_ptr<ui::Button> addTextButton(ui::ScrollView& form, const std::string& title,
                                          const ui::Rect& frame) {
    auto button = ui::make<ui::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(Pubilc::colorWithHexString("253238"));
    button->titleLabel()->setFont(ui::Font::system(14));
    form.addSubview(button);
    return button;
}

std::shared_ptr<ui::Button> addCodeButton(ui::ScrollView& form, double y) {
    // Right-aligned at kSide from the form's right edge, at the same y and height as the field
    // beside it.
    auto button = ui::make<ui::Button>(ui::Rect{form.frame().width() - kSide - kCodeButtonWidth, y,
                                                kCodeButtonWidth, kFieldHeight});
    button->setTitle(SmsResendCountdown::kIdleTitle);
    button->setTitleColor(ui::Color::white());
    button->titleLabel()->setFont(ui::Font::system(15));
    button->setBackgroundColor(Pubilc::colorWithHexString("253238"));
    Pubilc::cutRoundView(button, 4);
    form.addSubview(button);
    return button;
}

}  // namespace account_form
