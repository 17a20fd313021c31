#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class CTPKBView;

// What a form tells the screen that owns it. Both are optional.
class CodeTableViewDelegate {
  public:
    virtual ~CodeTableViewDelegate() = default;
    // A field is about to be edited (the keypad is its input view by then).
    virtual void getBeginEditTextField(ui::TextField&) {}
    // A change made through the system's text input (a paste): the field and the replacement.
    // The keypad's keys edit the fields directly and never come here.
    virtual void changeEditTextField(ui::TextField&, const std::string&) {}
};

// A generator's form: one white card per dimension (a marker, the name and a numeric field on the
// app's keypad), then the red "生成代码" button. The owner reads the fields by their tags: 101 +
// row, or 1001 + row for the second form of a two-page screen (a form given a root screen whose
// view already holds the field 101). Cards carry the tag of their row, markers 11 + row.
class CodeTableView : public ui::ScrollView,
                      public ui::ScrollViewDelegate,
                      public ui::TextFieldDelegate {
  public:
    static constexpr int kFirstFieldTag = 101;
    static constexpr int kSecondFormFirstFieldTag = 1001;
    static constexpr int kFirstMarkerTag = 11;

  protected:
    explicit CodeTableView(ui::Rect frame = {});

  public:
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height) { rowHeight_ = height; }
    // The screen that owns a second form (held weakly); set it before the labels.
    void setRootClass(const std::shared_ptr<ui::ViewController>& screen) { rootClass_ = screen; }
    std::shared_ptr<ui::ViewController> rootClass() const { return rootClass_.lock(); }
    // The row labels: sets the number of rows and builds the rows and the button.
    const std::vector<std::string>& dataSoureArray() const { return dataSoureArray_; }
    void setDataSoureArray(std::vector<std::string> labels);
    void setDelegates(std::weak_ptr<CodeTableViewDelegate> delegate) {
        delegates_ = std::move(delegate);
    }
    std::shared_ptr<CodeTableViewDelegate> delegates() const { return delegates_.lock(); }

    // The generate button; the owner adds its action.
    const std::shared_ptr<ui::Button>& lookCodeBtn() const { return lookCodeBtn_; }
    const std::vector<std::shared_ptr<ui::Label>>& labelsArray() const { return labelsArray_; }
    // The keypad, once a field of this form has begun editing.
    const std::shared_ptr<CTPKBView>& kbView() const { return kbView_; }
    // The tag of the first field: 101, or 1001 on a second form.
    int firstFieldTag() const { return firstFieldTag_; }
    // The field of a row, or none.
    std::shared_ptr<ui::TextField> fieldAtRow(int row);

    // Text-field delegate.
    bool textFieldShouldBeginEditing(ui::TextField& field) override;
    bool textFieldShouldEndEditing(ui::TextField&) override { return true; }
    bool textFieldShouldChangeCharacters(ui::TextField& field, ui::Range range,
                                         const std::string& replacement) override;

    // The keys that do more than type.
    void clickKBNegative(ui::TextField& field, const std::string& text);
    void clickKBDelete(ui::TextField& field);
    void clickKBNewLine(ui::TextField& field);
    // A tap on a card focuses its row's field.
    void initCellViewtaps(ui::GestureRecognizer& tap);

  private:
    void initialize();
    void setSuperView();
    // A key of the keypad, for the field it is bound to.
    void keyPressed(ui::TextField& field, const std::optional<std::string>& title, int tag);

    double rowHeight_ = 0;
    std::weak_ptr<ui::ViewController> rootClass_;
    std::vector<std::string> dataSoureArray_;
    std::weak_ptr<CodeTableViewDelegate> delegates_;
    std::shared_ptr<ui::Button> lookCodeBtn_;
    std::vector<std::shared_ptr<ui::Label>> labelsArray_;
    std::shared_ptr<CTPKBView> kbView_;
    int firstFieldTag_ = kFirstFieldTag;
};
