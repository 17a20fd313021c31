#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Text.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace driver {

// The screen as text: what a person sees, one element per line, front to back.
//
// Order of the blocks:
//   1. alerts and action sheets, front-most first;
//   2. popup windows above the main window, front-most first (one `popup` line each, their
//      contents indented under it);
//   3. the edit menu while it shows;
//   4. the main window: the navigation bar of the screen first, then the screen's views in
//      their order in the view tree (table and collection items in the order they stand);
//   5. the keyboard: the app's own input view (`keypad`) or the system keyboard;
//   6. the tab bar.
//
// A line is `KIND[ #TAG][ TEXTS][ FLAGS]`, indented two spaces per level of nesting:
//   - texts are in double quotes (`"`, `\` and control characters escaped as in C), picture
//     names in angle brackets (`<searchIcon>`), also for pictures inside a text;
//   - the tag shows when it is not 0;
//   - flags, in this order where they apply: [selected] [focused] [editable] [disabled]
//     [badge TEXT].
// The kinds:
//   alert "TITLE" / sheet "TITLE"      (no text when the alert has no title), then indented
//     message "TEXT"                  and one line per action in the order they show:
//     action "TITLE"
//   popup                             a window above the main one; its views indented under it
//   menu "Copy" "Select All" ...      the edit menu's offered items
//   nav "TITLE"                       the navigation bar (no text while a title view shows);
//     back "TITLE"                    indented: the back button, left items, the title view's
//                                     contents, right items
//   label "TEXT"                      a label with text
//   button "TITLE" <IMAGE>            a button: its title and/or picture
//   field "TEXT" / field placeholder "TEXT"   a text field (secure text as dots)
//   textview                          a text view; its visible lines indented as `| LINE`
//   image <NAME>                      a picture from the resources
//   control "TEXT"                    a control of the app's own kind, by its accessibility label
//   view "TEXT"                       any other view that has an accessibility label
//   row "TEXT" <IMAGE> ...            a table row: the texts and pictures in the cell; its
//   item "TEXT" ...                   controls indented under it (item: a collection cell)
//   picker                            a picker; indented, per wheel, the selected row (*) and
//     wheel N: ... "A" *"B" "C" ...   its neighbours ("..." where more rows follow)
//   segments *"A" "B"                 a segmented control, the selected segment marked *
//   slider 0.5 / progress 0.5 / pages 2/5 / spinner
//   keypad "1" "2" <kbDelete> ...     the app's input view: its keys in order (other views in it
//                                     indented under it)
//   keyboard                          the system keyboard
//   tab "TITLE"                       a tab bar button
// Hidden views, views with alpha below 0.01, and views outside their clipping ancestors or off
// the screen are left out. Containers without text of their own (plain views, scroll views,
// tables) add no line; their contents take their place in the indentation. The text is
// deterministic: the same screen gives the same text.
//
// For example, a form pushed from a list, its first field being filled on the app's keypad:
//   nav "梯形螺纹"
//     back "加工库"
//     button "选择"
//   label "大径"
//   field #101 "12.5" [focused]
//   label "螺距"
//   field #102 placeholder "请输入数据"
//   button "生成代码"
//   button "提交" [disabled]
//   keypad "1" "2" "3" "4" "5" "6" "7" "8" "9" "·" "0" <kbDelete> "换行"

// What a finger can aim at: one name (a text, title or picture name) and where it shows.
struct ScreenTarget {
    std::string name;
    // The view the finger aims at; none for edit-menu items.
    std::weak_ptr<ui::View> view;
    // The visible part, in screen coordinates.
    ui::Rect rect;
    bool enabled = true;
    // True for controls: the touch must land in `view` itself. False for texts and pictures:
    // the touch may go to the ancestor that takes it (a row, a card with a tap recogniser).
    bool control = true;
    // Done instead of a touch (edit-menu items); returns whether it happened.
    std::function<bool()> perform;
};

// One shown view: with a line, or without one (a container, kept for lookups by tag).
struct ScreenNode {
    int depth = 0;
    std::string line;  // without the indentation; empty for a container
    std::weak_ptr<ui::View> view;
    int tag = 0;
    ui::Rect rect;  // visible part, screen coordinates
    std::vector<ScreenTarget> targets;
};

// The screen at one moment. Capture it, use it, let it go: it refers to the views weakly.
class ScreenSnapshot {
  public:
    // Lays the roots out (as a display pass would) and reads the screen.
    static ScreenSnapshot capture();

    // The lines, indented, each ending in a line break.
    std::string text() const;
    // In the order of the text.
    const std::vector<ScreenNode>& nodes() const { return nodes_; }

    // The first shown view with `tag`, in the order of the text.
    const ScreenNode* findTag(int tag) const;
    // The node that shows `view`, or none.
    const ScreenNode* nodeFor(const ui::View* view) const;
    // What shows `view` on screen, for messages: the line of the nearest element that contains
    // it (`button "确定"`), else where it is (`popup`, `keypad`, `view #3 at 0,64 375x100`).
    std::string describe(const ui::View* view) const;
    // Why the first view that `matches` in the roots' trees is not on screen: "hidden",
    // "transparent", "scrolled out of sight", "outside its container", "off screen"; none when
    // no view matches (or it is on screen after all).
    std::optional<std::string> whyNotShown(
        const std::function<bool(const ui::View&)>& matches) const;

  private:
    friend class SnapshotBuilder;
    std::vector<ScreenNode> nodes_;
    std::vector<std::shared_ptr<ui::View>> roots_;  // the roots read, front to back
};

// The screen text now.
std::string screenText();

// The names a view answers to, shown or not: its text, title, placeholder, picture name and
// accessibility label (empty ones left out).
std::vector<std::string> namesOf(const ui::View& view);

// A text in double quotes with `"`, `\` and control characters escaped.
using core::quote;

}  // namespace driver
