/*
 * Replaces the selection and places the caret at its start plus the typed character count: with a
 * selection at 5 and two characters typed, the caret lands at 7.
 */
#include "machining/UITextField+CTPTextField.h"

#include "platform/ui/TextField.h"

void changTextWithNSString(ui::TextField& field, const std::string& text) {
    const ui::Range selection = field.selectedRange();
    field.setText(ui::replacingCharacters(field.text(), selection, text));
    field.setSelectedRange({selection.location + ui::characterCount(text), 0});
}
