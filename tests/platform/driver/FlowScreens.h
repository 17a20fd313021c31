/*
 * Builds a small test app for the driver from three helpers: label, button and alert. App puts a
 * ListScreen stack and a MessageScreen stack into a tab bar inside a key window. Tapping a table
 * row pushes a FormScreen, whose tagged text fields use a shared Keypad as their input view; its
 * generate, picker and save paths write their results to chosen_ or saved. Keypad holds no link to
 * any screen: each key acts on whichever TextField is the current responder. Most closures capture
 * their screen through a weak pointer, so a callback that fires after the screen is gone does
 * nothing.
 */
#pragma once

// A small app of test screens for the driver: two tabs with navigation stacks (a table that
// pushes a form; a message screen with a badge that presents a modal), a form whose fields take
// the app's own keypad, a picker in a popup window, alerts, a button covered by a banner, a hidden
// and a disabled button, and a program text with the edit menu.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Button.h"
#include "platform/ui/EditMenu.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace flow {

inline std::shared_ptr<ui::Label> label(const std::string& text, ui::Rect frame) {
    return ui::make<ui::Label>(frame, text);
}

inline std::shared_ptr<ui::Button> button(const std::string& title, ui::Rect frame,
                                          std::function<void()> action = {}) {
    auto b = ui::make<ui::Button>(frame);
    b->setTitle(title);
    // An empty action adds no target, so the button still takes touches but runs nothing. The
    // wrapper drops the Control argument that the target receives.
    if (action) {
        b->addTarget(ui::ControlEvent::TouchUpInside, [action](ui::Control&) { action(); });
    }
    return b;
}

// The alert has a title, no message and a single action, and it is presented animated from `from`.
inline void alert(ui::ViewController& from, const std::string& title) {
    auto a = ui::make<ui::AlertController>(title, std::nullopt);
    a->addAction(ui::AlertAction::make("确定"));
    from.presentViewController(a, true);
}

// The app's numeric keypad: digits, a decimal point "·", delete (a picture) and "换行", which
// moves to the next field.
class Keypad : public ui::View {
  public:
    // Digit keys k = 0…8 form a 3×3 grid with tags 1001…1009. For example, k = 4 gives "5" with
    // tag 1005 at x 125, y 62. The bottom row at y 186 holds tags 1012…1015, and press tells the
    // keys apart by these tags.
    Keypad() : View({0, 0, 375, 250}) {
        for (int k = 0; k < 9; ++k) {
            key(std::to_string(k + 1), 1001 + k, {125.0 * (k % 3), 62.0 * (k / 3), 124, 61});
        }
        key("·", 1012, {0, 186, 62, 61});
        key("0", 1013, {125, 186, 124, 61});
        // The delete key has an empty title and only an image. press recognises it by tag 1014,
        // not by its title.
        auto erase = key("", 1014, {250, 186, 62, 61});
        erase->setImage(ui::Image::named("kbDelete"));
        key("换行", 1015, {313, 186, 62, 61});
    }

  private:
    std::shared_ptr<ui::Button> key(const std::string& title, int tag, ui::Rect frame) {
        // The closure copies tag and title, so press gets all it needs without a pointer back to
        // this Keypad.
        auto b = button(title, frame, [tag, title] { press(tag, title); });
        b->setTag(tag);
        addSubview(b);
        return b;
    }
    static void press(int tag, const std::string& title) {
        // A key tap when no TextField is first responder is ignored.
        auto* field = dynamic_cast<ui::TextField*>(ui::Responder::current());
        if (!field) {
            return;
        }
        if (tag == 1014) {
            // Converting to UTF-32 makes pop_back remove one whole code point, not the last byte
            // of a multi-byte UTF-8 character. For example, "大1" becomes "大", and then "". Empty
            // text is left as it is.
            auto text = ui::toUtf32(field->text());
            if (!text.empty()) {
                text.pop_back();
                field->setText(ui::toUtf8(text));
            }
        } else if (tag == 1015) {
            // The next field is the sibling whose tag is one higher. In FormScreen, 101 moves to
            // 102, and 102 has no 103, so editing ends. In LongFormScreen the chain runs 101…109.
            // The field must have a superview.
            auto next = field->superview()->viewWithTag(field->tag() + 1);
            if (next && next->canBecomeFirstResponder()) {
                next->becomeFirstResponder();
            } else {
                field->superview()->endEditing(true);
            }
        } else {
            // The "·" key inserts an ASCII "." so numbers come out plain; every other key inserts
            // its own title.
            field->insertText(tag == 1012 ? "." : title);
        }
    }
};

// Two wheels with a prompt row each, in a popup window that rises over the screen.
class CodePicker : public ui::PickerViewDataSource, public ui::PickerViewDelegate {
  public:
    // Row 0 of each wheel is a prompt, not a choice; confirmPicker treats it as nothing selected.
    std::vector<std::vector<std::string>> rows{{"选择代码类型", "生成G代码", "生成宏代码"},
                                               {"选择数控系统", "GSK或FANUC", "SIEMENS"}};
    int numberOfComponentsInPickerView(ui::PickerView&) override { return 2; }
    int numberOfRowsInComponent(ui::PickerView&, int component) override {
        return static_cast<int>(rows[static_cast<size_t>(component)].size());
    }
    // No bounds check is done here: row and component must be within the counts the two methods
    // above report.
    std::optional<std::string> titleForRow(ui::PickerView&, int row, int component) override {
        return rows[static_cast<size_t>(component)][static_cast<size_t>(row)];
    }
};

// A thread's dimensions: two fields on the keypad, the generate button, the code-type popup.
class FormScreen : public ui::ViewController {
  public:
    explicit FormScreen(std::string title) {
        setTitle(std::move(title));
        // Pushed from the list, this screen shows without the tab bar.
        setHidesBottomBarWhenPushed(true);
    }
    bool saved = false;

    void viewDidLoad() override {
        auto root = view();
        std::weak_ptr<ViewController> weak = weak_from_this();
        // Each call locks the weak pointer and casts it; the result is null once the screen is
        // gone, so every callback checks it first.
        auto self = [weak] { return std::static_pointer_cast<FormScreen>(weak.lock()); };
        root->addSubview(label("大径", {20, 80, 100, 30}));
        root->addSubview(field(101, {150, 80, 200, 30}));
        root->addSubview(label("螺距", {20, 120, 100, 30}));
        root->addSubview(field(102, {150, 120, 200, 30}));
        root->addSubview(button("生成代码", {100, 170, 175, 40}, [self] {
            if (auto s = self()) {
                s->generate();
            }
        }));
        chosen_ = label("", {20, 220, 335, 30});
        root->addSubview(chosen_);
        root->addSubview(button("保存", {20, 260, 100, 40}, [self] {
            if (auto s = self()) {
                s->saved = true;
            }
        }));
        // A banner over the save button: it takes the touches there.
        auto banner = label("新版本可用", {0, 255, 375, 50});
        // Making the label take touches, and adding it after the save button, puts it on top: its
        // frame (y 255–305) covers the button's whole frame (y 260–300).
        banner->setUserInteractionEnabled(true);
        banner->setBackgroundColor(ui::Color::rgb(255, 240, 200));
        root->addSubview(banner);
        auto submit = button("提交", {20, 320, 100, 40});
        submit->setEnabled(false);
        root->addSubview(submit);
        auto remove = button("删除", {140, 320, 100, 40});
        remove->setHidden(true);
        root->addSubview(remove);
        // A note scrolled out of its clipping strip.
        auto strip = ui::make<ui::View>(ui::Rect{0, 370, 375, 30});
        strip->setClipsToBounds(true);
        // The label starts at y 40 in a strip only 30 tall, so clipping hides all of it.
        strip->addSubview(label("看不见", {0, 40, 100, 20}));
        root->addSubview(strip);
        navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>("选择", [self] {
            if (auto s = self()) {
                s->openPicker();
            }
        }));
    }

  private:
    std::shared_ptr<ui::TextField> field(int tag, ui::Rect frame) {
        auto f = ui::make<ui::TextField>(frame);
        f->setTag(tag);
        f->setPlaceholder("请输入数据");
        f->setInputView(keypad_);
        return f;
    }
    // Casts without a check, so the tag must name a TextField in this view; only 101 and 102 are
    // used.
    std::string text(int tag) {
        return std::static_pointer_cast<ui::TextField>(view()->viewWithTag(tag))->text();
    }
    // Fields are checked in order, so only the first empty one is reported; with both empty, only
    // the 大径 alert shows. With 20 and 2 entered, chosen_ reads "大径 20 螺距 2".
    void generate() {
        if (text(101).empty()) {
            alert(*this, "请输入大径");
        } else if (text(102).empty()) {
            alert(*this, "请输入螺距");
        } else {
            chosen_->setText("大径 " + text(101) + " 螺距 " + text(102));
        }
    }
    void openPicker() {
        // Editing ends before the popup opens, so the keypad is not left up under the dim layer.
        view()->endEditing(true);
        // Each open makes a new window that replaces any earlier one in popup_. It stays hidden
        // until setHidden(false) at the end, after its contents are built.
        popup_ = ui::make<ui::Window>();
        std::weak_ptr<ViewController> weak = weak_from_this();
        auto self = [weak] { return std::static_pointer_cast<FormScreen>(weak.lock()); };
        auto dim = ui::make<ui::View>(ui::Screen::bounds());
        dim->setBackgroundColor(ui::Color::black(0.4));
        dim->addGestureRecognizer(ui::make<ui::TapGestureRecognizer>([self](auto&) {
            if (auto s = self()) {
                s->closePicker();
            }
        }));
        popup_->addSubview(dim);
        // The panel spans y 409–667. The picker sits 42 below its top, under a 40-tall row of
        // cancel and confirm buttons.
        auto panel = ui::make<ui::View>(ui::Rect{0, 409, 375, 258});
        panel->setBackgroundColor(ui::Color::white());
        picker_ = ui::make<ui::PickerView>(ui::Rect{0, 42, 375, 216});
        // One CodePicker serves as both data source and delegate. It is owned by the screen, not
        // by the popup.
        picker_->setDataSource(source_);
        picker_->setDelegate(source_);
        // Row 1 is preselected in both wheels, so confirming without touching them passes the
        // check; type 1 gives "已选: 生成G代码".
        picker_->selectRow(1, 0, false);
        picker_->selectRow(1, 1, false);
        panel->addSubview(picker_);
        panel->addSubview(button("取消", {10, 0, 60, 40}, [self] {
            if (auto s = self()) {
                s->closePicker();
            }
        }));
        panel->addSubview(button("确定", {305, 0, 60, 40}, [self] {
            if (auto s = self()) {
                s->confirmPicker();
            }
        }));
        popup_->addSubview(panel);
        popup_->setHidden(false);
    }
    void confirmPicker() {
        const int type = picker_->selectedRowInComponent(0);
        const int system = picker_->selectedRowInComponent(1);
        // If either wheel is still on its prompt row, an alert shows and the popup stays open.
        if (type == 0 || system == 0) {
            alert(*this, "请选择代码类型或数控系统!");
            return;
        }
        // Only the code type is shown; the system row is checked above but not displayed.
        chosen_->setText("已选: " + source_->rows[0][static_cast<size_t>(type)]);
        closePicker();
    }
    void closePicker() {
        // A repeat call, such as a dim tap after confirm, finds popup_ empty and does nothing.
        if (popup_) {
            popup_->setHidden(true);
            popup_.reset();
        }
    }

    // A single keypad instance serves as the input view for both fields of this screen.
    std::shared_ptr<Keypad> keypad_ = ui::make<Keypad>();
    std::shared_ptr<CodePicker> source_ = std::make_shared<CodePicker>();
    std::shared_ptr<ui::Label> chosen_;
    std::shared_ptr<ui::Window> popup_;
    std::shared_ptr<ui::PickerView> picker_;
};

// The thread types in a table; a row opens its form.
class ListScreen : public ui::ViewController,
                   public ui::TableViewDataSource,
                   public ui::TableViewDelegate {
  public:
    ListScreen() { setTitle("加工库"); }
    std::vector<std::string> rows{"矩形螺纹", "梯形螺纹", "圆弧螺纹"};

    void viewDidLoad() override {
        // shared_from_this requires the screen to be owned by a shared_ptr before viewDidLoad
        // runs; this pointer is then passed to the table as its data source and delegate.
        auto self = std::static_pointer_cast<ListScreen>(shared_from_this());
        table_ = ui::make<ui::TableView>(ui::Rect{0, 64, 375, 554});
        table_->registerClass<ui::TableViewCell>("row");
        table_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
        table_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
        view()->addSubview(table_);
        navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>("编辑", [] {}));
    }
    int numberOfRowsInSection(ui::TableView&, int) override {
        return static_cast<int>(rows.size());
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             ui::IndexPath path) override {
        // Relies on the "row" identifier registered in viewDidLoad.
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        cell->textLabel()->setText(rows[static_cast<size_t>(path.row)]);
        return cell;
    }
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override {
        // Deselects the row first, then pushes a new form titled with that row's text; row 1 opens
        // "梯形螺纹".
        table.deselectRowAtIndexPath(path, true);
        navigationController()->pushViewController(
            ui::make<FormScreen>(rows[static_cast<size_t>(path.row)]), true);
    }

  private:
    std::shared_ptr<ui::TableView> table_;
};

// Nine fields on the keypad in a form taller than the screen.
class LongFormScreen : public ui::ViewController {
  public:
    LongFormScreen() { setTitle("蜗杆"); }
    void viewDidLoad() override {
        auto form = ui::make<ui::ScrollView>(ui::Rect{0, 64, 375, 603});
        // The content is 1200 tall inside a 603-tall frame, so the form scrolls. Field i sits at y
        // 20 + 110·i; the last, i = 8, lies at 900–930, well below the visible area.
        form->setContentSize({375, 1200});
        for (int i = 0; i < 9; ++i) {
            auto f = ui::make<ui::TextField>(ui::Rect{150, 20 + 110.0 * i, 200, 30});
            f->setTag(101 + i);
            f->setInputView(keypad_);
            form->addSubview(f);
        }
        view()->addSubview(form);
    }

  private:
    std::shared_ptr<Keypad> keypad_ = ui::make<Keypad>();
};

// A modal screen with a field on the system keyboard.
class ComposeScreen : public ui::ViewController {
  public:
    ComposeScreen() { setTitle("写消息"); }
    void viewDidLoad() override {
        // Tag 201 has no input view, so it uses the system keyboard rather than the Keypad.
        auto title = ui::make<ui::TextField>(ui::Rect{20, 80, 335, 30});
        title->setTag(201);
        title->setPlaceholder("标题");
        view()->addSubview(title);
        std::weak_ptr<ViewController> weak = weak_from_this();
        navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>("关闭", [weak] {
            if (auto s = weak.lock()) {
                s->dismissViewController(true);
            }
        }));
    }
};

class MessageScreen : public ui::ViewController {
  public:
    MessageScreen() { setTitle("消息"); }
    void viewDidLoad() override {
        std::weak_ptr<ViewController> weak = weak_from_this();
        view()->addSubview(button("写消息", {20, 80, 100, 40}, [weak] {
            if (auto s = weak.lock()) {
                // The compose screen is wrapped in a navigation stack so its navigation item, with
                // the 关闭 button, has a bar to appear in.
                s->presentViewController(
                    ui::make<ui::NavigationController>(ui::make<ComposeScreen>()), true);
            }
        }));
    }
};

// A generated program shown read-only; its own menu item copies all of it.
class ProgramScreen : public ui::ViewController {
  public:
    ProgramScreen() { setTitle("查看代码"); }
    std::shared_ptr<ui::TextView> text;

    void viewDidLoad() override {
        text = ui::make<ui::TextView>(ui::Rect{0, 64, 375, 60});
        text->setEditable(false);
        text->setText("T0707\nS500 M3\nG00 X30 Z5\nG32 Z-20 F2\nG00 X32\nM30\n");
        view()->addSubview(text);
        // The item is set on the shared edit menu, not on the text view; canPerformAction below
        // admits only its action string.
        ui::EditMenu::shared().setMenuItems({{"粘贴到剪切板", "copyToClipboard"}});
    }
    bool canPerformAction(const std::string& action) const override {
        return action == "copyToClipboard";
    }
    void performAction(const std::string& action) override {
        if (action == "copyToClipboard") {
            // Copies the whole text, whatever is selected.
            ui::Pasteboard::general().setString(text->text());
        }
    }
};

// The tab bar of the flow, in a key window.
struct App {
    // Both members are built before the constructor body runs, so the window already exists when
    // it receives the tabs.
    std::shared_ptr<ui::TabBarController> tabs = ui::make<ui::TabBarController>();
    std::shared_ptr<ui::Window> window = ui::make<ui::Window>();

    App() {
        auto list = ui::make<ui::NavigationController>(ui::make<ListScreen>());
        auto messages = ui::make<ui::NavigationController>(ui::make<MessageScreen>());
        // The messages tab shows a badge of "3".
        messages->tabBarItem().setBadgeValue("3");
        tabs->setViewControllers({list, messages});
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
    }
};

}  // namespace flow
