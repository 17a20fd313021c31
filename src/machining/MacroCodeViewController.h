/*
 * Declares the thread-type list screen, which serves as its own table data source and delegate and
 * caches its row dictionaries.
 */
#pragma once

#include <memory>
#include <vector>

#include "base/BasisViewController.h"
#include "platform/core/Json.h"
#include "platform/ui/TableView.h"

// "螺纹编程": the seven thread and worm types; a row opens its generator screen by class name.
class MacroCodeViewController : public BasisViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
  public:
    // The cell's 46-point card plus 6 points of margin above and below.
    static constexpr double kRowHeight = 58;

  protected:
    MacroCodeViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "MacroCodeViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override { return "螺纹编程"; }

    void viewDidLoad() override;

    // The rows: "color", "desc" and "class" of each.
    const std::vector<core::Json>& tableDataArray();
    const std::shared_ptr<ui::TableView>& codeTable() const { return codeTable_; }

    // The section index is ignored; every section would report all rows.
    int numberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

  private:
    std::shared_ptr<ui::TableView> codeTable_;
    // Empty until tableDataArray() first fills it.
    std::vector<core::Json> tableDataArray_;
};
