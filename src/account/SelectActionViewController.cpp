#include "account/SelectActionViewController.h"

#include "platform/ui/Label.h"

void SelectActionViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setHiddenBackBtn(true);
    auto welcome = ui::make<ui::Label>(ui::Rect(0, 200, ui::Screen::size().width, 30));
    welcome->setText("欢迎来到Tornivo");
    welcome->setTextAlignment(ui::TextAlignment::Center);
    view()->addSubview(welcome);
}
