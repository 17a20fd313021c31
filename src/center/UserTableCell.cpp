/*
 * Builds one menu row: an icon, a 15-point title and a small white-on-red badge, all filled from a
 * JSON row. setFrame re-anchors the badge to the cell's right edge whenever the width changes.
 */
#include "center/UserTableCell.h"

#include "center/CenterLists.h"
#include "platform/ui/Image.h"

UserTableCell::UserTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    descImage_ = ui::make<ui::ImageView>(ui::Rect{15, 15, 21, 21});
    descTextLabel_ = ui::make<ui::Label>(ui::Rect{50, 15, 200, 21});
    descTextLabel_->setFont(ui::Font::system(15));
    // Its x of 0 holds only until the first setFrame, which moves it relative to the cell width.
    bedgNumberLabel_ = ui::make<ui::Label>(ui::Rect{0, 17, 40, 17});
    bedgNumberLabel_->setFont(ui::Font::system(11));
    bedgNumberLabel_->setTextColor(ui::Color::white());
    bedgNumberLabel_->setTextAlignment(ui::TextAlignment::Center);
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             descImage_, descTextLabel_, bedgNumberLabel_}) {
        contentView()->addSubview(view);
    }
    setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
}

void UserTableCell::setFrame(const ui::Rect& frame) {
    ui::TableViewCell::setFrame(frame);
    // Keeps the badge 80 points from the right edge; for a width of 375 it sits at x 295.
    bedgNumberLabel_->setFrame({frame.width() - 80, 17, 40, 17});
}

void UserTableCell::loadCellData(const core::Json& row) {
    descImage_->setImage(ui::Image::named(center::entryText(row, "img")));
    descTextLabel_->setText(center::entryText(row, "desc"));
    const std::string badge = center::entryText(row, "debg");
    // The badge text is set even when empty; only its background depends on that.
    bedgNumberLabel_->setText(badge);
    // An empty badge shows nothing, not an empty red dot.
    bedgNumberLabel_->setBackgroundColor(
        badge.empty() ? std::nullopt : std::optional(ui::Color::rgb(255, 51, 68)));
}
