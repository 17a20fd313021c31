/*
 * Drives one thread or worm generator screen from its catalogue entry and style. viewDidLoad
 * builds the picker popup where the entry has one, then one form or an outer and an inner form on
 * a two-page pager, then the drawing panel and the bar button that toggles it. Scrolling and field
 * focus choose the panel's drawing. The scroll callbacks keep the page and the switch in step.
 * generate() gathers the page's field texts by tag and runs the chosen variant through a sink
 * feeding writeFileWithString, which opens the atomic file only while writingProgram_ is set; a
 * clean run is committed and the viewer opens.
 */
#include "machining/CodeGeneratorViewController.h"

#include <algorithm>
#include <cmath>

#include "base/PopupHelper.h"
#include "base/Pubilc.h"
#include "base/UIViewController+Extension.h"
#include "machining/LookCodeViewController.h"
#include "machining/ProgramFiles.h"
#include "platform/core/Weak.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

// The status and navigation bars above every generator screen.
constexpr double kBarsHeight = 64;
const ui::Color kLineGrey = Pubilc::colorWithHexString("B0BEC5");

// Hands the generators' lines to the screen's program file as they are made.
class ScreenSink final : public machining::ProgramSink {
  public:
    // Holds a reference, so a sink must not outlive its screen; generate() keeps one on its own
    // stack for a single run.
    explicit ScreenSink(CodeGeneratorViewController& screen) : screen_(screen) {}
    void write(std::string_view piece) override { screen_.writeFileWithString(piece); }

  private:
    CodeGeneratorViewController& screen_;
};

std::vector<std::string> labelsOf(machining::FormRows rows) {
    return {rows.begin(), rows.end()};
}

}  // namespace

CodeGeneratorViewController::CodeGeneratorViewController(GeneratorScreenStyle style)
    : style_(std::move(style)) {}

CodeGeneratorViewController::~CodeGeneratorViewController() = default;

// catalogueRow indexes the span directly, so it must lie within the table's seven rows.
const machining::GeneratorScreen& CodeGeneratorViewController::catalogue() const {
    return machining::generatorScreens()[static_cast<size_t>(style_.catalogueRow)];
}

// Two-page screens get an empty title, because their title view is the segmented switch from
// setBarView.
std::string CodeGeneratorViewController::title() const {
    return hasInnerPage() ? std::string() : std::string(catalogue().typeName);
}

ui::Size CodeGeneratorViewController::screenSize() const {
    return ui::Screen::size();
}

// Built on first call; an empty vector also means not built yet, so a form without rows re-reads
// the same empty list each time.
const std::vector<std::string>& CodeGeneratorViewController::tableDataArray() {
    if (tableDataArray_.empty()) {
        tableDataArray_ = labelsOf(catalogue().outerRows);
    }
    return tableDataArray_;
}

const std::vector<std::string>& CodeGeneratorViewController::withinDataArray() {
    if (withinDataArray_.empty()) {
        withinDataArray_ = labelsOf(catalogue().innerRows);
    }
    return withinDataArray_;
}

// Row 0 of each wheel is a prompt, so the choices start at row 1: G code at 1 and macro at 2 on
// the first wheel, matching the CodeType values, and the one control system at 1 on the second.
const std::vector<std::vector<std::string>>& CodeGeneratorViewController::loadOutCodeArray() {
    if (loadOutCodeArray_.empty()) {
        loadOutCodeArray_ = {{kPromptCodeType, kCodeTypeG, kCodeTypeMacro},
                             {kPromptControlSystem, kControlSystem}};
    }
    return loadOutCodeArray_;
}

// The forms go in before createUI adds the panel, so the panel lies above them; hasPicker decides
// whether the forms' buttons open the picker or generate directly.
void CodeGeneratorViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    if (hasPicker()) {
        setUpPicker();
    }
    if (hasInnerPage()) {
        setUpTwoPages();
    } else {
        setUpOnePage();
    }
    createUI();

    const double width = screenSize().width;
    panelButton_ = ui::make<ui::Button>(ui::Rect{width - 44, 0, 44, 44});
    panelButton_->setImage(ui::Image::named("select1"), ui::ControlState::Normal);
    panelButton_->setImage(ui::Image::named("select"), ui::ControlState::Selected);
    panelButton_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, [](CodeGeneratorViewController& screen, ui::Control& sender) {
            screen.openImg(static_cast<ui::Button&>(sender));
        }));
    // The button starts unselected, so this first call flips it to selected: the panel opens shown
    // and the forms start below it.
    openImg(*panelButton_);
    navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(panelButton_));
}

// The row height and, for the second form, the root class are set before the labels, because
// setDataSoureArray lays out the cards at once and reads both.
std::shared_ptr<CodeTableView> CodeGeneratorViewController::makeForm(
    const ui::Rect& frame, const std::vector<std::string>& rows, bool second) {
    auto form = ui::make<CodeTableView>(frame);
    form->setRowHeight(50);
    if (second) {
        form->setRootClass(shared_from_this());
    }
    form->setDataSoureArray(rows);
    form->setDelegates(std::static_pointer_cast<CodeTableViewDelegate>(
        std::static_pointer_cast<CodeGeneratorViewController>(shared_from_this())));
    return form;
}

// The pager is two screen widths wide with paging on: on a 375-point screen the inner form sits at
// x = 375, and page 1 is content offset 375.
void CodeGeneratorViewController::setUpTwoPages() {
    const ui::Size screen = screenSize();
    const double height = screen.height - kBarsHeight;
    basisScrollView_ = ui::make<ui::ScrollView>(ui::Rect{0, 0, screen.width, height});
    basisScrollView_->setShowsHorizontalScrollIndicator(false);
    basisScrollView_->setShowsVerticalScrollIndicator(false);
    basisScrollView_->setBackgroundColor(ui::Color::clear());
    basisScrollView_->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(
        std::static_pointer_cast<CodeGeneratorViewController>(shared_from_this())));
    view()->addSubview(basisScrollView_);
    basisScrollView_->setContentSize({2 * screen.width, height});
    basisScrollView_->setPagingEnabled(true);

    // The outer form goes in first: the inner form numbers its fields after its field 101.
    codeTable_ = makeForm({0, 0, screen.width, height}, tableDataArray(), false);
    basisScrollView_->addSubview(codeTable_);
    withinCodeTable_ = makeForm({screen.width, 0, screen.width, height}, withinDataArray(), true);
    basisScrollView_->addSubview(withinCodeTable_);

    const auto target = weak_from_this();
    // With the picker, both buttons open the same popup and the side is read from the page at
    // confirm time; without it, each form's button runs its own side's G code.
    if (hasPicker()) {
        for (const auto& form : {codeTable_, withinCodeTable_}) {
            form->lookCodeBtn()->addTarget(
                target, ui::ControlEvent::TouchUpInside,
                core::weakCallback(this, &CodeGeneratorViewController::clicklookCodeOpenView));
        }
    } else {
        codeTable_->lookCodeBtn()->addTarget(
            target, ui::ControlEvent::TouchUpInside,
            core::weakCallback(this, &CodeGeneratorViewController::generateOutsideCode));
        withinCodeTable_->lookCodeBtn()->addTarget(
            target, ui::ControlEvent::TouchUpInside,
            core::weakCallback(this, &CodeGeneratorViewController::generateWithinCode));
    }
}

void CodeGeneratorViewController::setUpOnePage() {
    const ui::Size screen = screenSize();
    // First laid out at the current top; layoutOnePageForm then trims the height by that top,
    // which openImg changes later.
    codeTable_ = makeForm({0, viewTopHeight_, screen.width, screen.height - kBarsHeight},
                          tableDataArray(), false);
    view()->addSubview(codeTable_);
    // The two callbacks differ in type, so the conditional wraps one in std::function;
    // clickGenerate writes outer G code.
    codeTable_->lookCodeBtn()->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        hasPicker() ? std::function<void(ui::Control&)>(core::weakCallback(
                          this, &CodeGeneratorViewController::clicklookCodeOpenView))
                    : core::weakCallback(this, &CodeGeneratorViewController::clickGenerate));
    layoutOnePageForm();
}

// Keeps the form's bottom at the screen bottom less the bars: with the panel shown on an 812-point
// screen it starts at 170 and is 812 − 64 − 170 = 578 points tall.
void CodeGeneratorViewController::layoutOnePageForm() {
    const ui::Size screen = screenSize();
    codeTable_->setFrame(
        {0, viewTopHeight_, screen.width, screen.height - kBarsHeight - viewTopHeight_});
}

// The popup is built here but not added to the view; clicklookCodeOpenView hands it to the popup
// helper. The picker fills the 216 points under the 42-point button row.
void CodeGeneratorViewController::setUpPicker() {
    const double width = screenSize().width;
    popAnimationView_ = ui::make<ui::View>(ui::Rect{0, 0, width, kPickerPopupHeight});
    popAnimationView_->setBackgroundColor(ui::Color::white());

    popCancel_ = ui::make<ui::Button>(ui::Rect{10, 0, 60, 42});
    popCancel_->setTitle("取消");
    popCancel_->setTitleColor(ui::Color::black());
    popCancel_->titleLabel()->setFont(ui::Font::system(16));
    popCancel_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &CodeGeneratorViewController::clickCancelEvents));
    popAnimationView_->addSubview(popCancel_);

    auto confirm = ui::make<ui::Button>(ui::Rect{width - 70, 0, 60, 42});
    confirm->setTitle("确定");
    confirm->setTitleColor(ui::Color::black());
    confirm->titleLabel()->setFont(ui::Font::system(16));
    confirm->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                       core::weakCallback(this, &CodeGeneratorViewController::clickLoadCodeEvents));
    popAnimationView_->addSubview(confirm);

    picker_ = ui::make<ui::PickerView>(ui::Rect{0, 42, width, kPickerPopupHeight - 42});
    const auto self = std::static_pointer_cast<CodeGeneratorViewController>(shared_from_this());
    picker_->setDataSource(std::static_pointer_cast<ui::PickerViewDataSource>(self));
    picker_->setDelegate(std::static_pointer_cast<ui::PickerViewDelegate>(self));
    popAnimationView_->addSubview(picker_);
}

// Each appearance resets both wheels to row 1, their first real choice, so confirming without
// touching them gives G code for the listed system.
void CodeGeneratorViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    if (picker_) {
        picker_->selectRow(static_cast<int>(CodeType::G), 0, true);
        picker_->selectRow(static_cast<int>(ControlSystem::GSKOrFANUC), 1, true);
    }
}

// The 170-point panel holds a 150-point card 12 points down and a pointer image under the bar
// button; the card's image starts on the style's first drawing.
void CodeGeneratorViewController::createUI() {
    if (hasInnerPage()) {
        setBarView();
    }
    const double width = screenSize().width;
    basisView_ = ui::make<ui::View>(ui::Rect{0, 0, width, kPanelHeight});
    basisView_->setBackgroundColor(ui::Color::black(0.01));
    view()->addSubview(basisView_);

    auto card = ui::make<ui::View>(ui::Rect{8, 12, width - 16, 150});
    card->setBackgroundColor(ui::Color::white());
    Pubilc::setBorderRaidus(5, 0, ui::Color::black(), card);
    Pubilc::addRoundView(card, {2, -2});
    basisView_->addSubview(card);

    auto pointer = ui::make<ui::ImageView>(ui::Image::named("Artboard"));
    pointer->setFrame({width - 55, 0, 32, 12});
    pointer->setBackgroundColor(ui::Color::clear());
    basisView_->addSubview(pointer);

    img_ = ui::make<ui::ImageView>(card->bounds());
    img_->setContentMode(ui::ContentMode::AspectFit);
    img_->setClipsToBounds(true);
    Pubilc::setBorderRaidus(5, 0, ui::Color::black(), img_);
    img_->setImageNamed(style_.firstDrawing);
    card->addSubview(img_);
}

// Segment 0 is the outer page and segment 1 the inner one, matching the pager's page numbers; it
// starts on 0.
void CodeGeneratorViewController::setBarView() {
    const double width = screenSize().width;
    barSegmented_ = ui::make<ui::SegmentedControl>(std::vector<std::string>{"外螺纹", "内螺纹"},
                                                   ui::Rect{(width - 152) / 2, 7, 152, 30});
    barSegmented_->setTintColor(ui::Color::black());
    barSegmented_->setSelectedSegmentIndex(0);
    barSegmented_->addTarget(
        weak_from_this(), ui::ControlEvent::ValueChanged,
        core::weakCallback(this, [](CodeGeneratorViewController& screen, ui::Control& sender) {
            screen.segmentValueChanged(static_cast<ui::SegmentedControl&>(sender));
        }));
    Pubilc::setBorderRaidus(15, 1, ui::Color::black(), barSegmented_);
    navigationItem().setTitleView(barSegmented_);
}

// Flips the button, then places the panel by its new state. Two-page screens move both forms at
// once without animation; one-page screens animate only the showing, and hiding is immediate.
void CodeGeneratorViewController::openImg(ui::Button& button) {
    button.setSelected(!button.isSelected());
    const bool shown = button.isSelected();
    const ui::Size screen = screenSize();
    if (hasInnerPage()) {
        basisView_->setHidden(!shown);
        const double top = shown ? kPanelHeight : 0;
        for (const auto& form : {codeTable_, withinCodeTable_}) {
            ui::Rect frame = form->frame();
            frame.origin.y = top;
            frame.size.height = screen.height - kBarsHeight - top;
            form->setFrame(frame);
        }
        return;
    }
    if (shown) {
        ui::View::animate(0.1, [this] {
            basisView_->setHidden(false);
            // layoutOnePageForm reads viewTopHeight_, so setting it first is what moves the form
            // down.
            viewTopHeight_ = kPanelHeight;
            layoutOnePageForm();
        });
    } else {
        basisView_->setHidden(true);
        viewTopHeight_ = 0;
        layoutOnePageForm();
    }
}

// Truncation toward zero keeps page 0 until the offset reaches a full width: at width 375, an
// offset of 374 and a bounce of −20 both give 0, and 375 gives 1.
int CodeGeneratorViewController::currentPage() const {
    if (!basisScrollView_) {
        return 0;
    }
    return static_cast<int>(std::trunc(basisScrollView_->contentOffset().x / screenSize().width));
}

ThreadSide CodeGeneratorViewController::currentSide() const {
    return hasInnerPage() && currentPage() != 0 ? ThreadSide::Within : ThreadSide::Outside;
}

// The target offset is segment index times screen width, e.g. index 1 on a 375-point screen goes
// to x = 375; the scroll callbacks then update the drawing and the focus.
void CodeGeneratorViewController::segmentValueChanged(ui::SegmentedControl& segmented) {
    const ui::Size screen = screenSize();
    const double x = segmented.selectedSegmentIndex() * screen.width;
    if (style_.animatedPaging) {
        basisScrollView_->scrollRectToVisible({x, 0, screen.width, screen.height - kBarsHeight},
                                              true);
    } else {
        basisScrollView_->setContentOffset({x, 0});
    }
}

void CodeGeneratorViewController::scrollViewDidScroll(ui::ScrollView&) {
    // Every step of every scroll of the pager, dragged or set, keeps the page's switch, drawing
    // and focus together.
    if (basisScrollView_) {
        // Passes the pager itself, not the argument, so the identity check there passes whenever
        // the pager exists.
        scrollViewDidEndDecelerating(*basisScrollView_);
    }
}

// Ignores any scroll view but the pager. Page 1 selects segment 1, shows the inner drawing and
// focuses field 1001; page 0 shows the outer drawing and focuses field 101.
void CodeGeneratorViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    if (&scrollView != basisScrollView_.get()) {
        return;
    }
    const int page = currentPage();
    barSegmented_->setSelectedSegmentIndex(page);
    showDrawing(page != 0 ? style_.innerPageDrawing : style_.outerPageDrawing);
    const int tag =
        page != 0 ? CodeTableView::kSecondFormFirstFieldTag : CodeTableView::kFirstFieldTag;
    if (auto field = view()->viewWithTag(tag)) {
        field->becomeFirstResponder();
    }
}

void CodeGeneratorViewController::showDrawing(const std::string& name) {
    // Skips the reload when the drawing is already shown, since scrolling calls this on every
    // step.
    if (img_ && img_->imageName() != name) {
        img_->setImageNamed(name);
    }
}

void CodeGeneratorViewController::getBeginEditTextField(ui::TextField& field) {
    // The inner page's drawings only on page 1, the outer page's on any other.
    const bool inner = currentPage() == 1;
    // The first matching rule wins, so the order of style_.drawings matters; e.g. field 1002 on
    // page 1 takes the first inner-page rule listing 1002.
    for (const DrawingRule& rule : style_.drawings) {
        if (rule.innerPage == inner &&
            std::find(rule.tags.begin(), rule.tags.end(), field.tag()) != rule.tags.end()) {
            showDrawing(rule.drawing);
            return;
        }
    }
}

int CodeGeneratorViewController::numberOfRowsInComponent(ui::PickerView&, int component) {
    const auto& rows = loadOutCodeArray();
    return component >= 0 && component < static_cast<int>(rows.size())
               ? static_cast<int>(rows[static_cast<size_t>(component)].size())
               : 0;
}

std::optional<std::string> CodeGeneratorViewController::titleForRow(ui::PickerView&, int row,
                                                                    int component) {
    const auto& rows = loadOutCodeArray();
    if (component < 0 || component >= static_cast<int>(rows.size())) {
        return std::nullopt;
    }
    const auto& titles = rows[static_cast<size_t>(component)];
    if (row < 0 || row >= static_cast<int>(titles.size())) {
        return std::nullopt;
    }
    return titles[static_cast<size_t>(row)];
}

std::shared_ptr<ui::View> CodeGeneratorViewController::viewForRow(
    ui::PickerView& picker, int row, int component, std::shared_ptr<ui::View> reusing) {
    auto label = std::dynamic_pointer_cast<ui::Label>(reusing);
    if (!label) {
        label = ui::make<ui::Label>();
        label->setFont(ui::Font::system(15));
        label->setAdjustsFontSizeToFitWidth(false);
        label->setTextColor(ui::Color::black());
        label->setTextAlignment(ui::TextAlignment::Center);
    }
    // The selection lines: thin and grey across the picker.
    for (const auto& line : {picker.topSelectionLine(), picker.bottomSelectionLine()}) {
        if (line) {
            line->setBackgroundColor(kLineGrey);
            line->setFrame({0, line->frame().y(), picker.frame().width(), 0.3});
        }
    }
    label->setText(titleForRow(picker, row, component).value_or(""));
    return label;
}

void CodeGeneratorViewController::clicklookCodeOpenView() {
    // The keypad would stand in front of the popup.
    view()->endEditing(true);
    PopupHelper::sharedInstance().showContentView(popAnimationView_, popCancel_);
}

void CodeGeneratorViewController::clickCancelEvents() {
    PopupHelper::sharedInstance().dismissContentView();
}

void CodeGeneratorViewController::clickLoadCodeEvents() {
    // Reads back the titles of the selected rows, so the checks below compare text, not row
    // numbers.
    pickedCodeType_ = picker_->titleForRow(picker_->selectedRowInComponent(0), 0);
    pickedSystem_ = picker_->titleForRow(picker_->selectedRowInComponent(1), 1);
    // A prompt left on either wheel shows kChoosePrompt and keeps the popup open.
    if (pickedSystem_ == kPromptControlSystem || pickedCodeType_ == kPromptCodeType) {
        createAlertforMessage(*this, std::string(kChoosePrompt));
        return;
    }
    PopupHelper::sharedInstance().dismissContentView();
    // Any title but the macro one means G code. The side comes from the page shown now: e.g. macro
    // on page 1 runs generateWithinCode__MacroType.
    const CodeType type = pickedCodeType_ == kCodeTypeMacro ? CodeType::Macro : CodeType::G;
    if (currentSide() == ThreadSide::Within) {
        type == CodeType::Macro ? generateWithinCode__MacroType() : generateWithinCode();
    } else {
        type == CodeType::Macro ? generateOutsideCode__MacroType() : generateOutsideCode();
    }
}

void CodeGeneratorViewController::generateOutsideCode() {
    generate(ThreadSide::Outside, CodeType::G);
}

void CodeGeneratorViewController::generateOutsideCode__MacroType() {
    generate(ThreadSide::Outside, CodeType::Macro);
}

void CodeGeneratorViewController::generateWithinCode() {
    generate(ThreadSide::Within, CodeType::G);
}

void CodeGeneratorViewController::generateWithinCode__MacroType() {
    generate(ThreadSide::Within, CodeType::Macro);
}

void CodeGeneratorViewController::clickGenerate() {
    generate(ThreadSide::Outside, CodeType::G);
}

void CodeGeneratorViewController::writeFileWithString(std::string_view text) {
    // The file is opened by the program's first line: the generators check the whole form before
    // they write, so a refused form never reaches the folder.
    if (!outFile_ && writingProgram_) {
        outFile_ = std::make_unique<core::AtomicFileWriter>(
            programPath(*writingProgram_), core::AtomicFileWriter::Sync::RenameOnly);
    }
    if (outFile_) {
        outFile_->write(text);
    }
}

// Picks the variant by side and type; a null variant returns without any message.
void CodeGeneratorViewController::generate(ThreadSide side, CodeType type) {
    const machining::GeneratorScreen& screen = catalogue();
    const bool inner = side == ThreadSide::Within;
    const bool macro = type == CodeType::Macro;
    const machining::ProgramVariant* variant =
        inner ? (macro ? screen.innerMacro : screen.innerGCode)
              : (macro ? screen.outerMacro : screen.outerGCode);
    if (!variant) {
        return;
    }
    const machining::FormRows rows = inner ? screen.innerRows : screen.outerRows;
    const int firstTag =
        inner ? CodeTableView::kSecondFormFirstFieldTag : CodeTableView::kFirstFieldTag;
    machining::FieldTexts fields;
    // Reads one field per label row at tag firstTag + row, e.g. 101, 102 and 103 for a three-row
    // outer form; a tag with no text field is left out of fields rather than stored empty.
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        if (auto field =
                std::dynamic_pointer_cast<ui::TextField>(view()->viewWithTag(firstTag + row))) {
            fields[firstTag + row] = field->text();
        }
    }

    // The program goes to a temporary file that replaces the old one only once it is whole. It
    // is not synced to the disk: a program is made again in a tap, and the sync would cost more
    // than making it.
    writingProgram_ = variant->programName;
    ScreenSink sink(*this);
    const machining::Refusal refusal = variant->generate(fields, sink);
    // Cleared right after the run, so no later write can open a file.
    writingProgram_.reset();
    // Commits only a clean run that opened a file: a generator that wrote nothing counts as not
    // saved.
    const bool saved = !refusal && outFile_ && outFile_->commit();
    outFile_.reset();
    // The refusal's own message comes first; the save-failure message is only for a clean run.
    if (refusal) {
        createAlertforMessage(*this, *refusal);
        return;
    }
    if (!saved) {
        createAlertforMessage(*this, std::string(kSaveFailedMessage));
        return;
    }
    auto viewer = ui::make<LookCodeViewController>();
    viewer->setFileName(std::string(variant->programName));
    if (auto navigation = navigationController()) {
        navigation->pushViewController(viewer, true);
    }
}
