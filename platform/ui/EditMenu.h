#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class Responder;
class View;

struct MenuItem {
    std::string title;
    std::string action;  // the name a responder answers in canPerformAction/performAction
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// The shared edit menu over selected text: the system's items (cut, copy, paste, ...) and the
// app's own, each offered only where a responder along the chain can perform its action. The
// chain starts at the view the menu points at (or at the first responder inside it).
class EditMenu {
  public:
    static EditMenu& shared();

    // The app's own items, offered after the system's. They stay installed until replaced.
    const std::vector<MenuItem>& menuItems() const { return items_; }
    void setMenuItems(std::vector<MenuItem> items) { items_ = std::move(items); }
    // Actions "cut", "copy", "paste", "select", "selectAll", "delete", titled in the app's
    // language (systemText).
    static std::vector<MenuItem> standardItems();

    // Shows the menu pointing at `rect` of `view`; it stays hidden when no item is offered.
    void showMenu(const Rect& rect, const std::shared_ptr<View>& view);
    void hideMenu() { visible_ = false; }
    // Shown, and its view still there.
    bool isMenuVisible() const;
    const Rect& targetRect() const { return rect_; }
    std::shared_ptr<View> targetView() const { return view_.lock(); }

    // The items offered now, system items first.
    std::vector<MenuItem> offeredItems() const;
    // A person taps the offered item titled `title`: the menu hides and the first responder
    // along the chain that can perform its action does. False when no such item is offered.
    bool performItem(const std::string& title);

  private:
    Responder* performer(const std::string& action) const;

    std::vector<MenuItem> items_;
    bool visible_ = false;
    Rect rect_;
    std::weak_ptr<View> view_;
};

}  // namespace ui
