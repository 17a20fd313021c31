/*
 * Builds each thread-type row's card layout once per reusable cell. Each row shown then refills
 * only the colour marker and the name through parseData.
 */
#include "machining/MacroCodeTableCell.h"

#include "base/Pubilc.h"

MacroCodeTableCell::MacroCodeTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double width = ui::Screen::size().width;
    setBackgroundColor(ui::Color::clear());
    // The card is inset 12 points on each side. The 6 points above plus its 46-point height leave
    // 6 below within the table's 58-point rows.
    superView_ = ui::make<ui::View>(ui::Rect{12, 6, width - 24, 46});
    superView_->setBackgroundColor(ui::Color::white());
    Pubilc::cutRoundView(superView_, 8);
    colorView_ = ui::make<ui::ImageView>(ui::Rect{16, 15, 8, 16});
    Pubilc::cutRoundView(colorView_, 4);
    superView_->addSubview(colorView_);
    descLabel_ = ui::make<ui::Label>(ui::Rect{40, 12, width - 90, 22});
    descLabel_->setFont(ui::Font::system(16));
    descLabel_->setTextColor(ui::Color::black());
    superView_->addSubview(descLabel_);
    contentView()->addSubview(superView_);
}

void MacroCodeTableCell::parseData(const core::Json& row) {
    // Missing keys fall back to an empty string instead of failing.
    colorView_->setBackgroundColor(Pubilc::colorWithHexString(row.value("color", std::string())));
    descLabel_->setText(row.value("desc", std::string()));
}
