/*
 * Builds the whole row once, in the constructor: a white card inset 10 points at each side and 6
 * from the top, with corners of radius 8. The cover sits at its left and three labels to its
 * right; the controller only sets their content.
 */
#include "machining/BooksTableCell.h"

#include "base/Pubilc.h"

BooksTableCell::BooksTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double width = ui::Screen::size().width;
    setBackgroundColor(ui::Color::clear());
    superView_ = ui::make<ui::View>(ui::Rect{10, 6, width - 20, 96});
    superView_->setBackgroundColor(ui::Color::white());
    Pubilc::cutRoundView(superView_, 8);
    bookCoverImg_ = ui::make<ui::ImageView>(ui::Rect{10, 8, 60, 80});
    bookCoverImg_->setContentMode(ui::ContentMode::AspectFit);
    superView_->addSubview(bookCoverImg_);
    // Text starts at x 80 and ends 10 before the card's right edge. On a 375-wide screen the card
    // is 355 wide and the labels 375 − 20 − 90 = 265, ending at 345.
    const double textWidth = width - 20 - 90;
    bookNameLabel_ = ui::make<ui::Label>(ui::Rect{80, 10, textWidth, 22});
    bookNameLabel_->setFont(ui::Font::system(15));
    bookNameLabel_->setTextColor(ui::Color::black());
    superView_->addSubview(bookNameLabel_);
    bookAuthorLabel_ = ui::make<ui::Label>(ui::Rect{80, 40, textWidth, 18});
    bookAuthorLabel_->setFont(ui::Font::system(12));
    bookAuthorLabel_->setTextColor(ui::Color::gray());
    superView_->addSubview(bookAuthorLabel_);
    bookPublicationDateLabel_ = ui::make<ui::Label>(ui::Rect{80, 64, textWidth, 18});
    bookPublicationDateLabel_->setFont(ui::Font::system(12));
    bookPublicationDateLabel_->setTextColor(ui::Color::gray());
    superView_->addSubview(bookPublicationDateLabel_);
    contentView()->addSubview(superView_);
}
