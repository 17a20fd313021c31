#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver/Refusal.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ScreenDescription.h"
#include "platform/ui/View.h"

namespace driver {

// The screen as text: what a person sees, one element per line, front to back. Each kind of
// view writes its own lines (View::describe, see ui/ScreenDescription.h); this reads the screen's
// roots in order and puts the lines together.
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
//     [badge TEXT], and last [under the keyboard] / [under the keypad] for what the keyboard
//     hides whole.
// The kinds:
//   alert "TITLE" / sheet "TITLE"      (no text when the alert has no title), then indented
//     message "TEXT"                  and one line per action in the order they show:
//     action "TITLE"
//   popup                             a window above the main one; its views indented under it
//   menu "拷贝" "全选" ...            the edit menu's offered items
//   nav "TITLE"                       the navigation bar (no text while a title view shows);
//     back "TITLE"                    indented: the back button, left items, the title view's
//                                     contents, right items
//   label "TEXT"                      a label with text
//   button "TITLE" <IMAGE>            a button: its title and/or picture
//   field "TEXT" / field placeholder "TEXT"   a text field (secure text as dots)
//   textview                          a text view; its visible lines indented as `| LINE`
//   image <NAME>                      a picture from the resources, or one without a name of
//                                     its own (a photo, a download) by the view's label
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
// Hidden views, views with alpha below 0.01, views outside their clipping ancestors or off the
// screen, and views that a page in front hides whole (a screen's opaque view laid over the views
// before it, as a title switch lays a new page) are left out. A picture in a text shows as
// <NAME> by its image's name or its attachment's, and a finger aims at it there. Containers without
// text of their own (plain views, scroll views, tables) add no line; their contents take their
// place in the indentation. The text is deterministic: the same screen gives the same text.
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

// Why nothing of the app can be reached while it is in the background.
inline constexpr std::string_view kInBackground =
    "the app is in the background (app foreground opens it)";

using ui::ScreenNode;
using ui::ScreenTarget;

// The screen at one moment. Capture it, use it, let it go: it refers to the views weakly.
class ScreenSnapshot {
  public:
    // Lays the roots out (as a display pass would) and reads the screen.
    [[nodiscard]] static ScreenSnapshot capture();

    // The lines, indented, each ending in a line break.
    std::string text() const;
    // In the order of the text.
    const std::vector<ScreenNode>& nodes() const { return nodes_; }

    // The first shown view with `tag`, in the order of the text.
    const ScreenNode* findTag(int tag) const;
    // The node that shows `view`, or none.
    const ScreenNode* nodeFor(const ui::View* view) const;
    // What shows `view` on screen, for messages, as a person would name it: the alert, sheet,
    // popup, keypad or keyboard it belongs to ("the sheet (举报, 分享)", `alert "提示"`), the name
    // a view gives itself (View::coverName: "the loading overlay"), else the line of the nearest
    // element that contains it (`button "确定"`), else what it holds.
    std::string describe(const ui::View* view) const;
    // Why the first view that `matches` in the roots' trees is not on screen: "hidden",
    // "faded out", "covered by another page", "scrolled out of sight", "outside its container",
    // "off screen", or the app in the background; none when no view matches (or it is on screen
    // after all).
    std::optional<Refusal> whyNotShown(const std::function<bool(const ui::View&)>& matches) const;

  private:
    friend class SnapshotBuilder;
    std::vector<ScreenNode> nodes_;
    std::vector<std::shared_ptr<ui::View>> roots_;  // the roots read, front to back
    // The app is in the background: none of its views is on screen.
    bool background_ = false;
    // Views left out because a page in front hides them.
    std::vector<std::weak_ptr<ui::View>> covered_;
    // Person's names of the layers above the screen: alerts, sheets, popups, the keyboard.
    std::vector<std::pair<const ui::View*, std::string>> layerNames_;
};

// The screen text now.
[[nodiscard]] std::string screenText();

// The names a view answers to, shown or not: those its describer aims a finger at were it in full
// sight (its text, title, placeholder, picture name...; a text view's lines within its bounds) and
// its own accessibility label (empty ones left out).
[[nodiscard]] std::vector<std::string> namesOf(const ui::View& view);

}  // namespace driver
