/*
 * Builds the share panel: a title, five share targets laid out four to a row, and a full-width
 * close button along the bottom.
 */
#include "video/VideoSharePanel.h"

#include <iterator>
#include <utility>

#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "video/PanelButton.h"
#include "video/PlayVideoBtn.h"

VideoSharePanel::VideoSharePanel(double width) : ui::View(ui::Rect{0, 0, width, kHeight}) {
    setBackgroundColor(ui::Color::white());
    auto title = ui::make<ui::Label>(ui::Rect{15, 10, 200, 24}, kTitle);
    title->setFont(ui::Font::system(15));
    addSubview(title);
    const std::pair<const char*, const char*> targets[] = {
        {"QQ", "share_qq"},        {"微信", "share_wechat"}, {"朋友圈", "share_timeline"},
        {"QQ空间", "share_qzone"}, {"微博", "share_sina"},
    };
    const double side = width / 4;
    for (size_t i = 0; i < std::size(targets); ++i) {
        // There are four columns, each a quarter of the width; target i sits in column i % 4 and
        // row i / 4. So the fifth target (index 4) starts a second row at x 0, y 150.
        auto target = ui::make<ShareBtn>(ui::Rect{side * static_cast<double>(i % 4),
                                                  50 + 100 * static_cast<double>(i / 4), side, 90});
        target->setTitle(targets[i].first);
        target->setImage(ui::Image::named(targets[i].second));
        addSubview(target);
    }
    closeBtn_ = panelTextButton(kClose, 15);
    closeBtn_->setFrame({0, kHeight - 50, width, 50});
    addSubview(closeBtn_);
}
