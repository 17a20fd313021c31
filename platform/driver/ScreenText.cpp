#include "platform/driver/ScreenText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_map>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/EditMenu.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace driver {

using ui::Rect;
using ui::View;

namespace {

Rect intersection(const Rect& a, const Rect& b) {
    const double x0 = std::max(a.minX(), b.minX());
    const double y0 = std::max(a.minY(), b.minY());
    const double x1 = std::min(a.maxX(), b.maxX());
    const double y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0) {
        return {};
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect screenRectOf(const View& view) {
    return view.convertRect(view.bounds(), nullptr);
}

bool isShownItself(const View& view) {
    return !view.isHidden() && view.alpha() >= 0.01;
}

std::string number(double value) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

std::string picture(const std::string& name) {
    return "<" + name + ">";
}

// The characters shown, with pictures in the flow as <name>.
std::string shownText(const ui::AttributedString& text) {
    std::u32string out;
    const auto& characters = text.characters();
    for (size_t i = 0; i < characters.size(); ++i) {
        if (characters[i] == ui::kAttachmentCharacter) {
            auto attachment = text.attachmentAt(i);
            const std::string name =
                attachment && attachment->image ? attachment->image->name() : std::string();
            out += ui::toUtf32(picture(name));
        } else {
            out += characters[i];
        }
    }
    return ui::toUtf8(out);
}

std::string tagText(const View& view) {
    return view.tag() != 0 ? " #" + std::to_string(view.tag()) : std::string();
}

// The view's own accessibility label when one was set (not the text its class derives).
std::string explicitLabel(const View& view) {
    return view.View::accessibilityLabel();
}

bool isCell(const View& view) {
    return dynamic_cast<const ui::TableViewCell*>(&view) ||
           dynamic_cast<const ui::CollectionViewCell*>(&view);
}

// Views that make their own line and are not folded into a row's texts.
bool isElementOfItsOwn(const View& view) {
    return dynamic_cast<const ui::Control*>(&view) || dynamic_cast<const ui::TextView*>(&view) ||
           dynamic_cast<const ui::PickerView*>(&view) ||
           dynamic_cast<const ui::ProgressView*>(&view) ||
           dynamic_cast<const ui::ActivityIndicator*>(&view) || isCell(view) ||
           dynamic_cast<const ui::ScrollView*>(&view);
}

void appendFlag(std::string& line, bool on, const char* flag) {
    if (on) {
        line += " [";
        line += flag;
        line += "]";
    }
}

std::string buttonImageName(const ui::Button& button) {
    std::string name = button.currentImageName();
    if (name.empty()) {
        if (auto background = button.currentBackgroundImage()) {
            name = background->name();
        }
    }
    return name;
}

}  // namespace

std::vector<std::string> namesOf(const View& view) {
    std::vector<std::string> names;
    auto add = [&](std::string name) {
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(std::move(name));
        }
    };
    if (auto* button = dynamic_cast<const ui::Button*>(&view)) {
        add(button->currentTitle());
        add(buttonImageName(*button));
    } else if (auto* tab = dynamic_cast<const ui::TabBarButton*>(&view)) {
        add(tab->title());
        add(tab->imageName());
    } else if (auto* field = dynamic_cast<const ui::TextField*>(&view)) {
        if (!field->isSecureTextEntry()) {
            add(field->text());
        }
        add(field->placeholder());
    } else if (auto* label = dynamic_cast<const ui::Label*>(&view)) {
        add(label->text());
    } else if (auto* image = dynamic_cast<const ui::ImageView*>(&view)) {
        add(image->imageName());
    } else if (auto* segments = dynamic_cast<const ui::SegmentedControl*>(&view)) {
        for (int i = 0; i < segments->numberOfSegments(); ++i) {
            add(segments->titleForSegmentAtIndex(i));
        }
    }
    add(explicitLabel(view));
    return names;
}

// ---- building ----

class SnapshotBuilder {
  public:
    explicit SnapshotBuilder(ScreenSnapshot& snapshot) : snapshot_(snapshot) {}

    void build();

  private:
    ScreenNode& add(int depth, std::string line, const View* view, const Rect& rect) {
        ScreenNode node;
        node.depth = depth;
        node.line = std::move(line);
        if (view) {
            node.view = const_cast<View*>(view)->weak_from_this();
            node.tag = view->tag();
        }
        node.rect = rect;
        out_->push_back(std::move(node));
        return out_->back();
    }
    static ScreenTarget target(std::string name, const View& view, const Rect& rect, bool control,
                               bool enabled = true) {
        ScreenTarget t;
        t.name = std::move(name);
        t.view = const_cast<View&>(view).weak_from_this();
        t.rect = rect;
        t.control = control;
        t.enabled = enabled;
        return t;
    }
    // Every name of `view` as a target at `rect`.
    static void addTargets(ScreenNode& node, const View& view, const Rect& rect, bool control,
                           bool enabled = true) {
        for (auto& name : namesOf(view)) {
            node.targets.push_back(target(std::move(name), view, rect, control, enabled));
        }
    }

    void visit(const View& view, int depth, const Rect& clip);
    void visitChildren(const View& view, int depth, const Rect& clip);
    // True when the view made its own line (and handled its children).
    bool visitElement(const View& view, int depth, const Rect& visible, const Rect& childClip);
    void visitNavigationBar(const ui::NavigationBar& bar, int depth, const Rect& visible,
                            const Rect& clip);
    void visitCell(const View& cell, int depth, const Rect& visible, const Rect& clip);
    // Folds the texts and pictures under `view` into a row's `line` and `targets`; the other
    // elements under it (controls, text views, ...) are left in `children` with their clips.
    void foldInto(const View& view, std::string& line, std::vector<ScreenTarget>& targets,
                  std::vector<std::pair<const View*, Rect>>& children, const Rect& clip);
    void visitTextView(const ui::TextView& textView, int depth, const Rect& visible,
                       const Rect& clip);
    void visitPicker(const ui::PickerView& picker, int depth, const Rect& visible);
    void visitAlert(const ui::AlertController& alert);
    void visitEditMenu();
    void visitKeyboard();
    void collectKeys(const View& view, const Rect& clip, std::string& line, ScreenNode& node,
                     std::vector<std::pair<const View*, Rect>>& others);

    ScreenSnapshot& snapshot_;
    std::vector<ScreenNode>* out_ = nullptr;
    std::vector<ScreenNode> tabBars_;
    const ui::Responder* focused_ = nullptr;
    bool inMainWindow_ = false;
};

void SnapshotBuilder::build() {
    out_ = &snapshot_.nodes_;
    focused_ = ui::Responder::current();
    auto& app = ui::Application::shared();
    const Rect screen = ui::Screen::bounds();

    // Alerts.
    if (auto layer = app.alertWindow()) {
        layer->layoutIfNeeded();
        snapshot_.roots_.push_back(layer);
        for (const auto& alert : app.alerts()) {
            visitAlert(*alert);
        }
    }

    // Windows: the main one is the front-most with a screen in it; those in front are popups.
    const auto windows = app.windows();
    std::shared_ptr<ui::Window> main = app.screenWindow();
    if (!main && !windows.empty()) {
        main = windows.back();
    }
    for (const auto& window : windows) {
        window->layoutIfNeeded();
        snapshot_.roots_.push_back(window);
        if (window == main) {
            break;
        }
        const Rect shown = intersection(screenRectOf(*window), screen);
        add(0, "popup", window.get(), shown);
        visitChildren(*window, 1, shown);
    }

    visitEditMenu();

    if (main) {
        inMainWindow_ = true;
        visitChildren(*main, 0, intersection(screenRectOf(*main), screen));
        inMainWindow_ = false;
    }

    visitKeyboard();

    for (auto& node : tabBars_) {
        out_->push_back(std::move(node));
    }
    tabBars_.clear();
}

void SnapshotBuilder::visit(const View& view, int depth, const Rect& clip) {
    if (!isShownItself(view)) {
        return;
    }
    const Rect visible = intersection(screenRectOf(view), clip);
    const Rect childClip = view.clipsToBounds() ? visible : clip;

    if (auto* tabBar = dynamic_cast<const ui::TabBar*>(&view); tabBar && inMainWindow_) {
        // The main window's tab bar comes last, below the keyboard's lines.
        auto* saved = out_;
        out_ = &tabBars_;
        add(depth, {}, tabBar, visible);
        visitChildren(view, depth, childClip);
        out_ = saved;
        return;
    }
    if (!visitElement(view, depth, visible, childClip)) {
        add(depth, {}, &view, visible);
        visitChildren(view, depth, childClip);
    }
}

void SnapshotBuilder::visitChildren(const View& view, int depth, const Rect& clip) {
    std::vector<const View*> children;
    for (const auto& sub : view.subviews()) {
        children.push_back(sub.get());
    }
    // The navigation bar heads its screen, though it lies above it in the tree.
    std::stable_partition(children.begin(), children.end(), [](const View* v) {
        return dynamic_cast<const ui::NavigationBar*>(v) != nullptr;
    });
    // Rows and items in the order they stand, whatever the order of reuse.
    if (dynamic_cast<const ui::TableView*>(&view) ||
        dynamic_cast<const ui::CollectionView*>(&view)) {
        std::stable_sort(children.begin(), children.end(), [](const View* a, const View* b) {
            if (a->frame().y() != b->frame().y()) {
                return a->frame().y() < b->frame().y();
            }
            return a->frame().x() < b->frame().x();
        });
    }
    for (const View* child : children) {
        visit(*child, depth, clip);
    }
}

bool SnapshotBuilder::visitElement(const View& view, int depth, const Rect& visible,
                                   const Rect& childClip) {
    const bool onScreen = !visible.isEmpty();

    if (auto* bar = dynamic_cast<const ui::NavigationBar*>(&view)) {
        visitNavigationBar(*bar, depth, visible, childClip);
        return true;
    }
    if (isCell(view)) {
        if (onScreen) {
            visitCell(view, depth, visible, childClip);
        }
        return true;
    }
    if (auto* tab = dynamic_cast<const ui::TabBarButton*>(&view)) {
        if (onScreen) {
            std::string line = "tab" + tagText(*tab);
            const std::string title = tab->title();
            if (!title.empty()) {
                line += " " + quote(title);
            } else if (!tab->imageName().empty()) {
                line += " " + picture(tab->imageName());
            }
            appendFlag(line, tab->isSelected(), "selected");
            appendFlag(line, !tab->isEnabled(), "disabled");
            if (auto badge = tab->badgeValue()) {
                line += " [badge " + *badge + "]";
            }
            auto& node = add(depth, std::move(line), tab, visible);
            addTargets(node, *tab, visible, true, tab->isEnabled());
        }
        return true;
    }
    if (auto* button = dynamic_cast<const ui::Button*>(&view)) {
        if (onScreen) {
            std::string line = "button" + tagText(*button);
            const std::string title = button->currentTitle();
            const std::string image = buttonImageName(*button);
            if (!title.empty()) {
                line += " " + quote(title);
            }
            if (!image.empty()) {
                line += " " + picture(image);
            }
            if (title.empty() && image.empty() && !explicitLabel(*button).empty()) {
                line += " " + quote(explicitLabel(*button));
            }
            appendFlag(line, button->isSelected(), "selected");
            appendFlag(line, !button->isEnabled(), "disabled");
            auto& node = add(depth, std::move(line), button, visible);
            addTargets(node, *button, visible, true, button->isEnabled());
        } else {
            add(depth, {}, button, visible);
        }
        // What the app put into the button besides its own title and picture.
        for (const auto& sub : button->subviews()) {
            if (sub != button->titleLabel() && sub != button->imageView()) {
                visit(*sub, depth + 1, childClip);
            }
        }
        return true;
    }
    if (auto* field = dynamic_cast<const ui::TextField*>(&view)) {
        if (onScreen) {
            std::string line = "field" + tagText(*field);
            if (field->text().empty() && !field->placeholder().empty()) {
                line += " placeholder " + quote(field->placeholder());
            } else {
                line += " " + quote(field->displayText());
            }
            appendFlag(line, focused_ == field, "focused");
            appendFlag(line, !field->isEnabled(), "disabled");
            auto& node = add(depth, std::move(line), field, visible);
            addTargets(node, *field, visible, true, field->isEnabled());
        } else {
            add(depth, {}, field, visible);
        }
        visitChildren(view, depth + 1, childClip);
        return true;
    }
    if (auto* segments = dynamic_cast<const ui::SegmentedControl*>(&view)) {
        if (onScreen) {
            std::string line = "segments" + tagText(*segments);
            std::vector<ScreenTarget> targets;
            for (int i = 0; i < segments->numberOfSegments(); ++i) {
                std::string name = segments->titleForSegmentAtIndex(i);
                std::string shown = quote(name);
                if (name.empty()) {
                    if (auto image = segments->imageForSegmentAtIndex(i)) {
                        name = image->name();
                        shown = picture(name);
                    }
                }
                line += " " + std::string(i == segments->selectedSegmentIndex() ? "*" : "") + shown;
                const Rect rect = intersection(
                    segments->convertRect(segments->rectForSegmentAtIndex(i), nullptr), visible);
                if (!name.empty() && !rect.isEmpty()) {
                    targets.push_back(
                        target(name, *segments, rect, true,
                               segments->isEnabled() && segments->isEnabledForSegmentAtIndex(i)));
                }
            }
            appendFlag(line, !segments->isEnabled(), "disabled");
            auto& node = add(depth, std::move(line), segments, visible);
            node.targets = std::move(targets);
        }
        return true;
    }
    if (auto* slider = dynamic_cast<const ui::Slider*>(&view)) {
        if (onScreen) {
            std::string line = "slider" + tagText(*slider) + " " + number(slider->value());
            appendFlag(line, !slider->isEnabled(), "disabled");
            add(depth, std::move(line), slider, visible);
        }
        return true;
    }
    if (auto* pages = dynamic_cast<const ui::PageControl*>(&view)) {
        if (onScreen && pages->showsDots()) {
            add(depth,
                "pages" + tagText(*pages) + " " + std::to_string(pages->currentPage() + 1) + "/" +
                    std::to_string(pages->numberOfPages()),
                pages, visible);
        }
        return true;
    }
    if (auto* progress = dynamic_cast<const ui::ProgressView*>(&view)) {
        if (onScreen) {
            add(depth, "progress" + tagText(*progress) + " " + number(progress->progress()),
                progress, visible);
        }
        return true;
    }
    if (auto* spinner = dynamic_cast<const ui::ActivityIndicator*>(&view)) {
        if (onScreen && spinner->isAnimating()) {
            add(depth, "spinner" + tagText(*spinner), spinner, visible);
        }
        return true;
    }
    if (auto* picker = dynamic_cast<const ui::PickerView*>(&view)) {
        if (onScreen) {
            visitPicker(*picker, depth, visible);
        }
        return true;
    }
    if (auto* textView = dynamic_cast<const ui::TextView*>(&view)) {
        visitTextView(*textView, depth, visible, childClip);
        return true;
    }
    if (auto* control = dynamic_cast<const ui::Control*>(&view)) {
        // A control of the app's own kind: named by its accessibility label.
        const std::string name = control->accessibilityLabel();
        if (!onScreen || name.empty()) {
            return false;
        }
        std::string line = "control" + tagText(*control) + " " + quote(name);
        appendFlag(line, control->isSelected(), "selected");
        appendFlag(line, !control->isEnabled(), "disabled");
        auto& node = add(depth, std::move(line), control, visible);
        node.targets.push_back(target(name, *control, visible, true, control->isEnabled()));
        visitChildren(view, depth + 1, childClip);
        return true;
    }
    if (auto* label = dynamic_cast<const ui::Label*>(&view)) {
        const std::string text = shownText(label->displayedText());
        if (!onScreen || text.empty()) {
            return false;
        }
        auto& node = add(depth, "label" + tagText(*label) + " " + quote(text), label, visible);
        addTargets(node, *label, visible, false);
        visitChildren(view, depth + 1, childClip);
        return true;
    }
    if (auto* image = dynamic_cast<const ui::ImageView*>(&view)) {
        const std::string name = image->imageName();
        if (!onScreen || name.empty()) {
            return false;
        }
        auto& node = add(depth, "image" + tagText(*image) + " " + picture(name), image, visible);
        addTargets(node, *image, visible, false);
        visitChildren(view, depth + 1, childClip);
        return true;
    }
    const std::string name = view.accessibilityLabel();
    if (!onScreen || name.empty()) {
        return false;
    }
    auto& node = add(depth, "view" + tagText(view) + " " + quote(name), &view, visible);
    node.targets.push_back(target(name, view, visible, false));
    visitChildren(view, depth + 1, childClip);
    return true;
}

void SnapshotBuilder::visitNavigationBar(const ui::NavigationBar& bar, int depth,
                                         const Rect& visible, const Rect& clip) {
    std::string line = "nav";
    const std::string title = bar.title();
    if (!bar.titleView() && !title.empty()) {
        line += " " + quote(title);
    }
    auto& node = add(depth, std::move(line), &bar, visible);
    if (!bar.titleView() && !title.empty() && bar.titleLabel()) {
        const Rect rect = intersection(screenRectOf(*bar.titleLabel()), clip);
        if (!rect.isEmpty()) {
            node.targets.push_back(target(title, *bar.titleLabel(), rect, false));
        }
    }
    if (bar.showsBackButton()) {
        const auto& back = *bar.backButton();
        const Rect rect = intersection(screenRectOf(back), clip);
        if (isShownItself(back) && !rect.isEmpty()) {
            auto& backNode = add(depth + 1, "back " + quote(back.currentTitle()), &back, rect);
            addTargets(backNode, back, rect, true, back.isEnabled());
        }
    }
    auto visitItems = [&](const ui::BarButtonItems& items) {
        for (const auto& item : items) {
            auto view = bar.viewForItem(*item);
            if (view && view->isDescendantOf(&bar)) {
                visit(*view, depth + 1, clip);
            }
        }
    };
    visitItems(bar.leftItems());
    if (auto titleView = bar.titleView(); titleView && titleView->isDescendantOf(&bar)) {
        visit(*titleView, depth + 1, clip);
    }
    visitItems(bar.rightItems());
}

void SnapshotBuilder::foldInto(const View& view, std::string& line,
                               std::vector<ScreenTarget>& targets,
                               std::vector<std::pair<const View*, Rect>>& children,
                               const Rect& clip) {
    for (const auto& sub : view.subviews()) {
        if (!isShownItself(*sub)) {
            continue;
        }
        const Rect visible = intersection(screenRectOf(*sub), clip);
        const Rect childClip = sub->clipsToBounds() ? visible : clip;
        if (isElementOfItsOwn(*sub)) {
            children.emplace_back(sub.get(), clip);
            continue;
        }
        std::string shown;
        std::string name;
        if (auto* label = dynamic_cast<const ui::Label*>(sub.get())) {
            name = label->text();
            shown = quote(shownText(label->displayedText()));
        } else if (auto* image = dynamic_cast<const ui::ImageView*>(sub.get())) {
            name = image->imageName();
            shown = picture(name);
        } else {
            name = sub->accessibilityLabel();
            shown = quote(name);
        }
        if (!name.empty() && !visible.isEmpty()) {
            line += " " + shown;
            targets.push_back(target(name, *sub, visible, false));
        }
        foldInto(*sub, line, targets, children, childClip);
    }
}

void SnapshotBuilder::visitCell(const View& cell, int depth, const Rect& visible,
                                const Rect& clip) {
    const bool table = dynamic_cast<const ui::TableViewCell*>(&cell) != nullptr;
    std::string line = (table ? "row" : "item") + tagText(cell);
    std::vector<ScreenTarget> targets;
    std::vector<std::pair<const View*, Rect>> children;
    if (const std::string own = explicitLabel(cell); !own.empty()) {
        line += " " + quote(own);
        targets.push_back(target(own, cell, visible, false));
    }
    foldInto(cell, line, targets, children, clip);
    bool selected = false;
    if (auto* row = dynamic_cast<const ui::TableViewCell*>(&cell)) {
        selected = row->isSelected();
    } else if (auto* item = dynamic_cast<const ui::CollectionViewCell*>(&cell)) {
        selected = item->isSelected();
    }
    appendFlag(line, selected, "selected");
    auto& node = add(depth, std::move(line), &cell, visible);
    node.targets = std::move(targets);
    for (const auto& [child, childClip] : children) {
        visit(*child, depth + 1, childClip);
    }
}

void SnapshotBuilder::visitTextView(const ui::TextView& textView, int depth, const Rect& visible,
                                    const Rect& clip) {
    if (visible.isEmpty()) {
        add(depth, {}, &textView, visible);
        visitChildren(textView, depth + 1, clip);
        return;
    }
    std::string line = "textview" + tagText(textView);
    appendFlag(line, focused_ == &textView, "focused");
    appendFlag(line, textView.isEditable(), "editable");
    add(depth, std::move(line), &textView, visible);

    // The paragraphs with a line in sight, whole. A finger aims at a paragraph's first word.
    const auto text = textView.displayedText();
    const auto& characters = text.characters();
    const auto layout = textView.layout();
    const Rect box = screenRectOf(textView);
    const ui::Point origin{
        box.x() - textView.contentOffset().x + textView.textContainerInset().left +
            textView.lineFragmentPadding(),
        box.y() - textView.contentOffset().y + textView.textContainerInset().top};
    const auto& lines = layout.lines();
    size_t first = 0;  // the paragraph's first line
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        const bool breaks = l.range.length > 0 && characters[l.range.end() - 1] == U'\n';
        if (!breaks && i + 1 < lines.size()) {
            continue;
        }
        const auto& head = lines[first];
        const size_t start = head.range.location;
        first = i + 1;
        const Rect rect = intersection(
            {box.x(), origin.y + head.y, box.width(), l.y + l.height - head.y}, visible);
        if (rect.isEmpty()) {
            continue;
        }
        const size_t end = breaks ? l.range.end() - 1 : l.range.end();
        const auto paragraph = text.substring({start, end - start});
        const std::string shown = shownText(paragraph);
        auto& node = add(depth + 1, shown.empty() ? "|" : "| " + shown, &textView, rect);
        node.tag = 0;
        // The first word of the paragraph's first line.
        size_t a = start;
        const size_t lineEnd = head.range.end();
        while (a < lineEnd && (characters[a] == U' ' || characters[a] == U'\t')) {
            ++a;
        }
        size_t b = a;
        while (b < lineEnd && characters[b] != U' ' && characters[b] != U'\t' &&
               characters[b] != U'\n') {
            ++b;
        }
        if (b > a) {
            const double x0 = head.edges[a - start];
            const double x1 = head.edges[b - start];
            const Rect word = intersection(
                {origin.x + head.x + x0, origin.y + head.y, x1 - x0, head.height}, rect);
            node.targets.push_back(
                target(paragraph.string(), textView, word.isEmpty() ? rect : word, false));
        }
    }
    visitChildren(textView, depth + 1, clip);
}

void SnapshotBuilder::visitPicker(const ui::PickerView& constPicker, int depth,
                                  const Rect& visible) {
    // Reading the wheels asks the data source, which the picker's non-const API does.
    auto& picker = const_cast<ui::PickerView&>(constPicker);
    add(depth, "picker" + tagText(picker), &picker, visible);
    const int components = picker.numberOfComponents();
    for (int c = 0; c < components; ++c) {
        const int rows = picker.numberOfRowsInComponent(c);
        const int selected = picker.selectedRowInComponent(c);
        std::string line = "wheel " + std::to_string(c) + ":";
        std::vector<ScreenTarget> targets;
        if (selected - 1 > 0) {
            line += " ...";
        }
        for (int row = std::max(0, selected - 1); row <= std::min(rows - 1, selected + 1); ++row) {
            const std::string title = picker.titleForRow(row, c);
            line += " " + std::string(row == selected ? "*" : "") + quote(title);
            if (auto rowView = picker.viewForRow(row, c); rowView && !title.empty()) {
                const Rect rect = intersection(screenRectOf(*rowView), visible);
                if (!rect.isEmpty()) {
                    targets.push_back(target(title, *rowView, rect, false));
                }
            }
        }
        if (selected + 1 < rows - 1) {
            line += " ...";
        }
        auto& wheel = add(depth + 1, std::move(line), nullptr, {});
        wheel.view = picker.weak_from_this();
        wheel.targets = std::move(targets);
    }
}

void SnapshotBuilder::visitAlert(const ui::AlertController& alert) {
    const auto& root = alert.viewIfLoaded();
    std::string line =
        alert.preferredStyle() == ui::AlertControllerStyle::ActionSheet ? "sheet" : "alert";
    if (alert.hasTitle()) {
        line += " " + quote(alert.title());
    }
    const Rect screen = ui::Screen::bounds();
    add(0, std::move(line), root.get(), root ? intersection(screenRectOf(*root), screen) : Rect{});
    if (alert.message()) {
        add(1, "message " + quote(*alert.message()), alert.messageLabel().get(), {});
    }
    const auto& actions = alert.actions();
    for (const auto& action : alert.actionsInDisplayOrder()) {
        const auto it = std::find(actions.begin(), actions.end(), action);
        auto view = alert.viewForAction(static_cast<size_t>(it - actions.begin()));
        std::string actionLine = "action " + quote(action->title());
        appendFlag(actionLine, !action->isEnabled(), "disabled");
        const Rect rect = view ? intersection(screenRectOf(*view), screen) : Rect{};
        auto& node = add(1, std::move(actionLine), view.get(), rect);
        if (view && !rect.isEmpty()) {
            node.targets.push_back(target(action->title(), *view, rect, true, action->isEnabled()));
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
        line += " " + quote(item.title);
        ScreenTarget t;
        t.name = item.title;
        t.perform = [title = item.title] { return ui::EditMenu::shared().performItem(title); };
        targets.push_back(std::move(t));
    }
    add(0, std::move(line), nullptr, {}).targets = std::move(targets);
}

void SnapshotBuilder::collectKeys(const View& view, const Rect& clip, std::string& line,
                                  ScreenNode& node,
                                  std::vector<std::pair<const View*, Rect>>& others) {
    for (const auto& sub : view.subviews()) {
        if (!isShownItself(*sub)) {
            continue;
        }
        const Rect visible = intersection(screenRectOf(*sub), clip);
        if (auto* key = dynamic_cast<const ui::Button*>(sub.get())) {
            if (visible.isEmpty()) {
                continue;
            }
            const std::string title = key->currentTitle();
            const std::string image = buttonImageName(*key);
            line += " " + (title.empty() ? picture(image) : quote(title));
            if (!key->isEnabled()) {
                line += "[disabled]";
            }
            addTargets(node, *key, visible, true, key->isEnabled());
            continue;
        }
        if (dynamic_cast<const ui::Label*>(sub.get()) || isElementOfItsOwn(*sub) ||
            !sub->View::accessibilityLabel().empty()) {
            others.emplace_back(sub.get(), clip);
            continue;
        }
        collectKeys(*sub, sub->clipsToBounds() ? visible : clip, line, node, others);
    }
}

void SnapshotBuilder::visitKeyboard() {
    auto& keyboard = ui::Keyboard::shared();
    auto host = keyboard.hostView();
    if (!keyboard.isVisible() || !host) {
        return;
    }
    snapshot_.roots_.push_back(host);
    const Rect visible = intersection(keyboard.frame(), ui::Screen::bounds());
    const auto& input = keyboard.inputView();
    if (!input) {
        add(0, "keyboard", host.get(), visible);
        return;
    }
    input->layoutIfNeeded();
    std::string line = "keypad" + tagText(*input);
    ScreenNode keys;
    std::vector<std::pair<const View*, Rect>> others;
    const Rect clip =
        input->clipsToBounds() ? intersection(screenRectOf(*input), visible) : visible;
    collectKeys(*input, clip, line, keys, others);
    auto& node = add(0, std::move(line), input.get(), visible);
    node.targets = std::move(keys.targets);
    for (const auto& [other, otherClip] : others) {
        visit(*other, 1, otherClip);
    }
    // Keys can be found by their tags too.
    std::function<void(const View&)> tags = [&](const View& v) {
        for (const auto& sub : v.subviews()) {
            if (isShownItself(*sub) && dynamic_cast<const ui::Button*>(sub.get())) {
                add(1, {}, sub.get(), intersection(screenRectOf(*sub), clip));
            } else if (isShownItself(*sub)) {
                tags(*sub);
            }
        }
    };
    tags(*input);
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
        out.append(static_cast<size_t>(node.depth) * 2, ' ');
        out += node.line;
        out += '\n';
    }
    return out;
}

const ScreenNode* ScreenSnapshot::findTag(int tag) const {
    for (const auto& node : nodes_) {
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
    for (const View* v = view; v; v = v->superviewPointer()) {
        for (const auto& node : nodes_) {
            if (!node.line.empty() && node.view.lock().get() == v) {
                return node.line;
            }
        }
    }
    const View* root = const_cast<View*>(view)->rootView();
    auto& keyboard = ui::Keyboard::shared();
    if (root == keyboard.hostView().get()) {
        return keyboard.inputView() ? "keypad" : "keyboard";
    }
    const Rect r = screenRectOf(*view);
    return "view" + tagText(*view) + " at " + number(r.x()) + "," + number(r.y()) + " " +
           number(r.width()) + "x" + number(r.height());
}

std::optional<std::string> ScreenSnapshot::whyNotShown(
    const std::function<bool(const View&)>& matches) const {
    const Rect screen = ui::Screen::bounds();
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
        for (const View* v = found; v; v = v->superviewPointer()) {
            if (v->isHidden()) {
                return "hidden";
            }
            if (v->alpha() < 0.01) {
                return "transparent";
            }
        }
        const Rect shown = screenRectOf(*found);
        for (const View* v = found->superviewPointer(); v; v = v->superviewPointer()) {
            if (v->clipsToBounds() && intersection(shown, screenRectOf(*v)).isEmpty()) {
                return dynamic_cast<const ui::ScrollView*>(v) ? "scrolled out of sight"
                                                              : "outside its container";
            }
        }
        if (intersection(shown, screen).isEmpty()) {
            return "off screen";
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::string screenText() {
    return ScreenSnapshot::capture().text();
}

}  // namespace driver
