#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class AttributedString;
class View;
struct TextAttachment;

// The screen as text (read by the driver, see driver/ScreenText.h) is written by the views
// themselves: each kind of view overrides View::describe, next to its own code, and tells the
// ScreenWriter what it shows. A new kind adds that one function and touches nothing else; a kind
// that does not override it is read as its nearest base reads it.
//
// An app's own control, for example (declared in its class as
// `void describe(ui::ScreenWriter& out, const ui::ScreenPlace& at) const override;`):
//
//     void StarRating::describe(ui::ScreenWriter& out, const ui::ScreenPlace& at) const {
//         if (!at.onScreen()) {
//             return out.container(*this, at);
//         }
//         auto& node = out.line(*this, at, ui::kindLine("stars", *this) + " " +
//                                              std::to_string(stars_) + "/5");
//         ui::ScreenWriter::aim(node, *this, at.visible, {accessibilityLabel()},
//                               /*control=*/true, isEnabled());
//         out.visitSubviews(*this, at.inner(), at.clip);
//     }
//
// reads `stars #7 3/5`, is tapped by its accessibility label, and in a table row stands on a
// line of its own under the row's. A node returned by line() or node() stays valid until the
// next call on the writer.

// What a finger can aim at: one name (a text, title or picture name) and where it shows.
struct ScreenTarget {
    std::string name;
    // The view the finger aims at; none for edit-menu items.
    std::weak_ptr<View> view;
    // The visible part, in screen coordinates.
    Rect rect;
    bool enabled = true;
    // True for controls: the touch must land in `view` itself. False for texts and pictures:
    // the touch may go to the ancestor that takes it (a row, a card with a tap recogniser).
    bool control = true;
    // Done instead of a touch (edit-menu items); returns whether it happened.
    std::function<bool()> perform;
};

// One shown view: with a line, or without one (kept for lookups by tag).
struct ScreenNode {
    int depth = 0;
    std::string line;  // without the indentation; empty for a view without a line
    std::weak_ptr<View> view;
    int tag = 0;
    Rect rect;  // visible part, screen coordinates
    std::vector<ScreenTarget> targets;
    // A tap on the view does something though it is no control (a row, a picker, a text view).
    bool respondsToTap = false;
};

// Where the view being described shows.
struct ScreenPlace {
    int depth = 0;  // the indentation of its line
    Rect visible;   // the part in sight, screen coordinates; empty when out of sight
    Rect clip;      // what clips its subviews: `visible` when it clips to its bounds
    // Its lines are keys of the app's keypad (buttons there read as keys, see ScreenWriter::key).
    bool readingKeys = false;

    bool onScreen() const { return !visible.isEmpty(); }
    // The depth of lines under this view's own.
    int inner() const { return depth + 1; }
};

// How the subviews of a view are read.
enum class SubviewOrder {
    Tree,      // in the view tree's order
    Position,  // top to bottom, then left to right (rows and items, whatever the reuse order)
};

// Where View::describe writes. The driver implements it; the views only call it.
//
// A describer makes one of these calls for its view: line/node (an element of its own), text
// (a view that names itself by a text or picture), container (nothing of its own), row (a table
// row or collection item), key (a keypad's key), readsAtEnd (the main window's bottom bar). Inside
// a row, texts join the row's line while elements stand on lines of their own under it; in the
// app's keypad, buttons are keys and the other elements stand under the keypad's line.
class ScreenWriter {
  public:
    virtual ~ScreenWriter() = default;

    // A line of the view's own, `KIND[ #TAG][ TEXTS][ FLAGS]` (see kindLine, appendFlag), at
    // `at.depth`; aim at it with aim(). Its subviews are up to the describer (visitSubviews).
    virtual ScreenNode& line(const View& view, const ScreenPlace& at, std::string line) = 0;
    // No line, yet an element of its own that is found by its tag (a control out of sight, a
    // scroll view's frame).
    virtual ScreenNode& node(const View& view, const ScreenPlace& at) = 0;
    // A view that shows one text or picture (`shown`, quoted or as <name>) and answers to
    // `names`: the line `KIND[ #TAG] SHOWN` with its subviews under it; in a row, one more text on
    // the row's line, named by the first name. Out of sight: a container.
    virtual void text(const View& view, const ScreenPlace& at, std::string_view kind,
                      std::string shown, std::vector<std::string> names) = 0;
    // No line: the subviews take the view's place at the same depth (kept for lookups by tag).
    virtual void container(const View& view, const ScreenPlace& at,
                           SubviewOrder order = SubviewOrder::Tree) = 0;
    // A table row or collection item (`kind` "row" or "item"): the texts and pictures under it on
    // its line, then `[selected]`; the elements under it on lines of their own below.
    virtual void row(const View& cell, const ScreenPlace& at, std::string_view kind,
                     bool selected) = 0;
    // A key of the app's keypad (while `at.readingKeys`): `shown` joins the keypad's line.
    virtual void key(const View& key, const ScreenPlace& at, std::string shown,
                     std::vector<std::string> names, bool enabled) = 0;
    // The view's lines head those of its siblings (the navigation bar heads its screen, though
    // it lies above it in the tree). Called from the view's describe, at any point of it.
    virtual void readsFirst() = 0;
    // The main window's bottom bar: its lines come last of all, below the keyboard's. Returns
    // false, having written nothing, for a bar elsewhere.
    virtual bool readsAtEnd(const View& bar, const ScreenPlace& at) = 0;

    // Reads another view (a subview, a bar item) at `depth`, clipped to `clip`.
    virtual void visit(const View& view, int depth, const Rect& clip) = 0;
    // Reads the subviews of `view` at `depth`, clipped to `clip`.
    virtual void visitSubviews(const View& view, int depth, const Rect& clip,
                               SubviewOrder order = SubviewOrder::Tree) = 0;

    // Targets for `names` (empty and repeated ones left out) at `rect` on `node`.
    static void aim(ScreenNode& node, const View& view, const Rect& rect,
                    const std::vector<std::string>& names, bool control = false,
                    bool enabled = true);
};

// The pieces of a line.
// `KIND`, or `KIND #TAG` when the view has a tag.
std::string kindLine(std::string_view kind, const View& view);
// A picture by name: <name>.
std::string picture(std::string_view name);
// ` [FLAG]` when `on`.
void appendFlag(std::string& line, bool on, std::string_view flag);
// A number as the screen shows it (at most 6 significant digits, "C" locale).
std::string screenNumber(double value);
// The characters shown, with the pictures in the flow as <name>.
std::string shownText(const AttributedString& text);
// The name a picture in a text goes by: its image's resource name, else the attachment's own.
std::string attachmentName(const TextAttachment* attachment);
// The label set on the view itself (not the one its class derives from what it shows).
std::string explicitLabel(const View& view);

}  // namespace ui
