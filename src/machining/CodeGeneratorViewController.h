#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/BasisViewController.h"
#include "machining/CodeTableView.h"
#include "machining/generators/Catalogue.h"
#include "platform/core/Files.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"

// The pages of a two-page generator screen.
enum class ThreadSide {
    Outside = 0,  // "外螺纹": the outer form, fields 101 + row
    Within = 1,   // "内螺纹": the inner form, fields 1001 + row
};

// The code-type picker's choices, by their rows: the program variant of its first wheel and the
// controller of its second (whose only choice no program depends on).
enum class CodeType {
    G = 1,      // "生成G代码": every pass written out
    Macro = 2,  // "生成宏代码": numbered variables and loops for the controller
};
enum class ControlSystem {
    GSKOrFANUC = 1,  // "GSK或FANUC"
};

// The drawing shown while a field has the focus: on the inner page (page 1) or on the others,
// the fields whose tags show `drawing`; other fields leave the drawing as it is.
struct DrawingRule {
    bool innerPage;
    std::vector<int> tags;
    std::string drawing;
};

// What sets one generator screen apart from the others.
struct GeneratorScreenStyle {
    int catalogueRow;          // its row of machining::generatorScreens()
    std::string firstDrawing;  // the panel's picture when the screen opens
    // The pictures when the pager settles on the outer and on the inner page.
    std::string outerPageDrawing;
    std::string innerPageDrawing;
    // The segmented switch scrolls to the page with animation (else it jumps there).
    bool animatedPaging = false;
    std::vector<DrawingRule> drawings;
};

// The family of the seven thread and worm generator screens: the reference-drawing panel under
// its bar button, one form (or an outer and an inner form on a horizontal pager under a
// segmented title), the code-type picker where a page has two programs, and the writing of the
// program: the form is checked by its generator first, then the program goes to a temporary
// file in Documents/MACROCODE that is renamed over NAME.txt, and the viewer opens on it. A
// refused form shows its message and keeps the previous program; a file that cannot be written
// shows "程序保存失败" and opens no viewer.
class CodeGeneratorViewController : public BasisViewController,
                                    public CodeTableViewDelegate,
                                    public ui::ScrollViewDelegate,
                                    public ui::PickerViewDataSource,
                                    public ui::PickerViewDelegate {
  public:
    static constexpr double kPanelHeight = 170;
    static constexpr double kPickerPopupHeight = 258;
    static constexpr const char* kPromptCodeType = "选择代码类型";
    static constexpr const char* kPromptControlSystem = "选择数控系统";
    static constexpr const char* kCodeTypeG = "生成G代码";
    static constexpr const char* kCodeTypeMacro = "生成宏代码";
    static constexpr const char* kControlSystem = "GSK或FANUC";
    static constexpr const char* kChoosePrompt = "请选择代码类型或数控系统!";
    static constexpr const char* kSaveFailedMessage = "程序保存失败";

  protected:
    explicit CodeGeneratorViewController(GeneratorScreenStyle style);

  public:
    ~CodeGeneratorViewController() override;

    using Base = BasisViewController;
    static constexpr const char* kClassName = "CodeGeneratorViewController";
    std::string className() const override { return kClassName; }
    // One-page screens are titled with their type; two-page screens show the switch instead.
    std::string title() const override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The screen's catalogue entry: its forms and program variants.
    const machining::GeneratorScreen& catalogue() const;
    bool hasInnerPage() const { return catalogue().hasInnerPage(); }
    bool hasPicker() const { return catalogue().hasPicker(); }

    // The drawing panel and the segmented title.
    void createUI();
    void setBarView();
    // The bar button: shows or hides the drawing panel.
    void openImg(ui::Button& button);

    // Paging between the outer and the inner form.
    void segmentValueChanged(ui::SegmentedControl& segmented);
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    // The page shown: the pager's offset in screen widths, truncated (always 0 on a one-page
    // screen).
    int currentPage() const;
    // The side of that page: any page but the first is the inner one.
    ThreadSide currentSide() const;

    // The forms' focus: the drawing follows it.
    void getBeginEditTextField(ui::TextField& field) override;

    // The code-type picker.
    int numberOfComponentsInPickerView(ui::PickerView&) override { return 2; }
    int numberOfRowsInComponent(ui::PickerView&, int component) override;
    std::optional<std::string> titleForRow(ui::PickerView&, int row, int component) override;
    std::shared_ptr<ui::View> viewForRow(ui::PickerView& picker, int row, int component,
                                         std::shared_ptr<ui::View> reusing) override;
    void clicklookCodeOpenView();
    void clickCancelEvents();
    void clickLoadCodeEvents();

    // The programs of the pages; each checks its page, writes its file and opens the viewer.
    void generateOutsideCode();
    void generateOutsideCode__MacroType();
    void generateWithinCode();
    void generateWithinCode__MacroType();
    // The generate button of a one-page screen without the picker.
    void clickGenerate();
    // Appends to the program file being written (opening it with the first line).
    void writeFileWithString(std::string_view text);

    // The row labels of the forms and the picker's rows.
    const std::vector<std::string>& tableDataArray();
    const std::vector<std::string>& withinDataArray();
    const std::vector<std::vector<std::string>>& loadOutCodeArray();

    const std::shared_ptr<CodeTableView>& codeTable() const { return codeTable_; }
    const std::shared_ptr<CodeTableView>& withinCodeTable() const { return withinCodeTable_; }
    const std::shared_ptr<ui::View>& basisView() const { return basisView_; }
    const std::shared_ptr<ui::ImageView>& img() const { return img_; }
    const std::shared_ptr<ui::SegmentedControl>& barSegmented() const { return barSegmented_; }
    const std::shared_ptr<ui::ScrollView>& basisScrollView() const { return basisScrollView_; }
    const std::shared_ptr<ui::View>& popAnimationView() const { return popAnimationView_; }
    const std::shared_ptr<ui::PickerView>& popViewForPickerView() const { return picker_; }
    const std::shared_ptr<ui::Button>& panelButton() const { return panelButton_; }
    // The form's distance from the top on a one-page screen.
    double viewTopHeight() const { return viewTopHeight_; }
    const std::string& selectPickerStringForComplaceOne() const { return pickedCodeType_; }
    const std::string& selectPickerStringForComplaceTwo() const { return pickedSystem_; }
    // The program file while one is written.
    const core::AtomicFileWriter* outFile() const { return outFile_.get(); }

  protected:
    const GeneratorScreenStyle& style() const { return style_; }

  private:
    void setUpTwoPages();
    void setUpOnePage();
    void setUpPicker();
    std::shared_ptr<CodeTableView> makeForm(const ui::Rect& frame,
                                            const std::vector<std::string>& rows, bool second);
    void layoutOnePageForm();
    void showDrawing(const std::string& name);
    // Reads the page's fields, runs its program and writes the file; the viewer on success.
    void generate(ThreadSide side, CodeType type);
    ui::Size screenSize() const;

    GeneratorScreenStyle style_;
    std::vector<std::string> tableDataArray_;
    std::vector<std::string> withinDataArray_;
    std::vector<std::vector<std::string>> loadOutCodeArray_;
    std::shared_ptr<CodeTableView> codeTable_;
    std::shared_ptr<CodeTableView> withinCodeTable_;
    std::shared_ptr<ui::View> basisView_;
    std::shared_ptr<ui::ImageView> img_;
    std::shared_ptr<ui::SegmentedControl> barSegmented_;
    std::shared_ptr<ui::ScrollView> basisScrollView_;
    std::shared_ptr<ui::View> popAnimationView_;
    std::shared_ptr<ui::Button> popCancel_;  // the picker popup's way out
    std::shared_ptr<ui::PickerView> picker_;
    std::shared_ptr<ui::Button> panelButton_;
    double viewTopHeight_ = 0;
    std::string pickedCodeType_;
    std::string pickedSystem_;
    // The program being written, and its file once its first line has come.
    std::optional<machining::ProgramName> writingProgram_;
    std::unique_ptr<core::AtomicFileWriter> outFile_;
};
