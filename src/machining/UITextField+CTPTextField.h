#pragma once

#include <string>

namespace ui {
class TextField;
}

// The keypad's typing into a field: `text` replaces the field's selection, or goes in at the
// caret when nothing is selected, and the caret stands right after it. The field's delegate is
// not asked (the keys edit the field directly).
void changTextWithNSString(ui::TextField& field, const std::string& text);
