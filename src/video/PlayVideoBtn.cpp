/*
 * Lays out both kinds of button the same way. layoutSubviews first takes the bounds inset by the
 * content edge insets. It then puts the title in the lower third of that area and a square picture
 * at its top. The two kinds differ only in the picture's size and its x.
 */
#include "video/PlayVideoBtn.h"

namespace {

ui::Rect lowerThird(const ui::Rect& content) {
    // For content 80 wide and 90 high, the title rect is {x, 60, 80, 30}.
    return {content.x(), content.height() * 2 / 3, content.width(), content.height() / 3};
}

void placeContent(ui::Button& button, const ui::Rect& title, const ui::Rect& image) {
    button.titleLabel()->setFrame(title);
    button.imageView()->setFrame(image);
}

}  // namespace

PlayVideoBtn::PlayVideoBtn(ui::Rect frame) : ui::Button(frame, ui::ButtonType::Custom) {
    titleLabel()->setTextAlignment(ui::TextAlignment::Center);
    titleLabel()->setFont(ui::Font::system(12));
    setTitleColor(ui::Color::gray());
}

ui::Rect PlayVideoBtn::titleRectForContentRect(const ui::Rect& content) {
    return lowerThird(content);
}

ui::Rect PlayVideoBtn::imageRectForContentRect(const ui::Rect& content) {
    // For content 100 wide, x = (100 - 46) / 2 = 27, so the picture sits centred across.
    return {(content.width() - 46) / 2, content.y(), 46, 46};
}

void PlayVideoBtn::layoutSubviews() {
    ui::Button::layoutSubviews();
    // Both rect functions expect the content area, so the insets are removed before either is
    // called.
    const ui::Rect content = contentEdgeInsets().inset(bounds());
    placeContent(*this, titleRectForContentRect(content), imageRectForContentRect(content));
}

ShareBtn::ShareBtn(ui::Rect frame) : ui::Button(frame, ui::ButtonType::Custom) {
    titleLabel()->setTextAlignment(ui::TextAlignment::Center);
    titleLabel()->setFont(ui::Font::system(12));
    setTitleColor(ui::Color::gray());
}

ui::Rect ShareBtn::titleRectForContentRect(const ui::Rect& content) {
    return lowerThird(content);
}

ui::Rect ShareBtn::imageRectForContentRect(const ui::Rect& content) {
    // For content 100 wide, x = (100 - 65) / 2 = 17.5.
    return {(content.width() - 60 - 5) / 2, content.y(), 60, 60};
}

void ShareBtn::layoutSubviews() {
    ui::Button::layoutSubviews();
    const ui::Rect content = contentEdgeInsets().inset(bounds());
    placeContent(*this, titleRectForContentRect(content), imageRectForContentRect(content));
}
