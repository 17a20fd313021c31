/*
 * Builds a grid section header on a white background: a short red bar, a bold 15-point name label
 * and a gray "more" button. setFrame places all three from the header's width, with the button
 * kept at the right edge.
 */
#include "video/CellHeaderView.h"

#include "base/Pubilc.h"

CellHeaderView::CellHeaderView(std::string reuseIdentifier)
    : ui::CollectionReusableView(std::move(reuseIdentifier)) {
    setBackgroundColor(ui::Color::white());
    // The decoration of the interface: a short coloured bar before the name.
    colorimage_ = ui::make<ui::ImageView>();
    colorimage_->setBackgroundColor(Pubilc::colorWithHexString("#FF3344"));
    gourpNameLabel_ = ui::make<ui::Label>();
    gourpNameLabel_->setFont(ui::Font::boldSystem(15));
    moreVideoBtn_ = ui::make<KeyedButton>(ui::Rect{}, ui::ButtonType::Custom);
    moreVideoBtn_->setTitle(kMoreTitle);
    moreVideoBtn_->setTitleColor(ui::Color::gray());
    moreVideoBtn_->titleLabel()->setFont(ui::Font::system(13));
    addSubview(colorimage_);
    addSubview(gourpNameLabel_);
    addSubview(moreVideoBtn_);
}

void CellHeaderView::setFrame(const ui::Rect& frame) {
    ui::CollectionReusableView::setFrame(frame);
    colorimage_->setFrame({10, 12, 3, 16});
    // On a 375-wide header the name label is 275 wide, and the 60-wide button starts at x 305,
    // ending 10 points from the edge.
    gourpNameLabel_->setFrame({20, 10, frame.width() - 100, 20});
    moreVideoBtn_->setFrame({frame.width() - 70, 5, 60, 30});
}
