#include "machining/MachiningViewController.h"

void MachiningViewController::viewDidLoad() {
    AddTitleViewController::viewDidLoad();
    setAnalyticsKeyWordsText("加工库");
    controllerPagesetup();
}

void MachiningViewController::controllerPagesetup() {
    navTitleView()->setVCTitle("加工库");
    navTitleView()->setHiddenTitle(false);
    navTitleView()->writeBBSBtn()->setHidden(true);
    navTitleView()->searchBtn()->setHidden(true);
}
