#pragma once

#include <memory>

#include "platform/ui/Button.h"

// A plain black title on the white panels of the video screens ("全部评论", "关闭", "发送").
inline std::shared_ptr<ui::Button> panelTextButton(const char* title, double fontSize = 14) {
    auto button = ui::make<ui::Button>(ui::ButtonType::Custom);
    button->setTitle(title);
    button->setTitleColor(ui::Color::black());
    button->titleLabel()->setFont(ui::Font::system(fontSize));
    return button;
}
