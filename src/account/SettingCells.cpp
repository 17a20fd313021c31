/*
 * Builds the settings table's row cells. Each constructor adds a caption and the row's own
 * controls to the content view. Each layoutSubviews runs the base layout first, then places the
 * controls against the content view's current size. Shared helpers make the 90-point caption at x
 * 15 and the round 30-point buttons, and compute the width and vertical centring the layouts use.
 */
#include "account/SettingCells.h"

#include "base/Pubilc.h"

namespace {

constexpr double kCellSide = 15;
constexpr double kCellRowHeight = 51;
constexpr double kCaptionWidth = 90;
constexpr double kAvatarSide = 40;
constexpr double kSexButtonWidth = 50;
constexpr double kRoundButtonHeight = 30;
constexpr double kChangeButtonWidth = 60;

std::shared_ptr<ui::Label> addCaption(ui::View& content, const std::string& text) {
    // The caption fills the 51-point row height and is placed once here; no layoutSubviews moves
    // it.
    auto label = ui::make<ui::Label>(ui::Rect{kCellSide, 0, kCaptionWidth, kCellRowHeight});
    label->setFont(ui::Font::system(15));
    label->setText(text);
    content.addSubview(label);
    return label;
}

std::shared_ptr<ui::Button> addRoundButton(ui::View& content, const std::string& title, int tag) {
    // Only the size is set here; the cells position the button in layoutSubviews. A corner radius
    // of half the 30-point height makes its ends fully round.
    auto button = ui::make<ui::Button>(ui::Rect{0, 0, kSexButtonWidth, kRoundButtonHeight});
    button->setTitle(title);
    button->setTitleColor(ui::Color::white());
    button->titleLabel()->setFont(ui::Font::system(14));
    button->setTag(tag);
    Pubilc::cutRoundView(button, kRoundButtonHeight / 2);
    content.addSubview(button);
    return button;
}

// The content view's width and the y that centres a view of `height` in the row.
double widthOf(const ui::TableViewCell& cell) {
    return cell.contentView()->bounds().size.width;
}
// For a 51-point row and a 40-point avatar this gives 5.5.
double centred(const ui::TableViewCell& cell, double height) {
    return (cell.contentView()->bounds().size.height - height) / 2;
}

}  // namespace

SettingAvatarTableCell::SettingAvatarTableCell(ui::TableViewCellStyle style,
                                               std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    caption_ = addCaption(*contentView(), "头像");
    avatar_ = ui::make<ui::ImageView>(ui::Rect{0, 0, kAvatarSide, kAvatarSide});
    avatar_->setContentMode(ui::ContentMode::AspectFill);
    Pubilc::cutRoundView(avatar_, kAvatarSide / 2);
    contentView()->addSubview(avatar_);
}

void SettingAvatarTableCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // The avatar is right-aligned 15 from the edge: at content width 375 it sits at x 320.
    avatar_->setFrame({widthOf(*this) - kCellSide - kAvatarSide, centred(*this, kAvatarSide),
                       kAvatarSide, kAvatarSide});
}

SettingNNameTableCell::SettingNNameTableCell(ui::TableViewCellStyle style,
                                             std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    caption_ = addCaption(*contentView(), "昵称");
    field_ = ui::make<ui::TextField>();
    field_->setTag(kFieldTag);
    field_->setFont(ui::Font::system(15));
    field_->setTextAlignment(ui::TextAlignment::Right);
    field_->setReturnKeyType(ui::ReturnKeyType::Done);
    field_->setPlaceholder("请输入昵称");
    contentView()->addSubview(field_);
}

void SettingNNameTableCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // The field starts right after the caption, at x 105, and runs to 15 from the right edge,
    // making it 255 wide at content width 375.
    const double x = kCellSide + kCaptionWidth;
    field_->setFrame({x, 0, widthOf(*this) - kCellSide - x, kCellRowHeight});
}

SettingSexTableCell::SettingSexTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    caption_ = addCaption(*contentView(), "性别");
    woman_ = addRoundButton(*contentView(), "女", kWomanTag);
    man_ = addRoundButton(*contentView(), "男", kManTag);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void SettingSexTableCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double y = centred(*this, kRoundButtonHeight);
    const double manX = widthOf(*this) - kCellSide - kSexButtonWidth;
    man_->setFrame({manX, y, kSexButtonWidth, kRoundButtonHeight});
    // The man button hugs the right margin and the woman button sits 10 to its left: at width 375
    // they are at x 310 and 250.
    woman_->setFrame({manX - 10 - kSexButtonWidth, y, kSexButtonWidth, kRoundButtonHeight});
}

SettingPhoneTableCell::SettingPhoneTableCell(ui::TableViewCellStyle style,
                                             std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    desc_ = addCaption(*contentView(), "手机号");
    phone_ = ui::make<ui::Label>();
    phone_->setFont(ui::Font::system(15));
    phone_->setTextColor(ui::Color::gray());
    contentView()->addSubview(phone_);
    // Built at the 50-point sex-button size with tag 0; layoutSubviews widens it to 60.
    change_ = addRoundButton(*contentView(), "更换", 0);
    change_->setBackgroundColor(Pubilc::colorWithHexString("0EBAF4"));
}

void SettingPhoneTableCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double buttonX = widthOf(*this) - kCellSide - kChangeButtonWidth;
    change_->setFrame(
        {buttonX, centred(*this, kRoundButtonHeight), kChangeButtonWidth, kRoundButtonHeight});
    const double x = kCellSide + kCaptionWidth;
    // The number fills the space from the caption's end to 10 before the button: at width 375 the
    // button is at x 300 and the number is 185 wide.
    phone_->setFrame({x, 0, buttonX - 10 - x, kCellRowHeight});
}

SettingTableCell::SettingTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    desc_ = ui::make<ui::Label>();
    desc_->setFont(ui::Font::system(15));
    contentView()->addSubview(desc_);
    connect_ = ui::make<ui::Label>();
    connect_->setFont(ui::Font::system(15));
    connect_->setTextColor(ui::Color::gray());
    connect_->setTextAlignment(ui::TextAlignment::Right);
    contentView()->addSubview(connect_);
}

void SettingTableCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double width = widthOf(*this);
    // The caption takes the left half from x 15; the right-aligned text takes the right half,
    // stopping 15 short of the edge.
    desc_->setFrame({kCellSide, 0, width / 2, kCellRowHeight});
    connect_->setFrame({width / 2, 0, width / 2 - kCellSide, kCellRowHeight});
}
