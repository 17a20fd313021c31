#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Text.h"

namespace ui {

class View;

// What the keyboard types into, and what the edit menu edits: a text field or a text view (one
// that cannot be edited never takes the focus). The edit menu over editable text is one set of
// actions for both: paste while the pasteboard holds text, select (at a caret in some text) and
// select-all (text not all selected), and with a selection cut and copy (secure text is neither
// cut nor copied). A paste and a cut replace the selection as typing does (insertText,
// deleteBackward), so the owner's checks on typing hold for them too.
class TextInput {
  public:
    virtual ~TextInput() = default;
    // Typing: replaces the selection, as a key press does (the delegate may refuse).
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    virtual bool hasText() const = 0;
    // The text as a person sees it (a secure field's as dots).
    virtual std::string inputText() const = 0;
    // The return key (a text field asks its delegate; a text view inserts a line break).
    virtual void returnKey() { insertText("\n"); }
    // A view of the app's own shown in place of the keyboard (a keypad), or none.
    virtual std::shared_ptr<View> inputView() const = 0;

    // The selection in characters, clamped to the text; the caret when empty.
    virtual Range selectedRange() const = 0;
    virtual void setSelectedRange(Range range) = 0;

    // The edit menu's actions over editable text: "paste", "select", "selectAll", "cut", "copy".
    bool canPerformEditAction(const std::string& action) const;
    void performEditAction(const std::string& action);

  protected:
    // Whether a person may edit it now (an enabled field, an editable text view).
    virtual bool takesEdits() const = 0;
    // Whether its text may leave it (not a secure field's).
    virtual bool copiesText() const { return true; }
    // Its length in characters, the characters of `range` (within the text) and the word around
    // the character at `index` (none at a blank).
    virtual size_t characterLength() const = 0;
    virtual std::string charactersIn(Range range) const = 0;
    virtual std::optional<Range> wordAround(size_t index) const = 0;

    // A finger rested on it: it takes the focus (when it can) and the edit menu shows over it.
    void pressedLongToEdit();
    // The shared edit menu over the whole input; hidden again when it points at this input.
    void showEditMenu();
    void hideEditMenu() const;

  private:
    View& asView();
    const View& asView() const;
};

}  // namespace ui
