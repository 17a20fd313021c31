#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

// The look the account screens share (their interface files): a scroll view holding one column
// of fields and wide rounded buttons, 30 points in from the sides.
namespace account_form {

inline constexpr double kSide = 30;
inline constexpr double kFieldHeight = 44;
inline constexpr double kButtonHeight = 50;
// Room a code field leaves for the code button beside it.
inline constexpr double kCodeFieldTrailing = 100;

// The scroll view that holds the form, filling the screen's view; a tap on its background ends
// editing (headle:).
std::shared_ptr<ui::ScrollView> makeForm(ui::ViewController& screen);
// A field with its tag, at `y`, as wide as the form (less `trailing` points for a button).
std::shared_ptr<ui::TextField> addField(ui::ScrollView& form, int tag, double y,
                                        const std::string& placeholder,
                                        ui::KeyboardType keyboard = ui::KeyboardType::Default,
                                        bool secure = false, double trailing = 0);
// A wide black button with a white title at `y`.
std::shared_ptr<ui::Button> addMainButton(ui::ScrollView& form, const std::string& title, double y);
// A plain text button.
std::shared_ptr<ui::Button> addTextButton(ui::ScrollView& form, const std::string& title,
                                          const ui::Rect& frame);
// The SMS-code button beside a field at `y`, titled "获取".
std::shared_ptr<ui::Button> addCodeButton(ui::ScrollView& form, double y);

}  // namespace account_form
