/*
 * Holds the shared edit menu's state and decides which items it offers by walking the responder
 * chain. showMenu records the target rect and view, then hides again at once when offeredItems
 * finds nothing. performItem finds an offered item by title, hides the menu and has performer()
 * run the action. Each query walks the chain afresh, so the result follows the current first
 * responder.
 */
#include "platform/ui/EditMenu.h"

#include "platform/core/ServiceSlot.h"
#include "platform/ui/Responder.h"
#include "platform/ui/SystemText.h"
#include "platform/ui/View.h"

namespace ui {

EditMenu& EditMenu::shared() {
    return core::serviceSlot<EditMenu>.get("EditMenu", [] { return std::make_shared<EditMenu>(); });
}

std::vector<MenuItem> EditMenu::standardItems() {
    return {
        {systemText(SystemWord::Cut), "cut"},
        {systemText(SystemWord::Copy), "copy"},
        {systemText(SystemWord::Paste), "paste"},
        {systemText(SystemWord::Select), "select"},
        {systemText(SystemWord::SelectAll), "selectAll"},
        {systemText(SystemWord::Delete), "delete"},
    };
}

Responder* EditMenu::performer(const std::string& action) const {
    // The chain starts where the selection is: the first responder when it is the target view
    // or inside it, else the target view; without a target, the first responder.
    Responder* first = Responder::current();
    auto view = view_.lock();
    Responder* start = first;
    if (view) {
        auto* focused = dynamic_cast<View*>(first);
        // For example, a focused text field inside the target view starts the chain at the field.
        // A field elsewhere, or a first responder that is not a View, starts it at the target
        // view.
        start = focused && focused->isDescendantOf(view.get()) ? first : view.get();
    }
    for (Responder* r = start; r; r = r->nextResponder()) {
        if (r->canPerformAction(action)) {
            return r;
        }
    }
    return nullptr;
}

void EditMenu::showMenu(const Rect& rect, const std::shared_ptr<View>& view) {
    rect_ = rect;
    view_ = view;
    visible_ = true;
    // view_ must be stored before this check, because performer() starts its chain walk from it.
    if (offeredItems().empty()) {
        visible_ = false;
    }
}

bool EditMenu::isMenuVisible() const {
    return visible_ && !view_.expired();
}

std::vector<MenuItem> EditMenu::offeredItems() const {
    std::vector<MenuItem> offered;
    const auto standard = standardItems();
    // System items come first. An app item whose title matches a system item's is shadowed in
    // performItem, which takes the first match.
    for (const auto* list : {&standard, &items_}) {
        for (const auto& item : *list) {
            if (performer(item.action)) {
                offered.push_back(item);
            }
        }
    }
    return offered;
}

bool EditMenu::performItem(const std::string& title) {
    if (!isMenuVisible()) {
        return false;
    }
    for (const auto& item : offeredItems()) {
        if (item.title == title) {
            Responder* r = performer(item.action);
            // The menu is hidden before the action runs, so the action sees it closed.
            visible_ = false;
            if (r) {
                r->performAction(item.action);
            }
            return true;
        }
    }
    return false;
}

}  // namespace ui
