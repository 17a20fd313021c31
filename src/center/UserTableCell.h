#pragma once

#include <memory>

#include "platform/core/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// A row of the personal centres' menus: the row's picture, its title and a badge text.
class UserTableCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "userTableID";
    static constexpr double kRowHeight = 51;

  protected:
    explicit UserTableCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                           std::string reuseIdentifier = kReuseIdentifier);

  public:
    // Shows a MenuRowInfo: "img" as the picture, "desc" as the title, "debg" as the badge.
    void loadCellData(const core::Json& row);

    const std::shared_ptr<ui::ImageView>& descImage() const { return descImage_; }
    const std::shared_ptr<ui::Label>& descTextLabel() const { return descTextLabel_; }
    const std::shared_ptr<ui::Label>& bedgNumberLabel() const { return bedgNumberLabel_; }

    void setFrame(const ui::Rect& frame) override;

  private:
    std::shared_ptr<ui::ImageView> descImage_;
    std::shared_ptr<ui::Label> descTextLabel_;
    std::shared_ptr<ui::Label> bedgNumberLabel_;
};
