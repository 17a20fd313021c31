#pragma once

#include <memory>
#include <string>

#include "platform/core/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A row of the thread-type list: a rounded card with a colour marker and the type's name.
class MacroCodeTableCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "codeCellID";

  protected:
    explicit MacroCodeTableCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                                std::string reuseIdentifier = kReuseIdentifier);

  public:
    // Fills the row from its dictionary ("color", "desc").
    void parseData(const core::Json& row);

    const std::shared_ptr<ui::View>& superView() const { return superView_; }
    const std::shared_ptr<ui::ImageView>& colorView() const { return colorView_; }
    const std::shared_ptr<ui::Label>& descLabel() const { return descLabel_; }

  private:
    std::shared_ptr<ui::View> superView_;
    std::shared_ptr<ui::ImageView> colorView_;
    std::shared_ptr<ui::Label> descLabel_;
};
