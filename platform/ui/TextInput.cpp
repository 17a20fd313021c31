/*
 * Implements the edit menu actions that text inputs share. canPerformEditAction decides whether an
 * action is offered from takesEdits, the pasteboard and the selection. performEditAction carries
 * the action out through the typing and selection hooks that a subclass supplies. Each input is
 * also a View, reached by a cross-cast. The shared EditMenu is shown over that view's bounds and
 * hidden only when it targets this view.
 */
#include "platform/ui/TextInput.h"

#include "platform/ui/EditMenu.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/View.h"

namespace ui {

View& TextInput::asView() {
    // This casts across from the interface to the View that the concrete class also derives from.
    // A dynamic_cast to a reference throws std::bad_cast if the object is not a View.
    return dynamic_cast<View&>(*this);
}

const View& TextInput::asView() const {
    return dynamic_cast<const View&>(*this);
}

bool TextInput::canPerformEditAction(const std::string& action) const {
    if (!takesEdits()) {
        return false;
    }
    if (action == "paste") {
        return Pasteboard::general().hasStrings();
    }
    const size_t length = characterLength();
    const Range selection = selectedRange();
    if (action == "select") {
        // Select is offered only at a caret in non-empty text. With 10 characters, a selection of
        // {3,0} allows it and {3,2} does not.
        return length > 0 && selection.length == 0;
    }
    if (action == "selectAll") {
        return length > 0 && selection.length < length;
    }
    if (action == "cut" || action == "copy") {
        return selection.length > 0 && copiesText();
    }
    return false;
}

void TextInput::performEditAction(const std::string& action) {
    // Holds a strong reference to the view while the action runs, because insertText or
    // deleteBackward may call out to a delegate.
    auto keep = asView().weak_from_this().lock();
    if (action == "paste") {
        insertText(Pasteboard::general().string().value_or(""));
    } else if (action == "select") {
        // The word before the caret, else all of it.
        const size_t caret = selectedRange().location;
        // The character before the caret is the one looked up. A caret at 5 in "hello world"
        // selects {0,5}, and a caret at 0 looks at index 0.
        const auto word = wordAround(caret > 0 ? caret - 1 : 0);
        setSelectedRange(word ? *word : Range{0, characterLength()});
        showEditMenu();
    } else if (action == "selectAll") {
        setSelectedRange({0, characterLength()});
        showEditMenu();
    } else if (action == "copy" || action == "cut") {
        Pasteboard::general().setString(charactersIn(selectedRange()));
        if (action == "cut") {
            // Cut relies on deleteBackward removing a non-empty selection, so the removal passes
            // the same checks as typing.
            deleteBackward();
        }
    }
}

void TextInput::pressedLongToEdit() {
    auto& view = asView();
    // The menu appears only when the view is already focused or the focus is granted.
    if (!view.isFirstResponder() && !view.becomeFirstResponder()) {
        return;
    }
    showEditMenu();
}

void TextInput::showEditMenu() {
    auto& view = asView();
    EditMenu::shared().showMenu(view.bounds(), view.shared_from_this());
}

void TextInput::hideEditMenu() const {
    auto& menu = EditMenu::shared();
    // Compares addresses, so a menu showing over another input is left alone.
    if (menu.isMenuVisible() && menu.targetView().get() == &asView()) {
        menu.hideMenu();
    }
}

}  // namespace ui
