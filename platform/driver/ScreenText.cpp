/*
 * Builds a ScreenSnapshot: a flat list of indented lines, each tied to a view, its visible screen
 * rect and the names a finger can aim at. SnapshotBuilder reads the alert layer, then windows in
 * front of the main one as popups, the edit menu, the main window, the keyboard or app keypad, and
 * last the deferred tab bars. Views describe themselves by calling back into its ScreenWriter
 * methods, which add lines, gather texts into rows or keys into the keypad, and skip views wholly
 * behind a page. The finished snapshot prints as text, finds nodes by tag or view, names what
 * stands in front of a view, and explains why a matching view is not shown. namesOf reuses the
 * same callbacks with a writer that only collects names.
 */
#include "platform/driver/ScreenText.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

#include "platform/core/Text.h"
#include "platform/services/PushService.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/EditMenu.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

namespace driver {

using ui::Rect;
using ui::ScreenPlace;
using ui::SubviewOrder;
using ui::View;

namespace {

Rect screenRectOf(const View& view) {
    return view.convertRect(view.bounds(), nullptr);
}

// Judges the view alone. Because read stops at a view that fails this, nothing under a hidden or
// faded ancestor is ever described.
bool isShownItself(const View& view) {
    return !view.isHidden() && view.alpha() >= 0.01;
}

// A screen's own view that hides what lies under it: a page laid over another page.
bool coversAsAPage(const View& view) {
    // Only a near-opaque view with a near-opaque background that is a view controller's own view
    // counts. A translucent overlay or a plain subview never hides what lies under it.
    const auto& background = view.backgroundColor();
    return isShownItself(view) && view.alpha() >= 0.99 && background && background->alpha >= 0.99 &&
           dynamic_cast<const ui::ViewController*>(view.owningResponder());
}

// "the sheet "TITLE" (A, B)": a layer by its title and the names of its buttons.
std::string layerName(std::string kind, const std::string& title,
                      const std::vector<std::string>& buttons) {
    if (!title.empty()) {
        kind += " " + core::quoted(title);
    }
    // Empty and repeated button names are dropped, keeping first-seen order. Example: kind "the
    // sheet", title Share, buttons Copy, empty, Copy, Cancel gives the sheet, the quoted title,
    // then (Copy, Cancel).
    std::vector<std::string> named;
    for (const auto& button : buttons) {
        if (!button.empty() && std::find(named.begin(), named.end(), button) == named.end()) {
            named.push_back(button);
        }
    }
    if (named.empty()) {
        return kind;
    }
    std::string list;
    for (const auto& name : named) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return kind + " (" + list + ")";
}

// The names a view's describer aims at, read without writing a line: a writer that keeps the
// targets and goes no deeper than the view.
class NameCollector final : public ui::ScreenWriter {
  public:
    std::vector<std::string> names;

    // Hands back throwaway nodes so the describer can attach targets to them; nothing is printed.
    ScreenNode& line(const View&, const ScreenPlace&, std::string) override { return scratch(); }
    ScreenNode& node(const View&, const ScreenPlace&) override { return scratch(); }
    void text(const View&, const ScreenPlace&, std::string_view, std::string,
              std::vector<std::string> aimedAt) override {
        names.insert(names.end(), aimedAt.begin(), aimedAt.end());
    }
    void container(const View&, const ScreenPlace&, SubviewOrder) override {}
    void row(const View&, const ScreenPlace&, std::string_view, bool) override {}
    void key(const View&, const ScreenPlace&, std::string, std::vector<std::string> aimedAt,
             bool) override {
        names.insert(names.end(), aimedAt.begin(), aimedAt.end());
    }
    void readsFirst() override {}
    bool readsAtEnd(const View&, const ScreenPlace&) override { return true; }
    // Visiting does nothing, so the describer never reaches into subviews and only the view's own
    // names are taken.
    void visit(const View&, int, const Rect&) override {}
    void visitSubviews(const View&, int, const Rect&, SubviewOrder) override {}

    // Reads the targets the describer attached to the scratch nodes; it is meant to be called
    // after describe.
    void collectTargets() {
        for (const auto& node : nodes_) {
            for (const auto& t : node.targets) {
                names.push_back(t.name);
            }
        }
    }

  private:
    ScreenNode& scratch() { return nodes_.emplace_back(); }
    std::deque<ScreenNode> nodes_;  // stable references while the describer fills them
};

}  // namespace

std::vector<std::string> namesOf(const View& view) {
    NameCollector collector;
    // As if it were in full sight, so that every name shows.
    const Rect everywhere{-1e9, -1e9, 2e9, 2e9};
    // The huge rect makes every part count as visible, so an element that is clipped or off screen
    // still yields its names.
    view.describe(collector, ScreenPlace{0, everywhere, everywhere});
    collector.collectTargets();
    collector.names.push_back(ui::explicitLabel(view));
    std::vector<std::string> names;
    // The set holds views into collector.names, which stays unchanged during the loop. Empty names
    // and repeats are dropped, and the first one is kept.
    std::unordered_set<std::string_view> seen;
    for (const auto& name : collector.names) {
        if (!name.empty() && seen.insert(name).second) {
            names.push_back(name);
        }
    }
    return names;
}

// ---- building ----

// Reads the roots front to back and keeps the lines the views write, in order.
//
// Rows and the keypad gather: while a row is read, the texts of the views under it join the
// row's line (`gathering_`), until a view writes a line of its own (an element), which stands under
// the row with its whole subtree; in the keypad, buttons join the keypad's line as keys.
class SnapshotBuilder final : public ui::ScreenWriter {
  public:
    explicit SnapshotBuilder(ScreenSnapshot& snapshot) : snapshot_(snapshot) {}

    void build();

    ScreenNode& line(const View& view, const ScreenPlace& at, std::string text) override {
        // A view with a line of its own ends any gathering for itself and its subtree; read
        // restores the gathering for its siblings afterwards.
        standAlone();
        return add(at.depth, std::move(text), &view, at.visible);
    }
    ScreenNode& node(const View& view, const ScreenPlace& at) override {
        standAlone();
        return add(at.depth, {}, &view, at.visible);
    }
    void text(const View& view, const ScreenPlace& at, std::string_view kind, std::string shown,
              std::vector<std::string> names) override;
    void container(const View& view, const ScreenPlace& at, SubviewOrder order) override;
    void row(const View& cell, const ScreenPlace& at, std::string_view kind,
             bool selected) override;
    void key(const View& key, const ScreenPlace& at, std::string shown,
             std::vector<std::string> names, bool enabled) override;
    // Sets the flag that read installed for the view now describing itself; visitSubviews then
    // moves that view's lines ahead of its earlier siblings'.
    void readsFirst() override { *readsFirst_ = true; }
    bool readsAtEnd(const View& bar, const ScreenPlace& at) override;
    void visit(const View& view, int depth, const Rect& clip) override { read(view, depth, clip); }
    void visitSubviews(const View& view, int depth, const Rect& clip, SubviewOrder order) override;

  private:
    // A row or the keypad, gathering texts or keys into its node.
    struct Gathering {
        // The gathering node is held as a list and index rather than a reference, because adding
        // nodes can move the list's elements; line() looks it up afresh each time.
        std::vector<ScreenNode>* list;
        size_t index;
        // True for the keypad, false for a row.
        bool keys;
        std::vector<ScreenNode> keyTags;  // nodes for finding the keys by tag, after the others

        ScreenNode& line() { return (*list)[index]; }
    };

    // Reads one view; returns whether its lines head its siblings'.
    bool read(const View& view, int depth, const Rect& clip);
    // The returned reference is valid only until the next node is added to the same list.
    ScreenNode& add(int depth, std::string line, const View* view, const Rect& rect) {
        ScreenNode node;
        node.depth = depth;
        node.line = std::move(line);
        if (view) {
            // Only a weak reference is kept, so a snapshot never keeps a view alive. The tag is
            // copied now so findTag can compare it later.
            node.view = const_cast<View*>(view)->weak_from_this();
            node.tag = view->tag();
        }
        node.rect = rect;
        out_->push_back(std::move(node));
        return out_->back();
    }
    // The view being read makes its own lines: it and its subtree gather into nothing.
    void standAlone() { gathering_ = nullptr; }
    // Whether a page in front hides all of `visible`.
    bool coveredByAPage(const Rect& visible) const {
        // Only full containment counts. Example: a cover at 0,0 sized 400x800 hides a visible rect
        // at 10,10 sized 100x50, but not one at 350,10, whose right edge at 450 passes 400.
        for (const auto& cover : covers_) {
            const Rect& r = cover;
            if (r.minX() <= visible.minX() && r.minY() <= visible.minY() &&
                visible.maxX() <= r.maxX() && visible.maxY() <= r.maxY()) {
                return true;
            }
        }
        return false;
    }
    bool inRow() const { return gathering_ && !gathering_->keys; }

    void visitAlert(const ui::AlertController& alert);
    void visitEditMenu();
    void visitKeyboard();

    ScreenSnapshot& snapshot_;
    // Where add writes: the snapshot's nodes, or tabBars_ while a tab bar is read.
    std::vector<ScreenNode>* out_ = nullptr;
    // Tab bar lines held back until the keyboard is read, then appended at the end.
    std::vector<ScreenNode> tabBars_;
    // True only while the main window is read, the only time readsAtEnd defers a bar.
    bool inMainWindow_ = false;
    // The row or keypad now gathering, a stack object in row or visitKeyboard; null when nothing
    // gathers.
    Gathering* gathering_ = nullptr;
    // Points at the flag of the view whose describe is running; the flag is owned by that view's
    // read call.
    bool* readsFirst_ = nullptr;
    // Pages in front of the view being read (later siblings of it or of its ancestors).
    std::vector<Rect> covers_;
};

void SnapshotBuilder::build() {
    out_ = &snapshot_.nodes_;
    auto& app = ui::Application::shared();
    const Rect screen = ui::Screen::bounds();

    // In the background a person sees the phone's home screen and the app's notifications, which
    // a tap opens; the app's own views are out of reach.
    if (app.applicationState() == ui::ApplicationState::Background) {
        // roots_ stays empty in the background, and whyNotShown answers InBackground before
        // searching it.
        snapshot_.background_ = true;
        ScreenNode home;
        home.line = "home screen: " + std::string(kInBackground);
        out_->push_back(std::move(home));
        for (const auto& payload : svc::PushService::shared().listedNotifications()) {
            const auto text = svc::PushService::alertText(payload);
            ScreenNode node;
            node.depth = 1;
            node.line = "notification " + core::quoted(text);
            ScreenTarget target;
            target.name = text;
            // The notification is tapped through the push service, not by a finger, so blocked
            // makes no hit test for this target.
            target.perform = [payload] {
                svc::PushService::shared().tapNotification(payload);
                return true;
            };
            node.targets.push_back(std::move(target));
            out_->push_back(std::move(node));
        }
        return;
    }

    // Alerts.
    if (auto layer = app.alertWindow()) {
        layer->layoutIfNeeded();
        // The alert layer is the first root whyNotShown searches, and its alerts' lines come
        // first.
        snapshot_.roots_.push_back(layer);
        for (const auto& alert : app.alerts()) {
            visitAlert(*alert);
        }
        // The layer's own dimming is the front-most alert's.
        if (!snapshot_.layerNames_.empty()) {
            // Only alerts have added names so far, so front() is the first alert visited, and the
            // layer takes its name.
            snapshot_.layerNames_.emplace_back(layer.get(), snapshot_.layerNames_.front().second);
        }
    }

    // Windows: the main one is the front-most with a screen in it; those in front are popups.
    const auto windows = app.windows();
    // Windows listed before the main one are read as popups. The main window becomes a root but is
    // described later, and windows after it are neither read nor searched.
    std::shared_ptr<ui::Window> main = app.screenWindow();
    if (!main && !windows.empty()) {
        // Without a window that holds a screen, the last window serves as main.
        main = windows.back();
    }
    for (const auto& window : windows) {
        window->layoutIfNeeded();
        snapshot_.roots_.push_back(window);
        if (window == main) {
            break;
        }
        const Rect shown = screenRectOf(*window).intersection(screen);
        const size_t first = out_->size();
        // Each popup is a depth-0 line with its contents at depth 1, and it is named by the
        // targets its lines collected.
        add(0, "popup", window.get(), shown);
        visitSubviews(*window, 1, shown, SubviewOrder::Tree);
        std::vector<std::string> names;
        for (size_t i = first; i < out_->size(); ++i) {
            for (const auto& target : (*out_)[i].targets) {
                names.push_back(target.name);
            }
        }
        snapshot_.layerNames_.emplace_back(window.get(), layerName("the popup", {}, names));
    }

    visitEditMenu();

    // The index ranges of main-window and tab-bar lines are kept for the keyboard marking below.
    size_t mainBegin = out_->size();
    if (main) {
        inMainWindow_ = true;
        visitSubviews(*main, 0, screenRectOf(*main).intersection(screen), SubviewOrder::Tree);
        inMainWindow_ = false;
    }
    const size_t mainEnd = out_->size();

    visitKeyboard();

    const size_t tabsBegin = out_->size();
    for (auto& node : tabBars_) {
        out_->push_back(std::move(node));
    }
    tabBars_.clear();

    // What the keyboard hides whole is marked: a person does not see it (the popups and alerts
    // stand above the keyboard).
    if (const auto& keyboard = ui::Keyboard::shared(); keyboard.isVisible()) {
        const char* mark = keyboard.inputView() ? " [under the keypad]" : " [under the keyboard]";
        for (size_t i = 0; i < out_->size(); ++i) {
            auto& node = (*out_)[i];
            // Only main-window and tab-bar lines are marked, and only when they have text and a
            // non-empty rect wholly inside the keyboard frame; a line partly above the keyboard is
            // not marked.
            const bool behind = (i >= mainBegin && i < mainEnd) || i >= tabsBegin;
            if (behind && !node.line.empty() && !node.rect.isEmpty() &&
                keyboard.frame().contains(node.rect)) {
                node.line += mark;
            }
        }
    }
}

bool SnapshotBuilder::read(const View& view, int depth, const Rect& clip) {
    // Returning false here skips the whole subtree.
    if (!isShownItself(view)) {
        return false;
    }
    const Rect visible = screenRectOf(view).intersection(clip);
    if (!visible.isEmpty()) {
        // A view wholly behind a page is recorded for whyNotShown and skipped with its subtree. A
        // view with an empty visible rect is never treated as covered and is still described.
        if (coveredByAPage(visible)) {
            snapshot_.covered_.push_back(const_cast<View&>(view).weak_from_this());
            return false;
        }
    }
    // Children are clipped to this view's visible part only when it clips to bounds; otherwise
    // they inherit the outer clip. The last field says whether the keypad is gathering.
    const ScreenPlace at{depth, visible, view.clipsToBounds() ? visible : clip,
                         gathering_ && gathering_->keys};
    bool first = false;
    // Saving and restoring gathering_ lets a standalone element inside a row end the gathering for
    // itself only, so its later siblings still join the row. readsFirst_ is restored so a nested
    // view's flag never reaches this one.
    Gathering* const gathering = gathering_;
    bool* const readsFirst = readsFirst_;
    readsFirst_ = &first;
    view.describe(*this, at);
    gathering_ = gathering;
    readsFirst_ = readsFirst;
    return first;
}

void SnapshotBuilder::visitSubviews(const View& view, int depth, const Rect& clip,
                                    SubviewOrder order) {
    std::vector<const View*> children;
    for (const auto& sub : view.subviews()) {
        children.push_back(sub.get());
    }
    // Each child's pages in front: the pages among its later siblings.
    std::vector<std::pair<const View*, Rect>> pages;
    // Pages are found before sorting. In front means later in subviews order, even when Position
    // order reads the children by place.
    for (const View* child : children) {
        if (coversAsAPage(*child)) {
            pages.emplace_back(child, screenRectOf(*child).intersection(clip));
        }
    }
    if (order == SubviewOrder::Position) {
        // A stable sort by frame y, then x, so children with equal frames keep their subview
        // order.
        std::stable_sort(children.begin(), children.end(), [](const View* a, const View* b) {
            if (a->frame().y() != b->frame().y()) {
                return a->frame().y() < b->frame().y();
            }
            return a->frame().x() < b->frame().x();
        });
    }
    size_t heads = out_->size();  // where the lines of a child that reads first go
    const auto& subviews = view.subviews();
    for (const View* child : children) {
        const size_t before = out_->size();
        const size_t outerCovers = covers_.size();
        // Each child sees only the pages that come later than it among its siblings. covers_ is
        // cut back after the child so those pages never carry over to the next one.
        if (!pages.empty()) {
            const auto self = std::find_if(subviews.begin(), subviews.end(),
                                           [child](const auto& s) { return s.get() == child; });
            for (const auto& [page, cover] : pages) {
                const auto it = std::find_if(subviews.begin(), subviews.end(),
                                             [page](const auto& s) { return s.get() == page; });
                if (it > self) {
                    covers_.push_back(cover);
                }
            }
        }
        const bool first = read(*child, depth, clip);
        covers_.resize(outerCovers);
        if (first) {
            std::rotate(out_->begin() + static_cast<long>(heads),
                        out_->begin() + static_cast<long>(before), out_->end());
            heads += out_->size() - before;
        }
    }
}

void SnapshotBuilder::text(const View& view, const ScreenPlace& at, std::string_view kind,
                           std::string shown, std::vector<std::string> names) {
    // In a row only the first name is used, and only for an on-screen text: it joins the row's
    // line and aims the row at this view's rect. Children stay at the row's depth and keep
    // gathering.
    if (inRow()) {
        const std::string name = names.empty() ? std::string() : names.front();
        if (!name.empty() && at.onScreen()) {
            auto& row = gathering_->line();
            row.line += " " + shown;
            aim(row, view, at.visible, {name});
        }
        return visitSubviews(view, at.depth, at.clip, SubviewOrder::Tree);
    }
    standAlone();
    // An off-screen text writes no line and is handled as a container, so its children are still
    // read.
    if (!at.onScreen()) {
        return container(view, at, SubviewOrder::Tree);
    }
    auto& node = add(at.depth, ui::kindLine(kind, view) + " " + shown, &view, at.visible);
    aim(node, view, at.visible, names);
    // Children sit one level deeper, under this line.
    visitSubviews(view, at.inner(), at.clip, SubviewOrder::Tree);
}

void SnapshotBuilder::container(const View& view, const ScreenPlace& at, SubviewOrder order) {
    // In a row or the keypad a container is only a way through: its texts or keys gather.
    if (!gathering_) {
        // The line-less node still lets findTag, nodeFor and describe reach the view; text() skips
        // it when printing.
        add(at.depth, {}, &view, at.visible);
    }
    // Children stay at the same depth as this container's node.
    visitSubviews(view, at.depth, at.clip, order);
}

void SnapshotBuilder::row(const View& cell, const ScreenPlace& at, std::string_view kind,
                          bool selected) {
    standAlone();
    // The index is taken before add so the gathering can find the row again after elements under
    // it are added.
    const size_t index = out_->size();
    auto& node = add(at.depth, ui::kindLine(kind, cell), &cell, at.visible);
    // Marks the row so respondsToTap in hit testing counts a tap on it even without a control.
    node.respondsToTap = true;
    if (const std::string own = ui::explicitLabel(cell); !own.empty()) {
        node.line += " " + core::quoted(own);
        aim(node, cell, at.visible, {own});
    }
    Gathering row{out_, index, false, {}};
    gathering_ = &row;
    visitSubviews(cell, at.inner(), at.clip, SubviewOrder::Tree);
    gathering_ = nullptr;
    // row.line() is looked up afresh because the row's node may have moved while children were
    // added.
    ui::appendFlag(row.line().line, selected, "selected");
}

void SnapshotBuilder::key(const View& key, const ScreenPlace& at, std::string shown,
                          std::vector<std::string> names, bool enabled) {
    // A key reached outside the keypad adds nothing.
    if (!gathering_ || !gathering_->keys) {
        return;
    }
    ScreenNode tag;
    tag.depth = 1;
    tag.view = const_cast<View&>(key).weak_from_this();
    tag.tag = key.tag();
    tag.rect = at.visible;
    // A tag node is kept for every key, on screen or not, and appended after the keypad's other
    // nodes; findTag still skips it when its rect is empty.
    gathering_->keyTags.push_back(std::move(tag));
    if (!at.onScreen()) {
        return;
    }
    auto& keypad = gathering_->line();
    keypad.line += " " + shown;
    if (!enabled) {
        // Written right after the key's text, with no space.
        keypad.line += "[disabled]";
    }
    aim(keypad, key, at.visible, names, true, enabled);
}

bool SnapshotBuilder::readsAtEnd(const View& bar, const ScreenPlace& at) {
    // Outside the main window the bar is not deferred, and false is returned.
    if (!inMainWindow_) {
        return false;
    }
    standAlone();
    auto* saved = out_;
    // The bar and its subtree go to tabBars_, which build appends after the keyboard lines.
    out_ = &tabBars_;
    add(at.depth, {}, &bar, at.visible);
    visitSubviews(bar, at.depth, at.clip, SubviewOrder::Tree);
    out_ = saved;
    return true;
}

void SnapshotBuilder::visitAlert(const ui::AlertController& alert) {
    const auto& root = alert.viewIfLoaded();
    std::string line =
        alert.preferredStyle() == ui::AlertControllerStyle::ActionSheet ? "sheet" : "alert";
    if (alert.hasTitle()) {
        line += " " + core::quoted(alert.title());
    }
    const Rect screen = ui::Screen::bounds();
    // An alert whose view is not loaded still gets its line, with an empty rect.
    add(0, line, root.get(), root ? screenRectOf(*root).intersection(screen) : Rect{});
    if (root) {
        std::vector<std::string> titles;
        for (const auto& action : alert.actionsInDisplayOrder()) {
            titles.push_back(action->title());
        }
        const bool sheet = alert.preferredStyle() == ui::AlertControllerStyle::ActionSheet;
        // A titled alert is known by its title; a sheet, or an alert without one, by its buttons.
        snapshot_.layerNames_.emplace_back(
            root.get(), !sheet && alert.hasTitle()
                            ? line
                            : layerName(sheet ? "the sheet" : "the alert",
                                        alert.hasTitle() ? alert.title() : std::string(), titles));
    }
    if (alert.message()) {
        // The message line has an empty rect, so findTag skips it.
        add(1, "message " + core::quoted(*alert.message()), alert.messageLabel().get(), {});
    }
    const auto& actions = alert.actions();
    for (const auto& action : alert.actionsInDisplayOrder()) {
        // viewForAction takes the index in actions(), not in display order, hence the lookup.
        const auto it = std::find(actions.begin(), actions.end(), action);
        auto view = alert.viewForAction(static_cast<size_t>(it - actions.begin()));
        std::string actionLine = "action " + core::quoted(action->title());
        ui::appendFlag(actionLine, !action->isEnabled(), "disabled");
        const Rect rect = view ? screenRectOf(*view).intersection(screen) : Rect{};
        auto& node = add(1, std::move(actionLine), view.get(), rect);
        // Only an action whose view is on screen can be aimed at.
        if (view && !rect.isEmpty()) {
            aim(node, *view, rect, {action->title()}, true, action->isEnabled());
        }
    }
}

void SnapshotBuilder::visitEditMenu() {
    auto& menu = ui::EditMenu::shared();
    if (!menu.isMenuVisible()) {
        return;
    }
    std::string line = "menu";
    std::vector<ScreenTarget> targets;
    for (const auto& item : menu.offeredItems()) {
        line += " " + core::quoted(item.title);
        ScreenTarget t;
        t.name = item.title;
        // Items are performed through the menu by title, with no view or rect, so no hit test is
        // made for them.
        t.perform = [title = item.title] { return ui::EditMenu::shared().performItem(title); };
        targets.push_back(std::move(t));
    }
    // The menu line has no view and sits at depth 0, between the popups and the main window.
    add(0, std::move(line), nullptr, {}).targets = std::move(targets);
}

void SnapshotBuilder::visitKeyboard() {
    auto& keyboard = ui::Keyboard::shared();
    auto host = keyboard.hostView();
    if (!keyboard.isVisible() || !host) {
        return;
    }
    snapshot_.roots_.push_back(host);
    const Rect visible = keyboard.frame().intersection(ui::Screen::bounds());
    const auto& input = keyboard.inputView();
    snapshot_.layerNames_.emplace_back(host.get(), input ? "the keypad" : "the keyboard");
    // The system keyboard is one line with no keys of its own.
    if (!input) {
        add(0, "keyboard", host.get(), visible);
        return;
    }
    // The app's keypad: its keys on its line, its other elements under it.
    input->layoutIfNeeded();
    const size_t index = out_->size();
    add(0, ui::kindLine("keypad", *input), input.get(), visible);
    Gathering keys{out_, index, true, {}};
    gathering_ = &keys;
    // Keys are clipped to the keypad's own rect only when it clips to bounds.
    const Rect clip = input->clipsToBounds() ? screenRectOf(*input).intersection(visible) : visible;
    visitSubviews(*input, 1, clip, SubviewOrder::Tree);
    gathering_ = nullptr;
    // Key tag nodes go after the keypad line and its other elements.
    for (auto& tag : keys.keyTags) {
        out_->push_back(std::move(tag));
    }
}

// ---- the snapshot ----

ScreenSnapshot ScreenSnapshot::capture() {
    ScreenSnapshot snapshot;
    SnapshotBuilder(snapshot).build();
    return snapshot;
}

std::string ScreenSnapshot::text() const {
    std::string out;
    for (const auto& node : nodes_) {
        if (node.line.empty()) {
            continue;
        }
        // Two spaces per depth level, so a depth-2 line starts with four spaces. Line-less nodes
        // are skipped.
        out.append(static_cast<size_t>(node.depth) * 2, ' ');
        out += node.line;
        out += '\n';
    }
    return out;
}

const ScreenNode* ScreenSnapshot::findTag(int tag) const {
    for (const auto& node : nodes_) {
        // The first matching node wins. Its view must still live, show a non-empty rect and carry
        // the same tag now, since a tag can change after capture. The pointer stays valid while
        // the snapshot is unchanged.
        if (node.tag == tag && !node.view.expired() && !node.rect.isEmpty()) {
            if (auto view = node.view.lock(); view && view->tag() == tag) {
                return &node;
            }
        }
    }
    return nullptr;
}

const ScreenNode* ScreenSnapshot::nodeFor(const View* view) const {
    for (const auto& node : nodes_) {
        if (node.view.lock().get() == view) {
            return &node;
        }
    }
    return nullptr;
}

std::string ScreenSnapshot::describe(const View* view) const {
    if (!view) {
        return "nothing";
    }
    // Nearest first: for each ancestor in turn, a view's own cover name is tried, then a layer
    // name; the first one found names the whole cover.
    for (const View* v = view; v; v = v->superviewPointer()) {
        if (auto name = v->coverName(); !name.empty()) {
            return name;
        }
        for (const auto& [layer, name] : layerNames_) {
            if (layer == v) {
                return name;
            }
        }
    }
    // Next comes the line of the view, or of its nearest ancestor that has one.
    for (const View* v = view; v; v = v->superviewPointer()) {
        for (const auto& node : nodes_) {
            if (!node.line.empty() && node.view.lock().get() == v) {
                return node.line;
            }
        }
    }
    // A view of no text of its own: named by the first thing shown inside it.
    for (const auto& node : nodes_) {
        auto shown = node.view.lock();
        if (!node.line.empty() && shown && shown->isDescendantOf(view)) {
            return "the view holding " + std::string(core::trimmed(node.line));
        }
    }
    // Last comes the kind and the screen frame.
    const Rect r = screenRectOf(*view);
    return "an empty " + ui::kindLine("view", *view) + " at " + ui::screenNumber(r.x()) + "," +
           ui::screenNumber(r.y()) + " " + ui::screenNumber(r.width()) + "x" +
           ui::screenNumber(r.height());
}

std::optional<Refusal> ScreenSnapshot::whyNotShown(
    const std::function<bool(const View&)>& matches) const {
    if (background_) {
        return Refusal{Refusal::Kind::InBackground, std::string(kInBackground)};
    }
    const Rect screen = ui::Screen::bounds();
    // Searches depth-first, parent before children. The first match in a root is judged, and the
    // first root holding a match decides.
    std::function<const View*(const View&)> find = [&](const View& v) -> const View* {
        if (matches(v)) {
            return &v;
        }
        for (const auto& sub : v.subviews()) {
            if (auto* found = find(*sub)) {
                return found;
            }
        }
        return nullptr;
    };
    for (const auto& root : roots_) {
        const View* found = find(*root);
        if (!found) {
            continue;
        }
        // On each view, hidden is checked before faded, nearest view first.
        for (const View* v = found; v; v = v->superviewPointer()) {
            if (v->isHidden()) {
                return Refusal{Refusal::Kind::Hidden, "hidden"};
            }
            if (v->alpha() < 0.01) {
                return Refusal{Refusal::Kind::FadedOut, "faded out"};
            }
        }
        // covered_ holds the views that read skipped as wholly behind a page.
        for (const View* v = found; v; v = v->superviewPointer()) {
            for (const auto& covered : covered_) {
                if (covered.lock().get() == v) {
                    return Refusal::covered("another page");
                }
            }
        }
        const Rect shown = screenRectOf(*found);
        for (const View* v = found->superviewPointer(); v; v = v->superviewPointer()) {
            // Only an ancestor that clips and leaves nothing of the view counts; a partly clipped
            // view passes.
            if (v->clipsToBounds() && shown.intersection(screenRectOf(*v)).isEmpty()) {
                return dynamic_cast<const ui::ScrollView*>(v)
                           ? Refusal{Refusal::Kind::ScrolledAway, "scrolled out of sight"}
                           : Refusal{Refusal::Kind::OutsideContainer, "outside its container"};
            }
        }
        if (shown.intersection(screen).isEmpty()) {
            return Refusal{Refusal::Kind::OffScreen, "off screen"};
        }
        // A match that passes every check yields no reason, as does no match in any root; callers
        // then fall back to not on screen.
        return std::nullopt;
    }
    return std::nullopt;
}

std::string screenText() {
    return ScreenSnapshot::capture().text();
}

}  // namespace driver
